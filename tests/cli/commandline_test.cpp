// The command line's parser: which action the arguments ask for, the recording options
// it fills in, and the bad arguments it refuses with a message naming the argument.
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace zv;
using A = CommandLineOptions::Action;

namespace {

// Turns a table row into an argument list. Runs of spaces are dropped, so an empty row gives an
// empty list, which is the program started without arguments. There is no quoting: a value with a
// space in it can't be written in these tables. The text is read as UTF-8 because some values are
// Cyrillic.
QStringList split(const char* line) {
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

TEST(CommandLine, ActionsAndWindowArguments) {
    struct Case {
        const char* args;
        A action;
    } cases[] = {
        {"", A::Window},
        {"book.txt", A::Window},
        {"-platform offscreen book.txt", A::Window},  // Qt's own options stay the window's
        {"-style=fusion -reverse --display :1 book.txt", A::Window},
        {"--help", A::Help},
        {"-h", A::Help},
        {"--list-formats", A::ListFormats},
        {"--version", A::Version},
        {"--list-voices", A::ListVoices},
        {"--record book.txt", A::Record},
        {"--record=book.txt", A::Record},
        {"--spoken-text book.txt", A::SpokenText},
    };
    // A failed row does not end the loop, and the arguments printed with it show which row it was.
    for (const Case& c : cases) {
        const ParsedCommandLine p = parseCommandLine(split(c.args));
        EXPECT_TRUE(p.error.isEmpty()) << c.args << ": " << p.error.toStdString();
        EXPECT_EQ(p.options.action, c.action) << c.args;
    }
    // The window gets its arguments back as a whole list, in the order given: with a Qt option in
    // front, both the option with its value and the book stay in it.
    EXPECT_EQ(parseCommandLine(split("book.txt")).options.windowArguments, split("book.txt"));
    // A Qt option's value is its own, not the book, however it looks.
    EXPECT_EQ(parseCommandLine(split("-qwindowtitle -x book.txt")).options.windowArguments,
              split("-qwindowtitle -x book.txt"));
}

// One line mixes "--name value" with "--name=value", so both forms are parsed side by side.
// "--rate -10" also shows that a value may begin with a dash and is still taken as the value, not
// as an unknown option such as "-x".
TEST(CommandLine, RecordingOptionsInBothSpellings) {
    const ParsedCommandLine p = parseCommandLine(
        split("--record b.txt --out=/tmp/o --voice 3 --format mp3 --quality=2 --fragment 500 "
              "--start 7 --book Имя --rate -10 --pitch=10 --volume 0 --jobs 1 --by-chapters "
              "--subtitles --power-off --progress=json --loudness off"));
    // Stops here on a refused line; the field checks below would only repeat that one failure.
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const CommandLineOptions& o = p.options;
    EXPECT_EQ(o.book, QStringLiteral("b.txt"));
    EXPECT_EQ(o.outDir, QStringLiteral("/tmp/o"));
    EXPECT_EQ(o.voice, QStringLiteral("3"));
    EXPECT_EQ(o.format, QStringLiteral("mp3"));
    EXPECT_EQ(o.quality, 2);
    EXPECT_EQ(o.fragment, 500);
    EXPECT_EQ(o.start, 7);
    // --book sets a name separate from the file given to --record, which stays in the book field
    // above.
    EXPECT_EQ(o.bookName, QStringLiteral("Имя"));
    EXPECT_EQ(o.rate, -10);
    EXPECT_EQ(o.pitch, 10);
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(o.jobs, 1);
    EXPECT_TRUE(o.byChapters);
    EXPECT_TRUE(o.subtitles);
    EXPECT_TRUE(o.powerOff);
    // The line above can't hold --single as well, since it gives --fragment and the two are
    // refused together.
    EXPECT_FALSE(o.single);
    EXPECT_EQ(o.progress, CommandLineOptions::Progress::Json);
    EXPECT_EQ(o.loudness, false);
    EXPECT_EQ(parseCommandLine(split("--record b.txt --loudness=on")).options.loudness, true);
    // What is not given stays unset, for the settings file to fill in.
    const CommandLineOptions bare = parseCommandLine(split("--record b.txt")).options;
    // QString has no conversion to bool, so for the text options the truth tested here is whether
    // a value is held at all. An empty text filled in by the parser would count as given and fail
    // this check.
    EXPECT_FALSE(bare.voice || bare.format || bare.quality || bare.fragment || bare.start ||
                 bare.rate || bare.pitch || bare.volume || bare.outDir || bare.jobs || bare.loudness ||
                 bare.subtitles);
    EXPECT_FALSE(bare.dialogue || bare.speechVoice || bare.authorPitch || bare.speechPitch ||
                 bare.remarkPitch || bare.dialoguePause || bare.paragraphPause ||
                 bare.chapterPauseBefore || bare.chapterPauseAfter);
}

// Several values sit on the last step allowed, with the first refused one in the bad-argument
// table: a dialogue pause of 5000 passes and 5001 does not, a paragraph pause of 0 passes and -1
// does not. A change of a limit has to be made in both tests.
TEST(CommandLine, DialogueAndPauseOptions) {
    const ParsedCommandLine p = parseCommandLine(
        split("--record b.txt --dialogue --speech-voice=Анна --author-pitch -10 "
              "--speech-pitch=+4 --remark-pitch 10 --dialogue-pause 5000 --paragraph-pause 0 "
              "--chapter-pause-before=2000 --chapter-pause-after 10000"));
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const CommandLineOptions& o = p.options;
    EXPECT_TRUE(o.dialogue);
    EXPECT_EQ(o.speechVoice, QStringLiteral("Анна"));
    EXPECT_EQ(o.authorPitch, -10);
    // Given as "+4": a leading plus is accepted and the number is the same as without it.
    EXPECT_EQ(o.speechPitch, 4);
    EXPECT_EQ(o.remarkPitch, 10);
    EXPECT_EQ(o.dialoguePause, 5000);
    EXPECT_EQ(o.paragraphPause, 0);
    EXPECT_EQ(o.chapterPauseBefore, 2000);
    EXPECT_EQ(o.chapterPauseAfter, 10000);
}

// Only the argument's name is looked for in the message, so its wording can change freely. Where
// two arguments clash, the table fixes which one is named: "--version --list-voices" must name the
// second action, and "--single --fragment 100" the fragment.
TEST(CommandLine, BadArgumentsNameTheArgument) {
    struct Case {
        const char* args;
        const char* named;  // what the message must contain
    } cases[] = {
        {"--frobnicate", "--frobnicate"},
        {"-x book.txt", "-x"},  // one dash: no book, an option this program does not know
        {"book.txt -platformx", "-platformx"},
        {"-reverse=1", "-reverse"},
        {"--record", "--record"},
        {"--record b.txt --fragment 0", "--fragment"},
        {"--record b.txt --fragment -5", "--fragment"},
        {"--record b.txt --fragment ten", "--fragment"},
        {"--record b.txt --quality -1", "--quality"},
        {"--record b.txt --rate 11", "--rate"},
        {"--record b.txt --pitch -11", "--pitch"},
        {"--record b.txt --volume 101", "--volume"},
        {"--record b.txt --jobs 0", "--jobs"},
        {"--record b.txt --start -1", "--start"},
        {"--record b.txt --progress=xml", "--progress"},
        {"--record b.txt --loudness", "--loudness"},
        {"--record b.txt --loudness=yes", "--loudness"},
        {"--loudness on book.txt", "--loudness"},
        {"--record b.txt --single --fragment 100", "--fragment"},
        {"--record b.txt --voice", "--voice"},
        {"--record b.txt --author-pitch 11", "--author-pitch"},
        {"--record b.txt --speech-pitch -11", "--speech-pitch"},
        {"--record b.txt --remark-pitch x", "--remark-pitch"},
        {"--record b.txt --dialogue-pause 5001", "--dialogue-pause"},
        {"--record b.txt --paragraph-pause -1", "--paragraph-pause"},
        {"--record b.txt --chapter-pause-before 10001", "--chapter-pause-before"},
        {"--record b.txt --chapter-pause-after", "--chapter-pause-after"},
        {"--record b.txt --dialogue=1", "--dialogue"},
        {"--record b.txt --speech-voice", "--speech-voice"},
        {"--dialogue book.txt", "--dialogue"},
        {"--record b.txt extra.txt", "extra.txt"},
        {"--voice 3 book.txt", "--voice"},  // a recording option without --record
        {"--version --list-voices", "--list-voices"},
        {"--help=yes", "--help"},
    };
    // A row the parser wrongly accepts fails too, because an empty error contains no name.
    for (const Case& c : cases) {
        const ParsedCommandLine p = parseCommandLine(split(c.args));
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.named)))
            << c.args << " gave: " << p.error.toStdString();
    }
}

// One row: the values put into LC_ALL, LC_MESSAGES and LANG, and whether the help should then be
// in Russian.
struct Locale {
    const char* all;
    const char* messages;
    const char* lang;
    bool russian;
};

// The first variable that isn't empty decides, and the ones after it are not consulted: "C" in
// LC_ALL gives English although LANG is ru_RU.UTF-8. The language part counts, not the country, so
// ru_UA.UTF-8 is Russian. With all three empty the answer is English.
TEST(CommandLine, HelpLanguageFollowsTheLocaleVariablesInTheirOrder) {
    const Locale cases[] = {
        {"", "", "ru_RU.UTF-8", true},
        {"", "", "en_US.UTF-8", false},
        {"", "", "", false},
        {"C", "", "ru_RU.UTF-8", false},  // LC_ALL comes first
        {"", "ru_RU.UTF-8", "en_GB.UTF-8", true},
        {"ru_UA.UTF-8", "en_GB.UTF-8", "", true},
    };
    // The environment belongs to the whole process, so the values are taken before the loop
    // overwrites them and put back for the tests that run later.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    for (const Locale& c : cases) {
        qputenv("LC_ALL", c.all);
        qputenv("LC_MESSAGES", c.messages);
        qputenv("LANG", c.lang);
        // Must stay an EXPECT: an ASSERT would return from the test at a failed row and skip the
        // restoring below.
        EXPECT_EQ(russianLocale(), c.russian) << c.all << "|" << c.messages << "|" << c.lang;
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
    // The language is passed in, so these checks don't depend on the locale just restored.
    EXPECT_TRUE(helpText(true).contains(QStringLiteral("Использование")));
    EXPECT_TRUE(helpText(false).contains(QStringLiteral("Usage")));
    // Every option is in both.
    for (const char* option :
         {"--record", "--out", "--voice", "--format", "--quality", "--fragment", "--single",
          "--start", "--book", "--rate", "--pitch", "--volume", "--jobs", "--by-chapters",
          "--subtitles", "--progress", "--power-off", "--loudness", "--spoken-text", "--list-voices", "--list-formats",
          "--version", "-h", "--dialogue", "--speech-voice", "--author-pitch", "--speech-pitch",
          "--remark-pitch", "--dialogue-pause", "--paragraph-pause", "--chapter-pause-before",
          "--chapter-pause-after"})
        for (bool russian : {true, false})
            EXPECT_TRUE(helpText(russian).contains(QLatin1String(option))) << option << russian;
}

}  // namespace
