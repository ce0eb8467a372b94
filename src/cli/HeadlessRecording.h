#pragma once
// `zvuchar --record BOOK`: the window's record-to-file run without a window. A RunHost
// over a text held in memory, the speech component, the recording fields the options and
// the settings give, and progress on standard output.
#include "CommandLine.h"

namespace zv {

// Exit statuses of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitInterrupted = 130;

// Records the book as the options say; needs a QCoreApplication. SIGINT and SIGTERM end
// the recording with the current fragment unwritten and the project file pointing at it.
int recordBook(const CommandLineOptions& options);

// The voice list as the window has it: "index<TAB>name<TAB>language<TAB>engine" lines.
int listVoices();
// Each format's name, then its qualities: "index<TAB>name" lines.
int listFormats();
// The program's version and its engines'.
int printVersion();

}  // namespace zv
