#include "HeadlessRecording.h"

#include "AudioFormats.h"
#include "BookStructure.h"
#include "AudioFileWriter.h"
#include "Chunking.h"
#include "Convert.h"
#include "EngineFamilies.h"
#include "Error.h"
#include "FileNames.h"
#include "FormatText.h"
#include "IniFile.h"
#include "MessageTranslation.h"
#include "ParallelRecording.h"
#include "ProjectFile.h"
#include "RecordNames.h"
#include "ProjectState.h"
#include "RecordProgress.h"
#include "RecordingLock.h"
#include "RecordingNotice.h"
#include "RecordingResume.h"
#include "Run.h"
#include "SettingsFile.h"
#include "SignalPipe.h"
#include "TextFile.h"
#include "TextOps.h"
#include "TextToSpeech.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <limits>
#include <unistd.h>

namespace zv {
namespace {

void printOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printErr(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The program's messages use CR for their line breaks (message boxes); a terminal wants LF.
QString plain(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

UserMessages toStandardError() {
    return {[](const QString& t) { printErr(plain(t)); }, [](const QString& t) { printErr(plain(t)); }};
}

// Where a book's text stands and what a run of it records.
struct Book {
    std::string text;       // formatted, as the window's text control would hold it
    QString sourceFileName;  // the text the files are named after
    QString projectFileName;
    QString bookName;
    int start = 0;
    bool resumed = false;
    BookInfo info;  // title, authors, cover and chapters, positions in `text`
};

// The fragments a run from `start` records with this step, and how many lie before it.
struct FragmentCount {
    int before = 0;
    int total = 0;
};
FragmentCount countFragments(const std::string& text, int start, int step,
                             const std::vector<qsizetype>& chapterStarts) {
    const auto length = std::int32_t(text.size());
    auto count = [&](std::int32_t from, std::int32_t until) {
        int n = 0;
        for (std::int32_t s = from; s < until;) {
            const std::int32_t e = nextChunkEnd(text, s, step, length, chapterStarts);
            if (!copyRange(text, s, e).empty()) ++n;
            s = e + 1;
        }
        return n;
    };
    FragmentCount c;
    const int after = count(start, length);
    // A cut from the text's first character never reaches a start past its end.
    c.before = start > 1 ? count(0, std::min(start, length)) : 0;
    c.total = c.before + after;
    return c;
}

class HeadlessHost final : public RunHost, public ProgressOverlay {
public:
    HeadlessHost(TCTextToSpeech& speech, Book& book) : speech_(speech), book_(book) {}

    // The recording fields.
    QString start;
    QString step;
    bool cut = true;
    QString folder;  // with its final "/"
    bool powerOff = false;
    bool byChapters = false;
    bool loudness = true;
    std::function<void()> onFragment;  // a fragment's recording begins
    // Before a message: a terminal's progress line is ended, so the message has its own.
    std::function<void()> beforeMessage;

    const std::string& mainText() const override { return book_.text; }
    int mainSelStart() const override { return 0; }
    void selectInMain(int, int) override {}
    void setChunkText(const std::string&) override {}

    SpeechRequest speechRequest() const override {
        SpeechRequest r = speech_.request();
        r.loudness = loudness;
        return r;
    }
    bool speak(const SpeechRequest&) override {
        throw Error(Messages::tr("Чтение вслух без окна не предусмотрено"));
    }
    bool speakToFile(const SpeechRequest& request) override { return speech_.record(request); }
    void stopSpeech() override { speech_.Stop(); }
    void pauseSpeech() override { speech_.Pause(); }
    void resumeSpeech() override { speech_.Resume(); }
    bool speechBusy() const override { return speech_.isBusy(); }
    void reselectVoice() override { speech_.setVoice(speech_.Voice()); }
    QString voiceName() const override { return speech_.VoiceName(); }

    QString startText() const override { return start; }
    void setStartText(const QString& text) override { start = text; }
    QString stepText() const override { return step; }
    bool cutIntoFragments() const override { return cut; }
    QString bookName() const override { return book_.bookName; }
    void setFragmentLabel(const QString& label) override {
        label_ = label;
        if (onFragment) onFragment();
    }
    QString fragmentLabel() const override { return label_; }
    bool fragmentsByChapters() const override { return byChapters; }
    const BookInfo& bookInfo() const override { return book_.info; }
    bool powerOffAfterRecording() const override { return powerOff; }
    QString outputFolder() const override { return folder; }

    QString sourceFileName() const override { return book_.sourceFileName; }
    QString& projectFileName() override { return book_.projectFileName; }

    void setLockedControlsEnabled(bool) override {}
    ProgressOverlay& overlay() override { return *this; }
    // The power-off countdown's captions go to standard error.
    void setCaption(const QString& caption) override {
        if (caption != lastCaption_) say(caption);
        lastCaption_ = caption;
    }
    void setVisible(bool) override {}
    void setProgress(int) override {}
    void processPendingMessages() override { QCoreApplication::processEvents(); }

    // The run's closing words come after its last progress line.
    void showInformation(const QString& text) override { information << text; }
    QStringList information;
    void showPowerOffFailure(const QString& title) override {
        say(QStringLiteral("Exit Error: ") + title);
        powerOffFailed = true;
    }
    bool powerOffFailed = false;

private:
    void say(const QString& text) {
        if (beforeMessage) beforeMessage();
        printErr(plain(text));
    }

    TCTextToSpeech& speech_;
    Book& book_;
    QString label_;
    QString lastCaption_;
};

// Why a project is not simply gone on with, or is gone on with all the same.
QString resumeNote(const ResumeDecision& d, const ProjectState& state, const HeadlessHost& host) {
    switch (d.difference) {
    case StateDifference::Settings:
        return localized("Проект записывался в формате %1 в папку %2 голосом «%3», а теперь "
                         "%4 в %5 голосом «%6»: книга записывается заново с начала",
                         "The project was recorded as %1 into %2 with the voice '%3', now %4 "
                         "into %5 with '%6': the book is recorded anew from the start")
            .arg(state.format, QDir::toNativeSeparators(state.folder), state.voice,
                 audioFormatName(host.speechRequest().format),
                 QDir::toNativeSeparators(absoluteFolder(host.outputFolder())),
                 host.voiceName());
    case StateDifference::Text:
    case StateDifference::Plan: {
        const QString what =
            d.difference == StateDifference::Text
                ? localized("Текст книги изменился до позиции %1, с которой продолжилась бы запись",
                            "The book's text changed before position %1, where the recording "
                            "would resume")
                : localized("Фрагменты книги до позиции %1 нарезаны иначе (другой --fragment "
                            "или --by-chapters)",
                            "The book's fragments before position %1 were cut otherwise "
                            "(another --fragment or --by-chapters)");
        return what.arg(state.position) +
               (d.action == ResumeDecision::Action::RecordAnew
                    ? localized(": книга записывается заново с начала (продолжить всё же: "
                                "--resume-anyway)",
                                ": the book is recorded anew from the start (to resume all the "
                                "same: --resume-anyway)")
                    : localized("; запись всё же продолжается (--resume-anyway)",
                                "; resuming all the same (--resume-anyway)"));
    }
    case StateDifference::None: break;
    }
    return {};
}

int badArgument(const QString& message) {
    printErr(QStringLiteral("zvuchar: ") + message);
    return kExitBadArguments;
}

int failure(const QString& message) {
    printErr(QStringLiteral("zvuchar: ") + plain(message));
    return kExitError;
}

// A value from a file, short enough for a message.
QString elided(const QString& value) {
    constexpr qsizetype kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("…");
}

QStringList voiceNames(TCTextToSpeech& speech) {
    QStringList names;
    const int count = speech.VoiceCount();
    for (int i = 0; i < count; ++i) names << speech.GetVoiceNameAt(i);
    return names;
}

// The voice an option names: its index in the list or its name, in any letter case.
std::optional<int> voiceNamed(const QStringList& voices, const QString& text) {
    bool isNumber = false;
    const int index = text.toInt(&isNumber);
    if (isNumber)
        return index >= 0 && index < voices.size() ? std::optional<int>(index) : std::nullopt;
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

std::optional<int> formatNamed(const QString& text) {
    for (int i = 0; i < kAudioFormatCount; ++i)
        if (audioFormatName(kAudioFormats[size_t(i)]).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// True when a file can be made in the folder: one is made and removed again.
bool writableFolder(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zvuchar-probe-XXXXXX")));
    return probe.open();
}

}  // namespace

int listVoices() {
    CombinedEngine engine;
    engine.setLoadDefaultVoice(false);  // only the names are asked for
    try {
        engine.connect();
    } catch (const Error& e) {
        return failure(e.message());
    }
    const std::vector<VoiceDescription> voices = engine.voices();
    QString out;
    for (std::size_t i = 0; i < voices.size(); ++i)
        out += QStringLiteral("%1\t%2\t%3\t%4\n")
                   .arg(i)
                   .arg(voices[i].name, voices[i].language, engine.engineNameOf(int(i)));
    printOut(out);
    return kExitOk;
}

int listFormats() {
    const bool russian = russianLocale();
    QString out;
    for (AudioFormat f : kAudioFormats) {
        out += audioFormatName(f) + u'\n';
        const std::vector<QualityInfo>& list = qualitiesFor(f);
        for (std::size_t i = 0; i < list.size(); ++i)
            out += QStringLiteral("%1\t%2\n").arg(i).arg(qualityLabel(list[i], russian));
    }
    printOut(out);
    return kExitOk;
}

int printVersion() {
    QString out = QStringLiteral("zvuchar ") + QLatin1String(kVersion) + u'\n';
    CombinedEngine engine;
    engine.setLoadDefaultVoice(false);  // only the names are asked for
    try {
        engine.connect();
    } catch (const Error&) {
        // The version still prints; the engines say what they can.
    }
    for (const QString& e : voiceEngines(engine, int(engine.voices().size()))) out += e + u'\n';
    printOut(out);
    return kExitOk;
}

int recordBook(const CommandLineOptions& o) {
    // The book: a text or a project, as the window's open command takes them.
    const QString path = QFileInfo(o.book).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return badArgument(localized("Нет файла книги: %1", "No such book: %1").arg(o.book));
    const bool isProject = fileExtension(path) == QLatin1String(".zvc");
    if (!isProject && !isTextFileExtension(textFileExtension(path)))
        return badArgument(
            localized("Книга %1 не в одном из читаемых форматов", "%1 is not a book this program reads")
                .arg(o.book));

    // One recording of a book at a time: taken before the project is read, so that the
    // place a recording resumes at is never one another recording is moving on.
    const RecordingLock lock =
        RecordingLock::take(isProject ? path : projectPathFor(path));
    if (lock.outcome() == RecordingLock::Outcome::Busy) return failure(lock.refusal(russianLocale()));

    // Defaults from the settings file, read as the window reads it; never written here.
    const QString settingsFile = settingsFileLocation();
    const SettingsRecord settings = readSettings(IniFile::read(settingsFile));

    TCTextToSpeech speech(nullptr);
    Book book;
    HeadlessHost host(speech, book);
    // The project this recording would go on with: where it stands and what it keeps.
    std::optional<int> projectAt;
    std::optional<ProjectState> state;
    TRun run(host);
    QStringList voices;
    int voice = settings.Voice;
    int format = settings.Format;
    int quality = settings.Kachectvo;
    try {
        // The stored voice by its name when it is installed, as the window takes it.
        voices = voiceNames(speech);
        voice = storedVoiceIndex(settings, voices);
        if (o.voice) {
            const std::optional<int> v = voiceNamed(voices, *o.voice);
            if (!v)
                return badArgument(
                    localized("Нет такого голоса: --voice %1 (см. --list-voices)",
                              "No such voice: --voice %1 (see --list-voices)")
                        .arg(*o.voice));
            voice = *v;
        }
        if (o.format) {
            const std::optional<int> f = formatNamed(*o.format);
            if (!f) return badArgument(localized("Нет такого формата: --format %1", "No such format: --format %1").arg(*o.format));
            format = *f;
            // Another format than the settings' takes an entry that suits speech.
            if (format != settings.Format) quality = defaultQualityFor(kAudioFormats[size_t(format)]);
        }
        if (o.quality) quality = *o.quality;
        const std::optional<AudioFormat> af = audioFormatAt(format);
        const int qualities = af ? int(qualitiesFor(*af).size()) : 0;
        if (o.quality && (quality < 0 || quality >= qualities))
            return badArgument(localized("Нет качества с номером --quality %1 (у формата их %2)",
                                         "No quality --quality %1 (the format has %2)")
                                   .arg(quality)
                                   .arg(qualities));
        if (!af) return failure(localized("Формат из файла настроек (%1) неизвестен; задайте --format",
                                          "The settings file's format (%1) is unknown; give --format").arg(format));
        // The settings' own indexes, which the window would leave unselected and fail on
        // when the recording begins: said before anything is done.
        if (quality < 0 || quality >= qualities)
            return failure(localized("Качества из файла настроек (%1) нет у формата %2 (у него их "
                                     "%3); задайте --quality (см. --list-formats)",
                                     "The settings file's quality (%1) is not one of %2's (it has "
                                     "%3); give --quality (see --list-formats)")
                               .arg(quality)
                               .arg(audioFormatName(*af))
                               .arg(qualities));
        if (voice < 0 || voice >= voices.size())
            return failure(localized("Голоса из файла настроек (%1) нет в списке голосов; задайте "
                                     "--voice (см. --list-voices)",
                                     "The settings file's voice (%1) is not in the voice list; "
                                     "give --voice (see --list-voices)")
                               .arg(voice));

        // The text, formatted as the window shows it.
        LoadReport report;
        if (isProject) {
            const std::optional<OpenedProject> project = openProjectFile(path, toStandardError());
            if (!project) return kExitError;
            book.text = project->text;
            report = project->report;
            book.sourceFileName = project->lines.sourcePath;
            book.projectFileName = path;
            book.bookName = projectBookName(project->lines);
            projectAt = projectStart(project->lines);
            state = readProjectState(path);
        } else {
            book.text = LoadTextFile(path, toStandardError(), &report);
            if (report.fileMissing) return kExitError;
            book.sourceFileName = path;
            book.bookName = bookNameOf(path);
            // The same command again resumes where the recording of this text stopped.
            const QString project = projectPathFor(path);
            if (!o.start && QFileInfo::exists(project)) {
                const std::optional<ProjectLines> lines = readProjectFile(project, {});
                if (lines && QFileInfo(lines->sourcePath).absoluteFilePath() == path &&
                    (!o.bookName || *o.bookName == projectBookName(*lines))) {
                    book.bookName = projectBookName(*lines);
                    projectAt = projectStart(*lines);
                    state = readProjectState(project);
                }
            }
        }
        SilentOverlay quiet;
        book.info = report.book;
        book.text = formatBook(quiet, book.text, book.info);
        if (o.bookName) book.bookName = *o.bookName;
        if (o.start) book.start = *o.start;
        checkBookName(book.bookName);
    } catch (const Error& e) {
        return failure(e.message());
    }
    // A title alone would give an empty file.
    if (!hasTextToRecord(book.text))
        return failure(localized("Записывать нечего: в книге нет текста",
                                 "Nothing to record: the book has no text"));

    host.cut = o.single ? false : (o.fragment ? true : settings.FileCut);
    host.step = o.fragment ? QString::number(*o.fragment) : settings.Step;
    host.start = QString::number(book.start);
    host.powerOff = o.powerOff;
    host.byChapters = o.byChapters || settings.ByChapters;
    host.loudness = o.loudness.value_or(settings.Loudness);
    // The fragment size as the window's record command reads it: a whole number of at
    // least 1, else the recording does not begin.
    int step = 1;
    if (host.cut) {
        std::optional<int> number;
        try {
            number = strToInt(host.step);
        } catch (const Error&) {
        }
        if (!number || *number < 1)
            return failure(localized("Размер фрагмента в файле настроек ([File] Step=%1 в %2) — не "
                                     "целое число от 1 до %3; задайте --fragment или исправьте файл",
                                     "The fragment size in the settings file ([File] Step=%1 in "
                                     "%2) is not a whole number from 1 to %3; give --fragment or "
                                     "mend the file")
                               .arg(elided(host.step), settingsFile)
                               .arg(std::numeric_limits<int>::max()));
        step = *number;
    }

    // The folders: the files' and the project's, both writable before anything is made.
    const QString out = o.outDir ? QFileInfo(*o.outDir).absoluteFilePath()
                                 : QFileInfo(book.sourceFileName).absolutePath();
    if (!QFileInfo(out).isDir() && !QDir().mkpath(out))
        return failure(localized("Не удаётся создать папку %1", "Cannot create the folder %1").arg(out));
    if (!writableFolder(out))
        return failure(localized("В папку %1 нельзя записать файлы", "Cannot write into the folder %1").arg(out));
    const QString projectFolder = QFileInfo(projectPathFor(book.sourceFileName)).absolutePath();
    if (host.cut && !writableFolder(projectFolder))
        return failure(localized("В папку %1 нельзя записать файл проекта",
                                 "Cannot write the project file into the folder %1")
                           .arg(projectFolder));
    if (host.cut && !lock.taken()) return failure(lock.refusal(russianLocale()));
    host.folder = out.endsWith(u'/') ? out : out + u'/';

    // More workers than processors would only wait for one, each with its engine in memory.
    if (o.jobs) speech.recordingWorkers()->setCount(std::min(*o.jobs, availableProcessors()));
    try {
        speech.setDictionaryFileName(settings.ElanDic_FileName);
        speech.setVoice(voice);
        speech.setRate(std::clamp(o.rate.value_or(settings.Rate), kRateMin, kRateMax));
        speech.setVolume(std::clamp(o.volume.value_or(settings.Volume), kVolumeMin, kVolumeMax));
        speech.setPitch(std::clamp(o.pitch.value_or(settings.Pitch), kPitchMin, kPitchMax));
        speech.setFileFormat(format);
        speech.setQuality(quality);
    } catch (const Error& e) {
        return failure(e.message());
    }
    // Engines installed or removed since the settings were saved move the voices' indexes:
    // say which voice this is, so that an index does not silently mean another voice.
    if (voiceListChanged(settings, voices))
        printErr(localized("zvuchar: голоса не те, с которыми сохранены настройки (голос %1 был "
                           "«%2»); запись голосом %3 «%4»",
                           "zvuchar: the voices are not those the settings were saved with "
                           "(voice %1 was “%2”); recording with voice %3 “%4”")
                     .arg(QString::number(settings.Voice), settings.VoiceName,
                          QString::number(voice), voices.value(voice)));

    // Progress: where the run is, at each fragment and as its words are recorded.
    TRunState& st = run.state();
    st.TextLength = std::int32_t(book.text.size());

    // Where the recording begins: the project's position when it is the same recording
    // still, else anew; a recording that has come to the end is not made again.
    if (host.cut && o.start && *o.start >= st.TextLength) {
        printErr(localized("Позиция --start %1 — в конце текста или за ним (в тексте %2 символов): "
                           "записывать нечего. Чтобы записать книгу с начала, задайте --start 0",
                           "--start %1 is at or past the text's end (it has %2 characters): "
                           "nothing to record. To record the book from the start, give --start 0")
                     .arg(*o.start)
                     .arg(st.TextLength));
        return kExitOk;
    }
    if (host.cut && !o.start && projectAt) {
        const ResumeDecision d = decideResume(host, *projectAt, step, state, o.resumeAnyway);
        if (state && d.difference != StateDifference::None) printErr(resumeNote(d, *state, host));
        if (d.action == ResumeDecision::Action::Finished) {
            printErr(localized("Запись этой книги уже завершена: её файлы — в папке %1. Чтобы "
                               "записать её заново с начала, добавьте --start 0",
                               "This book has already been recorded: its files are in %1. To "
                               "record it again from the start, add --start 0")
                         .arg(QDir::toNativeSeparators(host.folder)));
            return kExitOk;
        }
        book.resumed = d.action == ResumeDecision::Action::Resume;
        book.start = book.resumed ? *projectAt : 0;
        host.start = QString::number(book.start);
    }
    std::vector<qsizetype> chapterStarts;
    if (host.byChapters)
        for (const BookChapter& c : book.info.chapters) chapterStarts.push_back(c.position);
    const FragmentCount fragments =
        host.cut ? countFragments(book.text, book.start, step, chapterStarts) : FragmentCount{0, 1};
    const bool json = o.progress == CommandLineOptions::Progress::Json || !::isatty(STDOUT_FILENO);
    const bool russian = russianLocale();
    int fragment = fragments.before;
    const int startPosition = host.cut ? book.start : 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = -1000000;
    bool lineOpen = false;  // a terminal's progress line waits for its next redraw
    auto endLine = [&] {
        if (lineOpen) printOut(QStringLiteral("\n"));
        lineOpen = false;
    };
    host.beforeMessage = endLine;
    auto report = [&](int position, bool force) {
        const qint64 now = clock.elapsed();
        if (!force && now - lastReport < 500) return;
        lastReport = now;
        const RecordProgress p = progressAt(position, startPosition, st.TextLength,
                                            std::max(fragment, host.cut ? 0 : 1),
                                            fragments.total, now / 1000.0);
        if (json)
            printOut(progressJson(p) + u'\n');
        else
            printOut(QStringLiteral("\r\x1b[K") + progressLine(p, russian));
        lineOpen = !json;
    };
    host.onFragment = [&] {
        ++fragment;
        report(st.ChunkStart, true);
    };
    QObject::connect(&speech, &TCTextToSpeech::OnTTSStart, [&] { run.speechStarted(); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSEnd, [&] { run.speechEnded(); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSProgress, [&](int p) { run.speechProgress(p); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSWord, [&](int start, int) {
        report((host.cut ? st.ChunkStart : 0) + start, false);
    });

    // Ctrl+C and SIGTERM: every event loop returns, so the speech call in progress ends
    // with its file unmade and the run with the project at the fragment it was on.
    bool interrupted = false;
    SignalPipe interruption([&](int) {
        interrupted = true;
        QCoreApplication::exit(kExitInterrupted);
    });
    if (book.resumed)
        printErr(localized("Запись продолжается с позиции %1", "Resuming the recording at position %1")
                     .arg(book.start));
    try {
        if (host.cut) report(book.start, true);
        run.recordToFile();
    } catch (const Error& e) {
        endLine();
        if (o.notify) RecordingNotice::sendAndWait(QDBusConnection::sessionBus(), e.message(), true);
        return failure(e.message());
    }
    if (interrupted && run.ending() != TRun::Ending::Finished) {
        endLine();
        printErr(run.ending() == TRun::Ending::JoinCutShort
                     ? localized("Объединение фрагментов в одну книгу прервано; фрагменты "
                                 "сохранены, та же команда объединит их",
                                 "Joining the fragments into one book interrupted; they are "
                                 "kept, and the same command joins them")
                     : localized("Запись прервана; та же команда продолжит её",
                                 "Recording interrupted; the same command resumes it"));
        return kExitInterrupted;
    }
    // A signal that came once the book was recorded (and joined) interrupted nothing.
    report(st.TextLength, true);
    endLine();
    for (const QString& text : host.information) printErr(plain(text));
    if (o.notify) {
        const QString folder = absoluteFolder(host.outputFolder());
        const SpeechRequest settings = host.speechRequest();
        const RecordedFiles made =
            recordedSince(folder, host.bookName(), audioFormatName(settings.format),
                          st.SessionStartTime, audioFileSecondsIn(settings.format, settings.quality));
        RecordingNotice::sendAndWait(QDBusConnection::sessionBus(),
                                     recordingNoticeBody(made.files, made.seconds, folder));
    }
    return host.powerOffFailed ? kExitError : kExitOk;
}

}  // namespace zv
