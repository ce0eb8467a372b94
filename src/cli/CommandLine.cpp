/*
 * Turns the arguments into a filled set of options or one error message, and builds the help text
 * from the same option table. The parser walks the list once; its index, its result and the
 * leftover arguments are members shared by its methods, so the handler of a table entry can fetch
 * its own value and move the walk past it. A failure is reported by setting the error text, which
 * ends the walk. Rules that involve several options are tested only after an errorless walk, when
 * everything given is known.
 */
#include "CommandLine.h"

#include "OptionTable.h"

namespace zv {

// The first variable that is not empty decides alone: with LC_ALL=en_US.UTF-8 and LANG=ru_RU.UTF-8
// the answer is false. An empty variable counts as unset, and with none set the language is
// English.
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

// Qt's own options, which the window's application takes (see Qt's QGuiApplication and
// QApplication): those that take the next argument as their value, and those that do not.
// Either may be written "-name" or "--name", and those with a value also "-name=value".
constexpr const char* kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "dialogs", "fontengine"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// 1 + the values the Qt option at args[i] takes (so what the window gets), or 0 when it
// is none of Qt's.
int qtOptionLength(const QString& arg) {
    QStringView name(arg);
    // One or two dashes are dropped before the lookup, so "--platform=offscreen" is compared as
    // "platform" and gives 1, while "-platform" with its value in the next argument gives 2.
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const bool inlineValue = name.contains(u'=');
    if (inlineValue) name = name.left(name.indexOf(u'='));
    for (const char* o : kQtOptionsWithValue)
        if (name == QLatin1String(o)) return inlineValue ? 1 : 2;
    // A flag written with "=" does not match here; it gives 0 and goes on to be parsed as an
    // ordinary option.
    for (const char* o : kQtFlags)
        if (name == QLatin1String(o) && !inlineValue) return 1;
    return 0;
}

}  // namespace

namespace cli {

namespace {

// The whole argument is compared, dashes included, so short options cannot be bundled or carry a
// value after "=". Entries without a short name are passed over in a short lookup. Null when
// nothing matches.
const Option* findOption(const QString& name, bool isShort) {
    for (const Option& o : commandLineOptions())
        if (isShort ? o.shortName && name == QLatin1String(o.shortName)
                    : name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

}  // namespace

// An inline value wins, even an empty one ("--name="). Otherwise the next argument is taken
// whatever it begins with, and advancing the shared index keeps run() from reading it again as an
// option.
std::optional<QString> Parser::value(const Arg& a) {
    if (a.inline_) return a.inline_;
    if (i + 1 < args.size()) return args.at(++i);
    out.error = localized("Не задано значение параметра %1", "Missing value for %1").arg(a.name);
    return std::nullopt;
}

// Empty result means the error is already set, by value() or here, so a caller has nothing to add.
// Text that is no number and one too large for an int both fail through ok; the bounds themselves
// are allowed.
std::optional<int> Parser::number(const Arg& a, int min, int max) {
    const std::optional<QString> text = value(a);
    if (!text) return std::nullopt;
    bool ok = false;
    const int n = text->toInt(&ok);
    if (!ok || n < min || n > max) {
        out.error =
            (max == kAny ? localized("Неверное значение параметра %1: «%2» (нужно целое число не "
                                     "меньше %3)",
                                     "Invalid value for %1: '%2' (a whole number of at least %3 "
                                     "is expected)")
                               .arg(a.name, *text)
                               .arg(min)
                         : localized("Неверное значение параметра %1: «%2» (нужно целое число от "
                                     "%3 до %4)",
                                     "Invalid value for %1: '%2' (a whole number from %3 to %4 is "
                                     "expected)")
                               .arg(a.name, *text)
                               .arg(min)
                               .arg(max));
        return std::nullopt;
    }
    return n;
}

// "--name=" is refused too: the inline value is then present, though empty.
void Parser::noValue(const Arg& a) {
    if (a.inline_)
        out.error = localized("Параметр %1 не принимает значения", "%1 takes no value").arg(a.name);
}

// Window is the initial action and so stands for "none chosen yet". Repeating the same action is
// allowed; a second, different one is an error.
void Parser::setAction(A action, const QString& name) {
    if (out.options.action != A::Window && out.options.action != action)
        out.error = localized("Параметр %1 нельзя сочетать с другим действием",
                              "%1 cannot be combined with another action")
                        .arg(name);
    out.options.action = action;
}

// The order of the tests matters: short names and Qt's options begin with a dash too, and
// parseOption() would reject them as unknown. The loop stops at the first error, so that is the
// one reported.
void Parser::run() {
    for (; i < args.size() && out.error.isEmpty(); ++i) {
        const QString& arg = args.at(i);
        if (const Option* o = findOption(arg, true)) {
            o->parse(*this, {arg, std::nullopt});
            continue;
        }
        if (const int qt = qtOptionLength(arg)) {
            // Qt's own: the window takes it, with its value.
            for (int k = 0; k < qt && i < args.size(); ++k) positional << args.at(i++);
            // The inner loop has already stepped past what it took, and the outer loop will step
            // once more. For "-platform offscreen book.txt" the index goes 0 to 2, back to 1, then
            // to 2, the book.
            --i;
            continue;
        }
        // A lone "--" is kept as a plain argument and does not end the options: those after it are
        // still parsed.
        if (!arg.startsWith(u'-') || arg == QLatin1String("-") || arg == QLatin1String("--")) {
            positional << arg;
            continue;
        }
        parseOption(arg);
    }
    if (out.error.isEmpty()) check();
}

// An argument that begins with "-" and is none of Qt's: "--name" or "--name=value".
void Parser::parseOption(const QString& arg) {
    if (!arg.startsWith(QLatin1String("--"))) {
        out.error = localized("Неизвестный параметр: %1", "Unknown option: %1").arg(arg);
        return;
    }
    // Only the first "=" splits, so "--name=a=b" has the value "a=b".
    const qsizetype eq = arg.indexOf(u'=');
    const Arg a{eq < 0 ? arg : arg.left(eq),
                eq < 0 ? std::nullopt : std::optional<QString>(arg.mid(eq + 1))};
    const Option* o = findOption(a.name, false);
    if (!o) {
        out.error = localized("Неизвестный параметр: %1", "Unknown option: %1").arg(a.name);
        return;
    }
    // Noted here but judged in check(), because the action may come later on the line than the
    // options that depend on it.
    if (o->recording) {
        recordingOption = true;
        if (firstRecordingOption.isEmpty()) firstRecordingOption = a.name;
    }
    o->parse(*this, a);
}

// What the options say together: an action with its arguments, recording options only
// with a recording.
void Parser::check() {
    CommandLineOptions& o = out.options;
    const auto onlyWithRecord = [this] {
        out.error = localized("Параметр %1 действует только вместе с --record",
                              "%1 is only valid with --record")
                        .arg(firstRecordingOption);
    };
    // The window accepts leftover arguments, Qt's options among them. For every other action they
    // are errors, so this branch must return before that test.
    if (o.action == A::Window) {
        if (recordingOption) onlyWithRecord();
        o.windowArguments = positional;
        return;
    }
    if (!positional.isEmpty()) {
        out.error =
            localized("Лишний аргумент: %1", "Unexpected argument: %1").arg(positional.first());
        return;
    }
    if (recordingOption && o.action != A::Record) {
        onlyWithRecord();
        return;
    }
    if (o.action == A::Record && o.book.isEmpty())
        out.error = localized("Не задана книга для --record", "No book given to --record");
    if (o.action == A::Record && o.single && o.fragment)
        out.error = localized("Параметры --single и --fragment исключают друг друга",
                              "--single and --fragment exclude each other");
}

namespace {

// The help's line of an option: its name in a column, what it does beside it.
QString helpLine(const Option& o, bool russian) {
    // "-h, --help" has 10 characters and gets 11 spaces, so its description starts after 23
    // characters, where the continuation lines are indented to as well. A name of 21 characters or
    // more moves the description to the next line.
    constexpr int kColumn = 21;  // the descriptions' column, after the two spaces of indent
    const QString shown =
        (o.shortName ? QLatin1String(o.shortName) + QLatin1String(", ") : QString()) +
        QLatin1String(o.name) + (o.value.russian ? o.value.in(russian) : QString());
    QString description = o.help.in(russian);
    // Filled in before the line breaks are indented, so that breaks in the inserted text line up
    // too.
    if (o.fill) description = o.fill(description);
    const QString indent(kColumn + 2, u' ');
    // A name too long for its column has what it does on the lines below it, in the column.
    QString line = QLatin1String("  ") + shown +
                   (shown.size() < kColumn ? QString(kColumn - shown.size(), u' ')
                                           : u'\n' + indent);
    line += description.replace(u'\n', u'\n' + indent);
    return line + u'\n';
}

}  // namespace

}  // namespace cli

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    cli::Parser p{arguments};
    p.run();
    // A member of a local object is not moved implicitly on return; without the move it would be
    // copied.
    return std::move(p.out);
}

QString helpText(bool russian) {
    using cli::Words;
    const Words usage{"Использование: zvuchar [КНИГА]\n"
                      "       zvuchar --record КНИГА [параметры]\n"
                      "       zvuchar --help | --version | --list-voices | --list-formats\n"
                      "       zvuchar --spoken-text ФАЙЛ\n"
                      "\n"
                      "Без параметров открывается окно программы (с КНИГОЙ, если она задана).\n"
                      "\n",
                      "Usage: zvuchar [BOOK]\n"
                      "       zvuchar --record BOOK [options]\n"
                      "       zvuchar --help | --version | --list-voices | --list-formats\n"
                      "       zvuchar --spoken-text FILE\n"
                      "\n"
                      "Without options the program's window opens (with BOOK, when given).\n"
                      "\n"};
    const Words recording{
        "\nПараметры записи (по умолчанию — из файла настроек, как в окне):\n",
        "\nRecording options (defaults from the settings file, as the window has them):\n"};
    const Words exitStatus{"\n"
                           "Коды завершения: 0 — успех, 1 — ошибка, 2 — неверные аргументы,\n"
                           "130 — запись прервана (повторите ту же команду, чтобы продолжить).\n",
                           "\n"
                           "Exit status: 0 success, 1 error, 2 bad arguments,\n"
                           "130 recording interrupted (run the same command again to resume).\n"};
    QString text = usage.in(russian);
    // Two passes over one table split it into general and recording options, each group keeping
    // the table's order.
    for (const cli::Option& o : cli::commandLineOptions())
        if (!o.recording) text += cli::helpLine(o, russian);
    text += recording.in(russian);
    for (const cli::Option& o : cli::commandLineOptions())
        if (o.recording) text += cli::helpLine(o, russian);
    return text + exitStatus.in(russian);
}

}  // namespace zv
