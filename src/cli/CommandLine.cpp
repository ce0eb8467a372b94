#include "CommandLine.h"

#include "AudioFormats.h"

#include <limits>

namespace zv {

bool russianLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value.startsWith(QLatin1String("ru"));
    }
    return false;
}

QString localized(const char* russian, const char* english) {
    return russianLocale() ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

namespace {

QString formatList() {
    QStringList names;
    for (AudioFormat f : kAudioFormats) names << audioFormatName(f);
    return names.join(u'|');
}

// Qt's own options, which the window's application takes (see Qt's QGuiApplication and
// QApplication): those that take the next argument as their value, and those that do not.
// Either may be written "-name" or "--name", and those with a value also "-name=value".
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet",
    "qmljsdebugger", "dialogs", "fontengine"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// 1 + the values the Qt option at args[i] takes (so what the window gets), or 0 when it
// is none of Qt's.
int qtOptionLength(const QString& arg) {
    QStringView name(arg);
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const bool inlineValue = name.contains(u'=');
    if (inlineValue) name = name.left(name.indexOf(u'='));
    for (const char* o : kQtOptionsWithValue)
        if (name == QLatin1String(o)) return inlineValue ? 1 : 2;
    for (const char* o : kQtFlags)
        if (name == QLatin1String(o) && !inlineValue) return 1;
    return 0;
}

struct Parser {
    const QStringList& args;
    qsizetype i = 0;
    ParsedCommandLine out;

    // The value of the option at args[i]: after "=", or the next argument.
    std::optional<QString> value(const QString& name, const std::optional<QString>& inline_) {
        if (inline_) return inline_;
        if (i + 1 < args.size()) return args.at(++i);
        out.error = localized("Не задано значение параметра %1", "Missing value for %1").arg(name);
        return std::nullopt;
    }

    std::optional<int> number(const QString& name, const std::optional<QString>& inline_, int min,
                              int max) {
        const std::optional<QString> text = value(name, inline_);
        if (!text) return std::nullopt;
        bool ok = false;
        const int n = text->toInt(&ok);
        if (!ok || n < min || n > max) {
            out.error = (max == std::numeric_limits<int>::max()
                             ? localized("Неверное значение параметра %1: «%2» (нужно целое число "
                                         "не меньше %3)",
                                         "Invalid value for %1: '%2' (a whole number of at least "
                                         "%3 is expected)")
                                   .arg(name, *text)
                                   .arg(min)
                             : localized("Неверное значение параметра %1: «%2» (нужно целое число "
                                         "от %3 до %4)",
                                         "Invalid value for %1: '%2' (a whole number from %3 to "
                                         "%4 is expected)")
                                   .arg(name, *text)
                                   .arg(min)
                                   .arg(max));
            return std::nullopt;
        }
        return n;
    }

    void setAction(CommandLineOptions::Action action, const QString& name) {
        using A = CommandLineOptions::Action;
        if (out.options.action != A::Window && out.options.action != action)
            out.error = localized("Параметр %1 нельзя сочетать с другим действием",
                                  "%1 cannot be combined with another action")
                            .arg(name);
        out.options.action = action;
    }

    void run() {
        using A = CommandLineOptions::Action;
        constexpr int kAny = std::numeric_limits<int>::max();
        CommandLineOptions& o = out.options;
        bool recordingOption = false;
        QString firstRecordingOption;
        QStringList positional;
        for (; i < args.size() && out.error.isEmpty(); ++i) {
            const QString& arg = args.at(i);
            if (arg == QLatin1String("-h")) {
                setAction(A::Help, arg);
                continue;
            }
            if (const int qt = qtOptionLength(arg)) {
                // Qt's own: the window takes it, with its value.
                for (int k = 0; k < qt && i < args.size(); ++k) positional << args.at(i++);
                --i;
                continue;
            }
            if (!arg.startsWith(u'-') || arg == QLatin1String("-") || arg == QLatin1String("--")) {
                positional << arg;
                continue;
            }
            if (!arg.startsWith(QLatin1String("--"))) {
                out.error = localized("Неизвестный параметр: %1", "Unknown option: %1").arg(arg);
                break;
            }
            const qsizetype eq = arg.indexOf(u'=');
            const QString name = eq < 0 ? arg : arg.left(eq);
            const std::optional<QString> inline_ =
                eq < 0 ? std::nullopt : std::optional<QString>(arg.mid(eq + 1));
            auto flag = [&] {
                if (inline_)
                    out.error = localized("Параметр %1 не принимает значения",
                                          "%1 takes no value")
                                    .arg(name);
            };
            auto recording = [&] {
                recordingOption = true;
                if (firstRecordingOption.isEmpty()) firstRecordingOption = name;
            };
            if (name == QLatin1String("--help")) {
                flag();
                setAction(A::Help, name);
            } else if (name == QLatin1String("--version")) {
                flag();
                setAction(A::Version, name);
            } else if (name == QLatin1String("--list-voices")) {
                flag();
                setAction(A::ListVoices, name);
            } else if (name == QLatin1String("--list-formats")) {
                flag();
                setAction(A::ListFormats, name);
            } else if (name == QLatin1String("--record")) {
                setAction(A::Record, name);
                if (const auto v = value(name, inline_)) o.book = *v;
            } else if (name == QLatin1String("--spoken-text")) {
                setAction(A::SpokenText, name);
                if (const auto v = value(name, inline_)) o.spokenTextFile = *v;
            } else if (name == QLatin1String("--out")) {
                recording();
                o.outDir = value(name, inline_);
            } else if (name == QLatin1String("--voice")) {
                recording();
                o.voice = value(name, inline_);
            } else if (name == QLatin1String("--format")) {
                recording();
                o.format = value(name, inline_);
            } else if (name == QLatin1String("--book")) {
                recording();
                o.bookName = value(name, inline_);
            } else if (name == QLatin1String("--quality")) {
                recording();
                o.quality = number(name, inline_, 0, kAny);
            } else if (name == QLatin1String("--fragment")) {
                recording();
                o.fragment = number(name, inline_, 1, kAny);
            } else if (name == QLatin1String("--start")) {
                recording();
                o.start = number(name, inline_, 0, kAny);
            } else if (name == QLatin1String("--rate")) {
                recording();
                o.rate = number(name, inline_, kRateMin, kRateMax);
            } else if (name == QLatin1String("--pitch")) {
                recording();
                o.pitch = number(name, inline_, kPitchMin, kPitchMax);
            } else if (name == QLatin1String("--volume")) {
                recording();
                o.volume = number(name, inline_, kVolumeMin, kVolumeMax);
            } else if (name == QLatin1String("--jobs")) {
                recording();
                o.jobs = number(name, inline_, 1, kAny);
            } else if (name == QLatin1String("--single")) {
                recording();
                flag();
                o.single = true;
            } else if (name == QLatin1String("--by-chapters")) {
                recording();
                flag();
                o.byChapters = true;
            } else if (name == QLatin1String("--resume-anyway")) {
                recording();
                flag();
                o.resumeAnyway = true;
            } else if (name == QLatin1String("--power-off")) {
                recording();
                flag();
                o.powerOff = true;
            } else if (name == QLatin1String("--notify")) {
                recording();
                flag();
                o.notify = true;
            } else if (name == QLatin1String("--progress")) {
                recording();
                const std::optional<QString> v = value(name, inline_);
                if (!v) break;
                if (*v == QLatin1String("json"))
                    o.progress = CommandLineOptions::Progress::Json;
                else if (*v == QLatin1String("auto"))
                    o.progress = CommandLineOptions::Progress::Auto;
                else
                    out.error = localized("Неверное значение параметра --progress: «%1» (json "
                                          "или auto)",
                                          "Invalid value for --progress: '%1' (json or auto)")
                                    .arg(*v);
            } else {
                out.error = localized("Неизвестный параметр: %1", "Unknown option: %1").arg(name);
            }
        }
        if (!out.error.isEmpty()) return;
        if (o.action == A::Window) {
            if (recordingOption)
                out.error = localized("Параметр %1 действует только вместе с --record",
                                      "%1 is only valid with --record")
                                .arg(firstRecordingOption);
            o.windowArguments = positional;
            return;
        }
        if (!positional.isEmpty()) {
            out.error = localized("Лишний аргумент: %1", "Unexpected argument: %1")
                            .arg(positional.first());
            return;
        }
        if (recordingOption && o.action != A::Record) {
            out.error = localized("Параметр %1 действует только вместе с --record",
                                  "%1 is only valid with --record")
                            .arg(firstRecordingOption);
            return;
        }
        if (o.action == A::Record && o.book.isEmpty())
            out.error = localized("Не задана книга для --record", "No book given to --record");
        if (o.action == A::Record && o.single && o.fragment)
            out.error = localized("Параметры --single и --fragment исключают друг друга",
                                  "--single and --fragment exclude each other");
    }
};

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    Parser p{arguments, 0, {}};
    p.run();
    return std::move(p.out);
}

QString helpText(bool russian) {
    const QString formats = formatList();
    if (russian)
        return QStringLiteral(
                   "Использование: zvuchar [КНИГА]\n"
                   "       zvuchar --record КНИГА [параметры]\n"
                   "       zvuchar --help | --version | --list-voices | --list-formats\n"
                   "       zvuchar --spoken-text ФАЙЛ\n"
                   "\n"
                   "Без параметров открывается окно программы (с КНИГОЙ, если она задана).\n"
                   "\n"
                   "  -h, --help           эта справка\n"
                   "  --version            версия программы и её синтезаторов речи\n"
                   "  --list-voices        голоса: номер, имя, язык, синтезатор\n"
                   "  --list-formats       форматы и их качества: номер, название\n"
                   "  --spoken-text ФАЙЛ   текст ФАЙЛА в том виде, в каком он будет произнесён\n"
                   "  --record КНИГА       записать книгу в звуковые файлы без окна; КНИГА —\n"
                   "                       текст, книга или файл проекта (.zvc), с которого\n"
                   "                       запись продолжается\n"
                   "\n"
                   "Параметры записи (по умолчанию — из файла настроек, как в окне):\n"
                   "  --out ПАПКА          куда записывать (по умолчанию папка книги)\n"
                   "  --voice ИМЯ|НОМЕР    голос (см. --list-voices)\n"
                   "  --format ФОРМАТ      %1\n"
                   "  --quality НОМЕР      качество в списке формата, с 0 (см. --list-formats);\n"
                   "                       без него для другого формата — ближайшее к 22 кГц\n"
                   "                       моно, 16 бит или 64 кбит/с\n"
                   "  --fragment СИМВОЛЫ   запись фрагментами примерно этой длины\n"
                   "  --single             запись одним файлом\n"
                   "  --start СИМВОЛ       с какой позиции начать (0 — записать заново)\n"
                   "  --resume-anyway      продолжить проект, даже если текст книги до места\n"
                   "                       продолжения изменился\n"
                   "  --book ИМЯ           имя книги в именах файлов и тегах\n"
                   "  --rate N             темп, от %2 до %3\n"
                   "  --pitch N            высота, от %4 до %5\n"
                   "  --volume N           громкость, от %6 до %7\n"
                   "  --jobs N             число процессов синтеза, не больше числа\n"
                   "                       процессоров (больше не запускается)\n"
                   "  --by-chapters        фрагменты по главам книги\n"
                   "  --progress=json      ход записи строками JSON (иначе на терминале —\n"
                   "                       одна обновляемая строка)\n"
                   "  --power-off          выключить компьютер по окончании записи\n"
                   "  --notify             уведомление на рабочем столе по окончании записи\n"
                   "\n"
                   "Коды завершения: 0 — успех, 1 — ошибка, 2 — неверные аргументы,\n"
                   "130 — запись прервана (повторите ту же команду, чтобы продолжить).\n")
            .arg(formats)
            .arg(kRateMin)
            .arg(kRateMax)
            .arg(kPitchMin)
            .arg(kPitchMax)
            .arg(kVolumeMin)
            .arg(kVolumeMax);
    return QStringLiteral(
               "Usage: zvuchar [BOOK]\n"
               "       zvuchar --record BOOK [options]\n"
               "       zvuchar --help | --version | --list-voices | --list-formats\n"
               "       zvuchar --spoken-text FILE\n"
               "\n"
               "Without options the program's window opens (with BOOK, when given).\n"
               "\n"
               "  -h, --help           this help\n"
               "  --version            the program's version and its speech engines'\n"
               "  --list-voices        the voices: index, name, language, engine\n"
               "  --list-formats       the formats and their qualities: index, name\n"
               "  --spoken-text FILE   the text of FILE as it will be spoken\n"
               "  --record BOOK        record the book into audio files without a window;\n"
               "                       BOOK is a text, a book or a project file (.zvc),\n"
               "                       whose recording then resumes\n"
               "\n"
               "Recording options (defaults from the settings file, as the window has them):\n"
               "  --out DIR            where the files go (default: the book's folder)\n"
               "  --voice NAME|INDEX   the voice (see --list-voices)\n"
               "  --format FORMAT      %1\n"
               "  --quality INDEX      the quality in the format's list, from 0 (see\n"
               "                       --list-formats); without it another format takes the\n"
               "                       one nearest to 22 kHz mono, 16 bit or 64 kbit/s\n"
               "  --fragment CHARS     record in fragments of about this length\n"
               "  --single             record into one file\n"
               "  --start CHAR         the position to begin at (0: record anew)\n"
               "  --resume-anyway      resume a project even where the book's text before\n"
               "                       the resume point has changed\n"
               "  --book NAME          the book's name in the file names and tags\n"
               "  --rate N             rate, %2 to %3\n"
               "  --pitch N            pitch, %4 to %5\n"
               "  --volume N           volume, %6 to %7\n"
               "  --jobs N             synthesis processes, at most one a processor (no\n"
               "                       more are started)\n"
               "  --by-chapters        fragments by the book's chapters\n"
               "  --progress=json      progress as JSON lines (otherwise, on a terminal,\n"
               "                       one line redrawn in place)\n"
               "  --power-off          switch the computer off when the recording ends\n"
               "  --notify             a desktop notification when the recording ends\n"
               "\n"
               "Exit status: 0 success, 1 error, 2 bad arguments,\n"
               "130 recording interrupted (run the same command again to resume).\n")
        .arg(formats)
        .arg(kRateMin)
        .arg(kRateMax)
        .arg(kPitchMin)
        .arg(kPitchMax)
        .arg(kVolumeMin)
        .arg(kVolumeMax);
}

}  // namespace zv
