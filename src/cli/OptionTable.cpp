// The command line's options: the kinds of option, each filling in its field of
// CommandLineOptions, and the table of them all.
#include "OptionTable.h"

#include "AudioFormats.h"
#include "SettingsFile.h"
#include "SpeechRanges.h"

namespace zv::cli {

namespace {

// The names stand in the order of kAudioFormats, joined by "|" with none at either end, so a
// format added to that list shows up in the help of --format without a change here.
QString formatList() {
    QStringList names;
    for (AudioFormat f : kAudioFormats) names << audioFormatName(f);
    return names.join(u'|');
}

// Every entry of the table is made through here, directly or by one of the kinds below. It leaves
// shortName null and fill empty; an option that needs either sets it on the returned Option before
// it goes into the table. The name is kept as a bare pointer, so it must outlive the table, as a
// string literal does.
Option option(const char* name, bool recording, Words value, Words help,
              std::function<void(Parser&, const Arg&)> parse) {
    Option o;
    o.name = name;
    o.recording = recording;
    o.value = value;
    o.help = help;
    // parse came in by value, so moving it hands over the callable and what it captured without
    // another copy.
    o.parse = std::move(parse);
    return o;
}

// The kinds of option, each filling in its field.
Option action(const char* name, A a, Words help) {
    // The false keeps an action out of the options that are valid only with --record. The lambda
    // captures the action by value because it runs long after this call has returned.
    return option(name, false, {}, help, [a](Parser& p, const Arg& arg) {
        // A value written after "=" is reported as an error here, but the action is still set on
        // the next line, so a caller has to look at the error and not only at the action.
        p.noValue(arg);
        p.setAction(a, arg.name);
    });
}

// For an action that works on one file or book. The field is a plain QString and not an optional,
// so it cannot itself tell a missing value from an empty one; the error that value() sets does
// that.
Option actionWithValue(const char* name, A a, QString O::*field, Words value, Words help) {
    return option(name, false, value, help, [a, field](Parser& p, const Arg& arg) {
        // The action is set before the value is read, so it is known even when the value turns out
        // to be missing.
        p.setAction(a, arg.name);
        // Without a value the field keeps what it had, and the error is already set by value().
        if (const auto v = p.value(arg)) p.out.options.*field = *v;
    });
}

// The field is an optional so that an option not given stays apart from one given with an empty
// text: none means the command line said nothing about it.
Option text(const char* name, std::optional<QString> O::*field, Words value, Words help) {
    // The result is stored as it comes, so a missing value leaves the field at none, and a second
    // call for the same field replaces what the first one stored.
    return option(name, true, value, help,
                  [field](Parser& p, const Arg& arg) { p.out.options.*field = p.value(arg); });
}

// The same min and max serve the check and the help, so the two cannot disagree. Pass kAny as max
// for a number with no upper bound of its own.
Option number(const char* name, std::optional<int> O::*field, int min, int max, Words value,
              Words help) {
    Option o = option(name, true, value, help, [field, min, max](Parser& p, const Arg& arg) {
        // A number that is malformed or out of range leaves the field at none, with the error set
        // by number().
        p.out.options.*field = p.number(arg, min, max);
    });
    // With a bounded option both help texts must hold %1 and %2, which become min and max: for
    // --dialogue-pause %1 turns into 0 and %2 into kDialogPauseMax. An option with kAny gets no
    // fill, so its help must hold no markers, or they would be shown as they stand.
    if (max != kAny) o.fill = [min, max](const QString& d) { return d.arg(min).arg(max); };
    return o;
}

// A flag can only switch its field on; nothing on the command line sets it back to false. An
// option that needs both ways takes a word instead, as --loudness does with on and off.
Option flag(const char* name, bool O::*field, Words help) {
    return option(name, true, {}, help, [field](Parser& p, const Arg& arg) {
        p.noValue(arg);
        p.out.options.*field = true;
    });
}

// Takes one of two words, compared exactly, so "JSON" in capitals is an error. On an error the
// progress field keeps its former value.
void parseProgress(Parser& p, const Arg& arg) {
    const std::optional<QString> v = p.value(arg);
    // value() has set its own error by now; going on would dereference an empty optional.
    if (!v) return;
    if (*v == QLatin1String("json"))
        p.out.options.progress = O::Progress::Json;
    else if (*v == QLatin1String("auto"))
        p.out.options.progress = O::Progress::Auto;
    else
        p.out.error = localized("Неверное значение параметра --progress: «%1» (json или auto)",
                                "Invalid value for --progress: '%1' (json or auto)")
                          .arg(*v);
}

// Works like parseProgress, with the words on and off; any other word leaves the field untouched
// and sets the error.
void parseLoudness(Parser& p, const Arg& arg) {
    const std::optional<QString> v = p.value(arg);
    if (!v) return;
    // Only the two words get past this test, so the comparison in the assignment gives true for
    // "on" and false for "off".
    if (*v == QLatin1String("on") || *v == QLatin1String("off"))
        p.out.options.loudness = *v == QLatin1String("on");
    else
        p.out.error = localized("Неверное значение параметра --loudness: «%1» (on или off)",
                                "Invalid value for --loudness: '%1' (on or off)")
                          .arg(*v);
}

// The actions: each is the whole run.
std::vector<Option> actionOptions() {
    // Built apart from the list because action() takes no short name.
    Option help = action("--help", A::Help, {"эта справка", "this help"});
    help.shortName = "-h";
    // The order here is the order in the help, where the actions come first.
    return {
        help,
        action("--version", A::Version,
               {"версия программы и её синтезаторов речи",
                "the program's version and its speech engines'"}),
        action(
            "--list-voices", A::ListVoices,
            {"голоса: номер, имя, язык, синтезатор", "the voices: index, name, language, engine"}),
        action("--list-formats", A::ListFormats,
               {"форматы и их качества: номер, название",
                "the formats and their qualities: index, name"}),
        actionWithValue("--spoken-text", A::SpokenText, &O::spokenTextFile, {" ФАЙЛ", " FILE"},
                        {"текст ФАЙЛА в том виде, в каком он будет произнесён",
                         "the text of FILE as it will be spoken"}),
        actionWithValue("--record", A::Record, &O::book, {" КНИГА", " BOOK"},
                        {"записать книгу в звуковые файлы без окна; КНИГА —\n"
                         "текст, книга или файл проекта (.zvc), с которого\n"
                         "запись продолжается",
                         "record the book into audio files without a window;\n"
                         "BOOK is a text, a book or a project file (.zvc),\n"
                         "whose recording then resumes"}),
    };
}

// A recording's book, files and format.
std::vector<Option> recordingFileOptions() {
    // The help is a bare "%1" in both languages because the names of the formats need no
    // translation. The list is put in when fill is called, not when the table is built.
    Option format = text("--format", &O::format, {" ФОРМАТ", " FORMAT"}, {"%1", "%1"});
    format.fill = [](const QString& d) { return d.arg(formatList()); };
    // The lower bounds differ on purpose: --quality counts from 0 and --start takes 0 to record
    // anew, while a fragment has at least 1 character. With kAny above, a quality past the end of
    // the chosen format's list is not caught by this range.
    return {
        text("--out", &O::outDir, {" ПАПКА", " DIR"},
             {"куда записывать (по умолчанию папка книги)",
              "where the files go (default: the book's folder)"}),
        text("--voice", &O::voice, {" ИМЯ|НОМЕР", " NAME|INDEX"},
             {"голос (см. --list-voices)", "the voice (see --list-voices)"}),
        format,
        number("--quality", &O::quality, 0, kAny, {" НОМЕР", " INDEX"},
               {"качество в списке формата, с 0 (см. --list-formats);\n"
                "без него для другого формата — ближайшее к 22 кГц\n"
                "моно, 16 бит или 64 кбит/с",
                "the quality in the format's list, from 0 (see\n"
                "--list-formats); without it another format takes the\n"
                "one nearest to 22 kHz mono, 16 bit or 64 kbit/s"}),
        number(
            "--fragment", &O::fragment, 1, kAny, {" СИМВОЛЫ", " CHARS"},
            {"запись фрагментами примерно этой длины", "record in fragments of about this length"}),
        flag("--single", &O::single, {"запись одним файлом", "record into one file"}),
        number("--start", &O::start, 0, kAny, {" СИМВОЛ", " CHAR"},
               {"с какой позиции начать (0 — записать заново)",
                "the position to begin at (0: record anew)"}),
        flag("--resume-anyway", &O::resumeAnyway,
             {"продолжить проект, даже если текст книги до места\n"
              "продолжения изменился",
              "resume a project even where the book's text before\n"
              "the resume point has changed"}),
        text("--book", &O::bookName, {" ИМЯ", " NAME"},
             {"имя книги в именах файлов и тегах", "the book's name in the file names and tags"}),
    };
}

// A recording's speech, its run and what follows it.
std::vector<Option> recordingRunOptions() {
    // Made with option() directly, since its value is one of two words and fits none of the kinds
    // above.
    const Option progress = option("--progress", true, {"=json", "=json"},
                                   {"ход записи строками JSON (иначе на терминале —\n"
                                    "одна обновляемая строка)",
                                    "progress as JSON lines (otherwise, on a terminal,\n"
                                    "one line redrawn in place)"},
                                   parseProgress);
    // The pauses start at 0, which is thus a valid value and differs from not giving the option,
    // when the field stays none. --jobs starts at 1 and has no upper bound here; the limit by
    // processors is told in its help and not checked by the parse.
    return {
        number("--rate", &O::rate, kRateMin, kRateMax, {" N", " N"},
               {"темп, от %1 до %2", "rate, %1 to %2"}),
        number("--pitch", &O::pitch, kPitchMin, kPitchMax, {" N", " N"},
               {"высота, от %1 до %2", "pitch, %1 to %2"}),
        number("--volume", &O::volume, kVolumeMin, kVolumeMax, {" N", " N"},
               {"громкость, от %1 до %2", "volume, %1 to %2"}),
        flag("--dialogue", &O::dialogue,
             {"читать диалоги по ролям: автор, речь, авторское\n"
              "замечание",
              "read dialogue by its roles: the author, speech, the\n"
              "author's remark"}),
        text("--speech-voice", &O::speechVoice, {" ИМЯ|НОМЕР", " NAME|INDEX"},
             {"голос речи персонажей (см. --list-voices)",
              "the voice of the characters' speech (see --list-voices)"}),
        number("--author-pitch", &O::authorPitch, kDialogOffsetMin, kDialogOffsetMax, {" N", " N"},
               {"добавка к высоте для автора, от %1 до %2",
                "the author's pitch offset, %1 to %2"}),
        number("--speech-pitch", &O::speechPitch, kDialogOffsetMin, kDialogOffsetMax, {" N", " N"},
               {"добавка к высоте для речи, от %1 до %2", "the speech's pitch offset, %1 to %2"}),
        number("--remark-pitch", &O::remarkPitch, kDialogOffsetMin, kDialogOffsetMax, {" N", " N"},
               {"добавка к высоте для авторского замечания,\nот %1 до %2",
                "the author's remark's pitch offset, %1 to %2"}),
        number("--dialogue-pause", &O::dialoguePause, 0, kDialogPauseMax, {" МС", " MS"},
               {"пауза при смене роли, от %1 до %2 мс",
                "the pause at each change of role, %1 to %2 ms"}),
        number("--paragraph-pause", &O::paragraphPause, 0, kPauseMax, {" МС", " MS"},
               {"пауза после абзаца, от %1 до %2 мс", "the pause after each paragraph, %1 to %2 ms"}),
        number("--chapter-pause-before", &O::chapterPauseBefore, 0, kPauseMax, {" МС", " MS"},
               {"пауза перед заголовком главы, от %1 до %2 мс",
                "the pause before a chapter's title, %1 to %2 ms"}),
        number("--chapter-pause-after", &O::chapterPauseAfter, 0, kPauseMax, {" МС", " MS"},
               {"пауза после заголовка главы, от %1 до %2 мс",
                "the pause after a chapter's title, %1 to %2 ms"}),
        number("--jobs", &O::jobs, 1, kAny, {" N", " N"},
               {"число процессов синтеза, не больше числа\n"
                "процессоров (больше не запускается)",
                "synthesis processes, at most one a processor (no\n"
                "more are started)"}),
        option("--loudness", true, {" on|off", " on|off"},
               {"все голоса одной громкости (−18 LUFS), без пиков\n"
                "выше −1 dBTP; off — звук синтезатора как есть",
                "every voice at one loudness (-18 LUFS), no peak\n"
                "above -1 dBTP; off: the engine's sound as it is"},
               parseLoudness),
        flag("--by-chapters", &O::byChapters,
             {"фрагменты по главам книги", "fragments by the book's chapters"}),
        flag("--subtitles", &O::subtitles,
             {"субтитры WebVTT и LRC с таймингом слов рядом с\n"
              "каждым файлом записи",
              "WebVTT and LRC subtitles with word timings beside\n"
              "each recorded file"}),
        progress,
        flag("--power-off", &O::powerOff,
             {"выключить компьютер по окончании записи",
              "switch the computer off when the recording ends"}),
        flag("--notify", &O::notify,
             {"уведомление на рабочем столе по окончании записи",
              "a desktop notification when the recording ends"}),
    };
}

}  // namespace

const std::vector<Option>& commandLineOptions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this first initialisation safe between threads.
    static const std::vector<Option> table = [] {
        std::vector<Option> all = actionOptions();
        // The order of the two functions fixes the order of the help: the files and format first,
        // then the speech and the run. A new group of options has to be added to this list to be
        // known at all.
        for (auto part : {recordingFileOptions, recordingRunOptions})
            for (Option& o : part()) all.push_back(std::move(o));
        // Each part() returns a fresh vector that lives until its loop ends, so its options can be
        // moved out instead of copied.
        return all;
    }();
    return table;
}

}  // namespace zv::cli
