// `zvuchar --record BOOK` and the command line's lists: the recording's steps in order
// (HeadlessSetup.h), its progress (HeadlessProgress.h) and its end.
#include "HeadlessRecording.h"

#include "AudioFormats.h"
#include "BookTags.h"
#include "ConsoleOutput.h"
#include "EngineFamilies.h"
#include "FileNames.h"
#include "HeadlessHost.h"
#include "HeadlessProgress.h"
#include "HeadlessSetup.h"
#include "IniFile.h"
#include "ProjectFile.h"
#include "RecordingLock.h"
#include "RecordingNotice.h"
#include "RecordingResume.h"
#include "Run.h"
#include "SignalPipe.h"
#include "TextFile.h"
#include "Version.h"

#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace zv {
namespace {

// The fragments of the book as the run cuts it: those before this run's start, and all of
// them that hold text (a single file is one).
struct FragmentCount {
    int before = 0;
    int total = 1;
};
FragmentCount fragmentsOf(const HeadlessHost& host, const Book& book, int step) {
    if (!host.cut) return {};
    const FragmentPlan plan(book.info, book.bookName, book.text, book.start, step,
                            std::int32_t(book.text.size()), host.byChapters);
    const std::vector<std::pair<std::int32_t, std::int32_t>> fragments = plan.fragmentsWithText();
    const auto before = std::count_if(fragments.begin(), fragments.end(),
                                      [&](const auto& f) { return f.first < book.start; });
    return {int(before), int(fragments.size())};
}

// The run, from its start to its end: its words and fragments reported, Ctrl+C and SIGTERM
// ending it with the project at the fragment it was on, its closing words and notice.
int runRecording(const CommandLineOptions& o, TCTextToSpeech& speech, HeadlessHost& host,
                 const Book& book, TRun& run, HeadlessProgress& progress) {
    TRunState& st = run.state();
    host.beforeMessage = [&] { progress.endLine(); };
    host.onFragment = [&] { progress.fragmentBegins(st.ChunkStart); };
    QObject::connect(&speech, &TCTextToSpeech::OnTTSStart, [&] { run.speechStarted(); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSEnd, [&] { run.speechEnded(); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSProgress,
                     [&](int p) { run.speechProgress(p); });
    QObject::connect(&speech, &TCTextToSpeech::OnTTSWord, [&](int start, int) {
        // A fragment's and a read-along chapter's words count from where it begins.
        progress.report((host.cut || host.readAlong ? st.ChunkStart : 0) + start, false);
    });

    // Every event loop returns, so the speech call in progress ends with its file unmade.
    bool interrupted = false;
    SignalPipe interruption([&](int) {
        interrupted = true;
        QCoreApplication::exit(kExitInterrupted);
    });
    if (book.resumed)
        printErr(
            localized("Запись продолжается с позиции %1", "Resuming the recording at position %1")
                .arg(book.start));
    try {
        if (host.cut) progress.report(book.start, true);
        run.recordToFile();
    } catch (const Error& e) {
        progress.endLine();
        if (o.notify)
            RecordingNotice::sendAndWait(QDBusConnection::sessionBus(), e.message(), true);
        return failure(e.message());
    }
    if (interrupted && run.ending() != TRun::Ending::Finished) {
        progress.endLine();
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
    progress.report(st.TextLength, true);
    progress.endLine();
    for (const QString& text : host.information) printErr(plain(text));
    if (o.notify) {
        const QString folder = absoluteFolder(host.outputFolder());
        const SpeechRequest settings = host.speechRequest();
        const RecordedFiles made = recordedSince(
            folder, host.bookName(), audioFormatName(settings.format), st.SessionStartTime,
            audioFileSecondsIn(settings.format, settings.quality));
        RecordingNotice::sendAndWait(QDBusConnection::sessionBus(),
                                     recordingNoticeBody(made.files, made.seconds, folder));
    }
    return host.powerOffFailed ? kExitError : kExitOk;
}

}  // namespace

// Prints one line per voice, its fields separated by tabs: index, name, language, engine. An
// engine that cannot connect makes this an error, unlike in printVersion().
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
    // The index goes in first and the three texts together in one call, so a "%" followed by a
    // digit in a voice's name is not taken for a marker.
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
        return badArgument(localized("Книга %1 не в одном из читаемых форматов",
                                     "%1 is not a book this program reads")
                               .arg(o.book));

    // One recording of a book at a time: taken before the project is read, so that the
    // place a recording resumes at is never one another recording is moving on.
    const RecordingLock lock = RecordingLock::take(isProject ? path : projectPathFor(path));
    if (lock.outcome() == RecordingLock::Outcome::Busy)
        return failure(lock.refusal(russianLocale()));

    // Defaults from the settings file, read as the window reads it; never written here.
    const QString settingsFile = settingsFileLocation();
    const SettingsRecord settings = readSettings(IniFile::read(settingsFile));

    TCTextToSpeech speech(nullptr);
    Book book;
    HeadlessHost host(speech, book);
    TRun run(host);
    SpeechChoice choice;
    ProjectAt project;
    int step = 1;
    if (const std::optional<int> end = chooseSpeech(o, settings, speech, choice)) return *end;
    host.readAlong = audioFormatAt(choice.format) == AudioFormat::Epub;
    if (const std::optional<int> end = loadBook(o, path, isProject, book, project)) return *end;
    if (const std::optional<int> end =
            setUpRecording(o, settings, settingsFile, lock, book, host, step))
        return *end;
    host.dialogue.speechVoice = choice.speechVoice;
    if (const std::optional<int> end = setUpSpeech(o, settings, choice, speech)) return *end;
    run.state().TextLength = std::int32_t(book.text.size());
    if (const std::optional<int> end =
            decideStart(o, project, step, run.state().TextLength, host, book))
        return *end;

    const FragmentCount fragments = fragmentsOf(host, book, step);
    const bool json = o.progress == CommandLineOptions::Progress::Json || !::isatty(STDOUT_FILENO);
    HeadlessProgress progress(json, russianLocale(), host.cut ? book.start : 0,
                              run.state().TextLength, host.cut ? fragments.before : 1,
                              fragments.total);
    return runRecording(o, speech, host, book, run, progress);
}

}  // namespace zv
