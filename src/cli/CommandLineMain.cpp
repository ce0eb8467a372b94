#include "CommandLineMain.h"

#include "CommandLine.h"
#include "HeadlessRecording.h"
#include "MessageTranslation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace zv {

namespace {

void say(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// Whether the window has somewhere to show: a display in the environment, or a platform
// that Qt was told to use (which may need none, such as offscreen).
bool displayGiven(const QStringList& windowArguments) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (const QString& a : windowArguments)
        if (a == QLatin1String("-platform") || a == QLatin1String("--platform") ||
            a.startsWith(QLatin1String("-platform=")) || a.startsWith(QLatin1String("--platform=")))
            return true;
    return false;
}

// A word the shell takes as it is: quoted when it holds anything else.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[\\w./+,:@%=-]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace

std::optional<int> runCommandLine(int argc, char** argv, const CommandLineHooks& hooks) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    using A = CommandLineOptions::Action;
    if (parsed.error.isEmpty() && parsed.options.action == A::Window) {
        const QStringList& window = parsed.options.windowArguments;
        if (displayGiven(window)) return std::nullopt;
        // Qt would abort here; say instead what can be done without a window.
        const QString book =
            window.isEmpty() ? localized("КНИГА", "BOOK") : shellWord(window.last());
        say(stderr, localized("zvuchar: не найден дисплей (не заданы DISPLAY и WAYLAND_DISPLAY), "
                              "окно открыть негде.\n"
                              "Записать книгу без окна: zvuchar --record %1\n"
                              "Справка: zvuchar --help\n",
                              "zvuchar: no display was found (neither DISPLAY nor WAYLAND_DISPLAY "
                              "is set), so the window cannot open.\n"
                              "To record the book without a window: zvuchar --record %1\n"
                              "See: zvuchar --help\n")
                        .arg(book));
        return kExitError;
    }
    if (!parsed.error.isEmpty()) {
        say(stderr, QStringLiteral("zvuchar: ") + parsed.error + u'\n' +
                        localized("Справка: zvuchar --help\n", "See: zvuchar --help\n"));
        return kExitBadArguments;
    }
    // The messages of the libraries below are written in Russian, as the window says them.
    if (!russianLocale()) useEnglishMessages();
    const CommandLineOptions& o = parsed.options;
    if (o.action == A::Help) {
        say(stdout, helpText(russianLocale()));
        return kExitOk;
    }
    // No window and no display: the core application only.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zvuchar"));
    switch (o.action) {
    case A::Version:
        return printVersion();
    case A::ListVoices:
        return listVoices();
    case A::ListFormats:
        return listFormats();
    case A::Record:
        return recordBook(o);
    case A::SpokenText:
        if (hooks.spokenText) return hooks.spokenText(o.spokenTextFile);
        say(stderr, localized("zvuchar: --spoken-text в этой сборке недоступен\n",
                              "zvuchar: --spoken-text is not available in this build\n"));
        return kExitError;
    case A::Help:
    case A::Window:
        break;
    }
    return kExitOk;
}

}  // namespace zv
