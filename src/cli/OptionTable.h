#pragma once
// The command line's options as one table: each option's name, how its argument is taken
// and where it goes, and its line in the help. The parser and the help are both made
// from it, so an option is added in one place.
#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace zv::cli {

using O = CommandLineOptions;
using A = O::Action;
// A number option's upper bound when it has none.
constexpr int kAny = std::numeric_limits<int>::max();

// An option's words in the two languages.
struct Words {
    const char* russian = nullptr;
    const char* english = nullptr;
    QString in(bool inRussian) const { return QString::fromUtf8(inRussian ? russian : english); }
};

// The option as written: its name and, after "=", the value given with it.
struct Arg {
    QString name;
    std::optional<QString> inline_;
};

// The parse of all the arguments, which each option's parsing adds to.
struct Parser {
    explicit Parser(const QStringList& arguments) : args(arguments) {}

    const QStringList& args;
    qsizetype i = 0;  // the argument being parsed
    ParsedCommandLine out;
    bool recordingOption = false;
    QString firstRecordingOption;
    QStringList positional;  // the arguments that are no option, with Qt's own options

    // The option's value: after "=", or the next argument. None: the error is set.
    std::optional<QString> value(const Arg& a);
    // The option's value as a whole number from min to max. None: the error is set.
    std::optional<int> number(const Arg& a, int min, int max);
    // An option that takes no value: the error when it was given one.
    void noValue(const Arg& a);
    void setAction(A action, const QString& name);

    void run();
    void parseOption(const QString& arg);
    void check();
};

struct Option {
    const char* name = nullptr;       // "--out"
    const char* shortName = nullptr;  // "-h": the same option, never with a value
    bool recording = false;           // valid only with --record; listed under its options
    Words value;                      // what the help shows after the name (" DIR", "=json")
    Words help;                       // what it does; each further line after "\n"
    std::function<void(Parser&, const Arg&)> parse;
    std::function<QString(const QString&)> fill;  // puts the help's values in, or none
};

// Every option, in the help's order: the actions, then the options of a recording.
const std::vector<Option>& commandLineOptions();

}  // namespace zv::cli
