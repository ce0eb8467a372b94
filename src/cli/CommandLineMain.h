#pragma once
// The program's options that need no display (--help, --version, --list-voices,
// --record ...), before any window exists.
#include <QString>
#include <functional>
#include <optional>

namespace zv {

// What other parts of the program add to the command line.
struct CommandLineHooks {
    // --spoken-text FILE: prints the text as it will be spoken; gives the exit status.
    std::function<int(const QString& file)> spokenText;
};

// Nothing when the arguments are for the window (none, or a book to open); otherwise
// runs the action with at most a QCoreApplication and gives the exit status: 0 done,
// 1 an error (said on standard error), 2 bad arguments, 130 a recording interrupted.
std::optional<int> runCommandLine(int argc, char** argv, const CommandLineHooks& hooks = {});

}  // namespace zv
