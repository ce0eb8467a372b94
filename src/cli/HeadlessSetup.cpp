/*
 * Prepares a recording from the options, the settings file and an earlier project, in five steps
 * that each return nothing to go on or an exit status to stop with. The voice, format and quality
 * are chosen first, then the book is loaded, the host's recording fields are filled, the speech
 * component is set, and the starting position is decided last. The order matters: the fragment
 * choice depends on host.readAlong, which follows from the format, the folders depend on the
 * loaded book's source file, and the resume decision looks at the finished host.
 */
#include "HeadlessSetup.h"

#include "AudioFormats.h"
#include "BookStructure.h"
#include "Convert.h"
#include "FileNames.h"
#include "FormatText.h"
#include "HeadlessRecording.h"
#include "ParallelRecording.h"
#include "ProjectFile.h"
#include "RecordNames.h"
#include "RecordingLock.h"
#include "RecordingResume.h"
#include "SpeechRanges.h"
#include "TextFile.h"
#include "TextOps.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <limits>

namespace zv {
namespace {

// Keeps the component's own order, so a position in this list is an index that setVoice() takes.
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
    // A text that reads as a number is taken only as an index: with 5 voices, "4" is the last one
    // and "7" names none, even if some voice were called "7".
    if (isNumber)
        return index >= 0 && index < voices.size() ? std::optional<int>(index) : std::nullopt;
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

// Gives the index in kAudioFormats, the same kind of number the settings store, for a name in any
// letter case.
std::optional<int> formatNamed(const QString& text) {
    for (int i = 0; i < kAudioFormatCount; ++i)
        if (audioFormatName(kAudioFormats[size_t(i)]).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// True when a file can be made in the folder: one is made and removed again.
bool writableFolder(const QString& folder) {
    // Qt puts a unique name in place of the XXXXXX, so no existing file is touched, and the
    // probe's destructor removes the file. Making a file also catches what permission bits alone
    // do not show, such as a read-only mount.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zvuchar-probe-XXXXXX")));
    return probe.open();
}

// Why a project is not simply gone on with, or is gone on with all the same.
QString resumeNote(const ResumeDecision& d, const ProjectState& state, const HeadlessHost& host) {
    switch (d.difference) {
    case StateDifference::Settings:
        // All six values go in with one arg() call, which replaces the markers in a single pass.
        // With chained calls, a folder or voice name that itself holds "%4" would be taken for a
        // marker.
        return localized("Проект записывался в формате %1 в папку %2 голосом «%3», а теперь "
                         "%4 в %5 голосом «%6»: книга записывается заново с начала",
                         "The project was recorded as %1 into %2 with the voice '%3', now %4 "
                         "into %5 with '%6': the book is recorded anew from the start")
            .arg(state.format, QDir::toNativeSeparators(state.folder), state.voice,
                 audioFormatName(host.speechRequest().format),
                 QDir::toNativeSeparators(absoluteFolder(host.outputFolder())), host.voiceName());
    // A changed text and changed fragments differ only in their first half; the ending depends on
    // what was decided.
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
        // Only the first half has a marker, so the position goes in before the ending is added.
        // For a text changed before position 1200 and a new start it reads "...before position
        // 1200, where the recording would resume: the book is recorded anew...".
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
    // Empty when nothing differs; decideStart() asks only when something does, so no blank line is
    // printed.
    return {};
}

}  // namespace

// Fills choice from the settings, lets the options override it, and checks the result before any
// book is read. What an option gets wrong ends with status 2, what the settings file gets wrong
// with status 1 and the name of the option that gets past it.
std::optional<int> chooseSpeech(const CommandLineOptions& o, const SettingsRecord& settings,
                                TCTextToSpeech& speech, SpeechChoice& choice) {
    choice.voice = settings.Voice;
    choice.format = settings.Format;
    choice.quality = settings.Kachectvo;
    try {
        // The stored voice by its name when it is installed, as the window takes it.
        choice.voices = voiceNames(speech);
        choice.voice = storedVoiceIndex(settings, choice.voices);
        // A voice an option names; the message names the option.
        const auto named = [&](const char* option, const QString& value) {
            // The message is printed here, with the option's name in it, so the callers have only
            // the status left to return.
            const std::optional<int> v = voiceNamed(choice.voices, value);
            if (!v)
                badArgument(localized("Нет такого голоса: %1 %2 (см. --list-voices)",
                                      "No such voice: %1 %2 (see --list-voices)")
                                .arg(QLatin1String(option), value));
            return v;
        };
        if (o.voice) {
            const std::optional<int> v = named("--voice", *o.voice);
            if (!v) return kExitBadArguments;
            choice.voice = *v;
        }
        // The stored speech voice by its name; one not installed is the author's.
        choice.speechVoice = int(choice.voices.indexOf(settings.DialogSpeechVoice));
        // A stored name that is not found leaves -1 from indexOf() and the recording goes on,
        // whereas a name given on the command line and not found stops it.
        if (o.speechVoice) {
            const std::optional<int> v = named("--speech-voice", *o.speechVoice);
            if (!v) return kExitBadArguments;
            choice.speechVoice = *v;
        }
        if (o.format) {
            const std::optional<int> f = formatNamed(*o.format);
            if (!f)
                return badArgument(
                    localized("Нет такого формата: --format %1", "No such format: --format %1")
                        .arg(*o.format));
            choice.format = *f;
            // Another format than the settings' takes an entry that suits speech.
            if (choice.format != settings.Format)
                choice.quality = defaultQualityFor(kAudioFormats[size_t(choice.format)]);
        }
        // Comes after the format, so it replaces the default quality picked for a changed format
        // and is measured against the format really used: with 6 qualities, 0 to 5 pass and 6 is
        // refused.
        if (o.quality) choice.quality = *o.quality;
        const std::optional<AudioFormat> af = audioFormatAt(choice.format);
        // An unknown format counts as having no qualities, so af is not read while it is empty.
        const int qualities = af ? int(qualitiesFor(*af).size()) : 0;
        if (o.quality && (choice.quality < 0 || choice.quality >= qualities))
            return badArgument(localized("Нет качества с номером --quality %1 (у формата их %2)",
                                         "No quality --quality %1 (the format has %2)")
                                   .arg(choice.quality)
                                   .arg(qualities));
        // An option's format comes from kAudioFormats, so an unknown one stems from the settings
        // file. Past this check af holds a value, which the quality message below reads.
        if (!af)
            return failure(localized("Формат из файла настроек (%1) неизвестен; задайте --format",
                                     "The settings file's format (%1) is unknown; give --format")
                               .arg(choice.format));
        // The settings' own indexes, which the window would leave unselected and fail on
        // when the recording begins: said before anything is done.
        if (choice.quality < 0 || choice.quality >= qualities)
            return failure(localized("Качества из файла настроек (%1) нет у формата %2 (у него их "
                                     "%3); задайте --quality (см. --list-formats)",
                                     "The settings file's quality (%1) is not one of %2's (it has "
                                     "%3); give --quality (see --list-formats)")
                               .arg(choice.quality)
                               .arg(audioFormatName(*af))
                               .arg(qualities));
        // A voice from --voice has already been matched against the list, so only the stored one
        // can fail here. When the list is empty, every index fails.
        if (choice.voice < 0 || choice.voice >= choice.voices.size())
            return failure(localized("Голоса из файла настроек (%1) нет в списке голосов; задайте "
                                     "--voice (см. --list-voices)",
                                     "The settings file's voice (%1) is not in the voice list; "
                                     "give --voice (see --list-voices)")
                               .arg(choice.voice));

    } catch (const Error& e) {
        // An Error thrown while the voices are listed or the choice is made becomes a message and
        // status 1 instead of leaving the function.
        return failure(e.message());
    }
    return std::nullopt;
}

// Fills book and project by one of two ways, a project file or a plain text with perhaps a project
// of its own, and then formats the text the same way for both. path must be absolute, as
// recordBook() makes it, because it is compared with the project's source path.
std::optional<int> loadBook(const CommandLineOptions& o, const QString& path, bool isProject,
                            Book& book, ProjectAt& project) {
    try {
        // The text, formatted as the window shows it.
        LoadReport report;
        if (isProject) {
            const std::optional<OpenedProject> opened = openProjectFile(path, toStandardError());
            // The reading was given standard error for its messages, so nothing is added here.
            if (!opened) return kExitError;
            book.text = opened->text;
            report = opened->report;
            book.sourceFileName = opened->lines.sourcePath;
            book.projectFileName = path;
            book.bookName = projectBookName(opened->lines);
            // The position is only noted here: book.start stays 0 until decideStart() has compared
            // the project's state with this recording.
            project.position = projectStart(opened->lines);
            project.state = readProjectState(path);
        } else {
            book.text = LoadTextFile(path, toStandardError(), &report);
            if (report.fileMissing) return kExitError;
            book.sourceFileName = path;
            book.bookName = bookNameOf(path);
            // The same command again resumes where the recording of this text stopped.
            const QString projectPath = projectPathFor(path);
            // With --start the user has said where to begin, so the project's position and name
            // are not looked up.
            if (!o.start && QFileInfo::exists(projectPath)) {
                const std::optional<ProjectLines> lines = readProjectFile(projectPath, {});
                // The project counts only if it was made from this very file and, where an option
                // gives a book name, under that same name. Otherwise project.position stays empty
                // and the book is recorded as one without a project.
                if (lines && QFileInfo(lines->sourcePath).absoluteFilePath() == path &&
                    (!o.bookName || *o.bookName == projectBookName(*lines))) {
                    // Replaces the name made from the path: a recording begun under another name
                    // goes on under it, even when the command does not repeat that name.
                    book.bookName = projectBookName(*lines);
                    project.position = projectStart(*lines);
                    project.state = readProjectState(projectPath);
                }
            }
        }
        SilentOverlay quiet;
        // Set before the formatting, which takes it together with the text. Afterwards its
        // positions must count in the formatted text, as the recording cuts the chapters by them.
        book.info = report.book;
        book.text = formatBook(quiet, book.text, book.info);
        // The options come after both ways of loading, so they win over the project's name as well
        // as the path's.
        if (o.bookName) book.bookName = *o.bookName;
        // Not compared with the text's length here; decideStart() does that for a recording in
        // fragments.
        if (o.start) book.start = *o.start;
        // Done last, so that the name is checked whether it came from the path, the project or an
        // option.
        checkBookName(book.bookName);
    } catch (const Error& e) {
        return failure(e.message());
    }
    // A title alone would give an empty file.
    if (!hasTextToRecord(book.text))
        return failure(localized("Записывать нечего: в книге нет текста",
                                 "Nothing to record: the book has no text"));
    return std::nullopt;
}

// Fills the host's recording fields, an option winning over the setting, then checks the fragment
// size and the folders. host.readAlong must be set and the book loaded before this call; step is
// the checked number that the later steps use, and stays 1 when the book is not cut.
std::optional<int> setUpRecording(const CommandLineOptions& o, const SettingsRecord& settings,
                                  const QString& settingsFile, const RecordingLock& lock,
                                  const Book& book, HeadlessHost& host, int& step) {
    // A read-along book is one file: fragments do not apply to it.
    host.cut = host.readAlong || o.single ? false : (o.fragment ? true : settings.FileCut);
    // Kept as text, like the window's field: the settings' string may hold anything, which is why
    // it is parsed below.
    host.step = o.fragment ? QString::number(*o.fragment) : settings.Step;
    // Holds --start or 0 for now; decideStart() writes it again when a project settles the
    // position.
    host.start = QString::number(book.start);
    host.powerOff = o.powerOff;
    // An option joined with || can only switch a setting on. Loudness is different: its option may
    // carry false, which wins over a stored true.
    host.byChapters = o.byChapters || settings.ByChapters;
    host.loudness = o.loudness.value_or(settings.Loudness);
    host.byWords = settings.ReadAlongWords;
    host.subtitlesOn = o.subtitles || settings.Subtitles;
    // Replaces the whole structure, so the speech voice has to be put in after this; recordBook()
    // does so once this function has returned.
    host.dialogue = {o.dialogue || settings.DialogOn,
                     o.authorPitch.value_or(settings.DialogAuthor),
                     o.speechPitch.value_or(settings.DialogSpeech),
                     o.remarkPitch.value_or(settings.DialogRemark),
                     o.dialoguePause.value_or(settings.DialogPause),
                     -1};
    host.pauses = {o.paragraphPause.value_or(settings.PauseParagraph),
                   o.chapterPauseBefore.value_or(settings.PauseBeforeChapter),
                   o.chapterPauseAfter.value_or(settings.PauseAfterChapter)};
    // The fragment size as the window's record command reads it: a whole number of at
    // least 1, else the recording does not begin.
    step = 1;
    // Without fragments the size is not looked at, so a malformed one in the settings does not
    // stop a single-file recording.
    if (host.cut) {
        std::optional<int> number;
        try {
            // strToInt() throws on text that is no number, which leaves number empty. So "abc" and
            // "0" both end in the message below, which names the settings file, where the reader
            // can mend the value.
            number = strToInt(host.step);
        } catch (const Error&) {}
        if (!number || *number < 1)
            return failure(
                localized("Размер фрагмента в файле настроек ([File] Step=%1 в %2) — не "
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
    // mkpath() makes missing parent folders too. Where a plain file already has that name, isDir()
    // is false and mkpath() fails, so the message is given.
    if (!QFileInfo(out).isDir() && !QDir().mkpath(out))
        return failure(
            localized("Не удаётся создать папку %1", "Cannot create the folder %1").arg(out));
    if (!writableFolder(out))
        return failure(
            localized("В папку %1 нельзя записать файлы", "Cannot write into the folder %1")
                .arg(out));
    const QString projectFolder = QFileInfo(projectPathFor(book.sourceFileName)).absolutePath();
    // Only a recording in fragments has to write here. The project's folder is that of the
    // source's project file and may differ from the output folder, so it gets its own probe.
    if (host.cut && !writableFolder(projectFolder))
        return failure(localized("В папку %1 нельзя записать файл проекта",
                                 "Cannot write the project file into the folder %1")
                           .arg(projectFolder));
    // recordBook() has already stopped if another recording holds the lock; this stops a run in
    // fragments whose lock could not be taken for another reason. It comes after the probe, so
    // that an unwritable folder is named as such.
    if (host.cut && !lock.taken()) return failure(lock.refusal(russianLocale()));
    // The host's folder must end in "/": "/books" becomes "/books/", while "/" stays as it is and
    // does not become "//".
    host.folder = out.endsWith(u'/') ? out : out + u'/';

    return std::nullopt;
}

// Hands the choice made by chooseSpeech() to the speech component, whose indexes have been checked
// by then. It has to run before decideStart(), because the resume note reads the format and the
// voice name back from the component.
std::optional<int> setUpSpeech(const CommandLineOptions& o, const SettingsRecord& settings,
                               const SpeechChoice& choice, TCTextToSpeech& speech) {
    // More workers than processors would only wait for one, each with its engine in memory.
    if (o.jobs) speech.recordingWorkers()->setCount(std::min(*o.jobs, availableProcessors()));
    try {
        speech.setDictionaryFileName(settings.ElanDic_FileName);
        speech.setVoice(choice.voice);
        // Rate, volume and pitch are brought into range whether they come from an option or from
        // the settings: a volume above kVolumeMax is set as kVolumeMax, without a message.
        speech.setRate(std::clamp(o.rate.value_or(settings.Rate), kRateMin, kRateMax));
        speech.setVolume(std::clamp(o.volume.value_or(settings.Volume), kVolumeMin, kVolumeMax));
        speech.setPitch(std::clamp(o.pitch.value_or(settings.Pitch), kPitchMin, kPitchMax));
        // The format goes before the quality, since a quality is an index into the list of one
        // format.
        speech.setFileFormat(choice.format);
        speech.setQuality(choice.quality);
    } catch (const Error& e) {
        return failure(e.message());
    }
    // Engines installed or removed since the settings were saved move the voices' indexes:
    // say which voice this is, so that an index does not silently mean another voice.
    if (voiceListChanged(settings, choice.voices))
        printErr(localized("zvuchar: голоса не те, с которыми сохранены настройки (голос %1 был "
                           "«%2»); запись голосом %3 «%4»",
                           "zvuchar: the voices are not those the settings were saved with "
                           "(voice %1 was “%2”); recording with voice %3 “%4”")
                     .arg(QString::number(settings.Voice), settings.VoiceName,
                          QString::number(choice.voice), choice.voices.value(choice.voice)));

    // A changed voice list is told but does not stop the run: the index in use has been checked
    // against the present list.
    return std::nullopt;
}

// Settles book.start, book.resumed and host.start, and ends with status 0 when there is nothing
// left to record. A single-file run passes through with its start unchanged. textLength must be
// the size of the formatted text, the same text the project's position is counted in.
std::optional<int> decideStart(const CommandLineOptions& o, const ProjectAt& project, int step,
                               std::int32_t textLength, HeadlessHost& host, Book& book) {
    // Where the recording begins: the project's position when it is the same recording
    // still, else anew; a recording that has come to the end is not made again.
    if (host.cut && o.start && *o.start >= textLength) {
        printErr(localized("Позиция --start %1 — в конце текста или за ним (в тексте %2 символов): "
                           "записывать нечего. Чтобы записать книгу с начала, задайте --start 0",
                           "--start %1 is at or past the text's end (it has %2 characters): "
                           "nothing to record. To record the book from the start, give --start 0")
                     .arg(*o.start)
                     .arg(textLength));
        // Not an error: with a length of 500, --start 499 still records and --start 500 ends here.
        return kExitOk;
    }
    // The project has a say only when the book is cut, no --start was given and loadBook() found a
    // position.
    if (host.cut && !o.start && project.position) {
        const ResumeDecision d =
            decideResume(host, *project.position, step, project.state, o.resumeAnyway);
        // A project without a stored state gives no earlier format, folder or voice to name, so no
        // note is printed, but the decision still holds.
        if (project.state && d.difference != StateDifference::None)
            printErr(resumeNote(d, *project.state, host));
        if (d.action == ResumeDecision::Action::Finished) {
            printErr(localized("Запись этой книги уже завершена: её файлы — в папке %1. Чтобы "
                               "записать её заново с начала, добавьте --start 0",
                               "This book has already been recorded: its files are in %1. To "
                               "record it again from the start, add --start 0")
                         .arg(QDir::toNativeSeparators(host.folder)));
            return kExitOk;
        }
        // Only a decision to resume keeps the position: 1200 in the project gives a start at 1200
        // when resuming and at 0 when recording anew.
        book.resumed = d.action == ResumeDecision::Action::Resume;
        book.start = book.resumed ? *project.position : 0;
        // The run reads its start from this field, so it must follow book.start; otherwise the
        // value written by setUpRecording() would stand.
        host.start = QString::number(book.start);
    }
    return std::nullopt;
}

}  // namespace zv
