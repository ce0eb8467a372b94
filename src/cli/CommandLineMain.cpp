/*
 * Parses the arguments and either hands control back for the window to open or carries out the
 * named action and gives its exit status. Bad arguments and the help are dealt with before a
 * QCoreApplication is created; the other actions run after it.
 */
#include "CommandLineMain.h"

#include "CommandLine.h"
#include "HeadlessRecording.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace zv {

std::optional<int> runCommandLine(int argc, char** argv, const CommandLineHooks& hooks) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    using A = CommandLineOptions::Action;
    // The error has to be tested as well: "--rate 3" alone leaves the action at Window but must
    // end with a message and status 2.
    if (parsed.error.isEmpty() && parsed.options.action == A::Window) return std::nullopt;

    auto say = [](std::FILE* to, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
        std::fflush(to);
    };
    if (!parsed.error.isEmpty()) {
        say(stderr, QStringLiteral("zvuchar: ") + parsed.error + u'\n' +
                        localized("Справка: zvuchar --help\n", "See: zvuchar --help\n"));
        return kExitBadArguments;
    }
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
    case A::Record:
        return recordBook(o);
    case A::SpokenText:
        // The hook is optional, and calling an empty std::function would throw.
        if (hooks.spokenText) return hooks.spokenText(o.spokenTextFile);
        say(stderr, localized("zvuchar: --spoken-text в этой сборке недоступен\n",
                              "zvuchar: --spoken-text is not available in this build\n"));
        return kExitError;
    // Both have returned above; they are listed so that the switch names each action.
    case A::Help:
    case A::Window:
        break;
    }
    return kExitOk;
}

}  // namespace zv
