// The options that need no display, run as the real program with no DISPLAY and no
// WAYLAND_DISPLAY: what they print, in which language, and their exit statuses.
#include "AudioFormats.h"
#include "CliRun.h"
#include "CommandLine.h"
#include "DictionaryFile.h"
#include "EngineFamilies.h"
#include "Version.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// The prefix is checked on standard output from its very first character, so the help must go
// there with nothing printed before it. The plain C locale counts as English, and -h has to give
// the same opening as --help.
TEST(CliOptions, HelpInTheLocalesLanguage) {
    struct Case {
        const char* option;
        const char* lang;
        const char* first;
    } cases[] = {{"--help", "LANG=ru_RU.UTF-8", "Использование: zvuchar"},
                 {"--help", "LANG=en_US.UTF-8", "Usage: zvuchar"},
                 {"--help", "LANG=C", "Usage: zvuchar"},
                 {"-h", "LANG=C", "Usage: zvuchar"}};
    for (const Case& c : cases) {
        // LC_ALL and LC_MESSAGES outrank LANG, so they are listed beside it; a value from the
        // tester's own shell would otherwise decide the language.
        const ProcessResult r = runCli(programPath(), {QString::fromUtf8(c.option)},
                                       {QString::fromUtf8(c.lang), QStringLiteral("LC_ALL"),
                                        QStringLiteral("LC_MESSAGES")});
        EXPECT_EQ(r.exitCode, 0) << c.lang << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.out).startsWith(QString::fromUtf8(c.first)))
            << c.lang << ": " << r.out.toStdString();
    }
}

TEST(CliOptions, VersionNamesTheProgramAndTheEngines) {
    const ProcessResult r = runCli(programPath(), {QStringLiteral("--version")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("zvuchar ") + QLatin1String(kVersion));
    // The pattern is tried on each line from its start and left open at its end, so "espeak-ng
    // 1.52.0" matches as well as "espeak-ng 1.52". Two such lines fail as surely as none.
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^espeak-ng \\d+\\.\\d+"))).size() == 1)
        << r.out.toStdString();
}

// The expected list comes from the engines themselves, asked in this process, so no voice name is
// fixed here and the test holds with whatever voices the machine has.
TEST(CliOptions, ListVoicesIsTheWindowsListInItsOrder) {
    CombinedEngine engine;
    engine.connect();
    const std::vector<VoiceDescription> voices = engine.voices();
    // Without this, two empty lists would agree and the test would pass having compared nothing.
    ASSERT_FALSE(voices.empty());

    const ProcessResult r = runCli(programPath(), {QStringLiteral("--list-voices")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // This must stop the test on a mismatch, since the loop uses the voices' indexes to reach into
    // the lines.
    ASSERT_EQ(lines.size(), qsizetype(voices.size())) << r.out.toStdString();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // Empty parts are kept here, unlike in the split into lines: a voice with an empty field
        // must still give four, or the later fields would shift to the left.
        const QStringList fields = lines.at(qsizetype(i)).split(u'\t');
        ASSERT_EQ(fields.size(), 4) << lines.at(qsizetype(i)).toStdString();
        EXPECT_EQ(fields[0], QString::number(i));
        EXPECT_EQ(fields[1], voices[i].name);
        EXPECT_EQ(fields[2], voices[i].language);
        EXPECT_EQ(fields[3], engine.engineNameOf(int(i)));
    }
}

// Status 2 is for a command line that cannot be accepted: an unknown long or short option, an
// option without its value, and one that does not go with the command. Standard output stays
// empty, so a script reading it never takes the error for a result.
TEST(CliOptions, BadArgumentsExitTwoNamingTheArgument) {
    struct Case {
        QStringList args;
        const char* named;
    } cases[] = {
        {{QStringLiteral("--no-such-option")}, "--no-such-option"},
        {{QStringLiteral("-x"), QStringLiteral("book.txt")}, "-x"},
        {{QStringLiteral("--record")}, "--record"},
        {{QStringLiteral("--list-voices"), QStringLiteral("--fragment=3")}, "--fragment"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = runCli(programPath(), c.args, {QStringLiteral("LANG=C")});
        EXPECT_EQ(r.exitCode, 2) << c.named;
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// Without a display the window cannot open: the program says so and how to record the
// book instead, in the locale's language, where Qt would abort.
TEST(CliOptions, TheWindowWithoutADisplaySaysHowToRecord) {
    struct Case {
        QStringList args;
        const char* lang;
        // Both texts must be in the message: the reason, then the command to type instead. A name
        // with a blank comes back in quotes so that the shell keeps it as one argument, and with
        // no book given a placeholder word takes its place.
        const char* says[2];
    } cases[] = {
        {{QStringLiteral("Книга.txt")}, "LANG=C", {"no display", "zvuchar --record Книга.txt"}},
        {{QStringLiteral("my book.txt")}, "LANG=C", {"no display", "zvuchar --record 'my book.txt'"}},
        {{}, "LANG=ru_RU.UTF-8", {"не найден дисплей", "zvuchar --record КНИГА"}},
    };
    for (const Case& c : cases) {
        const ProcessResult r = runCli(programPath(), c.args,
                                       {QString::fromUtf8(c.lang), QStringLiteral("LC_ALL"),
                                        QStringLiteral("LC_MESSAGES")});
        // The arguments themselves are good, so the status is 1 and not the 2 of a bad command
        // line.
        EXPECT_EQ(r.exitCode, 1) << c.says[1] << ": " << r.err.toStdString();
        for (const char* text : c.says)
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(text)))
                << text << " not in: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// Each format's name, then its qualities as "index<TAB>name", in the list's order, named
// in the locale's language.
TEST(CliOptions, ListFormatsGivesEveryFormatWithItsQualities) {
    for (const bool russian : {true, false}) {
        const ProcessResult r = runCli(
            programPath(), {QStringLiteral("--list-formats")},
            {russian ? QStringLiteral("LANG=ru_RU.UTF-8") : QStringLiteral("LANG=C"),
             QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The expected lines are built from the program's own tables, so a new format or quality
        // needs no change here. The index starts again from 0 under each format.
        QStringList expected;
        for (AudioFormat f : kAudioFormats) {
            expected << audioFormatName(f);
            const std::vector<QualityInfo>& list = qualitiesFor(f);
            for (std::size_t i = 0; i < list.size(); ++i)
                expected << QStringLiteral("%1\t%2").arg(i).arg(qualityLabel(list[i], russian));
        }
        EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), expected)
            << r.out.toStdString();
        // The expected lines use qualityLabel too, so they would agree with the output even if
        // both ignored the language. Looking for the Russian unit by itself catches that.
        EXPECT_EQ(QString::fromUtf8(r.out).contains(QStringLiteral("кбит/с")), russian);
    }
    // The tables hold the Russian names, so the Russian label of this quality is its name
    // unchanged, while the English one below is checked against a fixed text.
    EXPECT_EQ(qualityLabel(qualitiesFor(AudioFormat::Wav)[0], true), qualitiesFor(AudioFormat::Wav)[0].name);
    EXPECT_EQ(qualityLabel(qualitiesFor(AudioFormat::Ogg)[2], false), QStringLiteral("≈ 64 kbit/s, 22 kHz, mono"));
    // --quality's help sends the reader there.
    for (const bool russian : {true, false}) {
        const QString help = helpText(russian);
        // The two leading blanks find the option's own entry and not a mention of it within
        // another's text. The search for --fragment starts from there, so the slice between them
        // is the help of --quality alone, as long as --fragment comes later.
        const qsizetype quality = help.indexOf(QStringLiteral("  --quality"));
        const qsizetype next = help.indexOf(QStringLiteral("  --fragment"), quality);
        ASSERT_GT(quality, 0);
        EXPECT_TRUE(help.mid(quality, next - quality).contains(QStringLiteral("--list-formats")))
            << help.mid(quality, next - quality).toStdString();
    }
}

}  // namespace

namespace {

// The book as the engines are given it, with the dictionary the settings file names: the
// word it has stays for it to speak; a missing book is an error.
TEST(CliOptions, SpokenTextPrintsTheBookAsSpokenWithTheSettingsDictionary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dictionary = dir.filePath(QStringLiteral("exc_rus.txt"));
    SaveDictionary(dictionary, {{1, QStringLiteral("фсб"), QStringLiteral("фэ+эсбэ"),
                                 QStringLiteral("/i")}});
    // The copy gets a settings file of its own, so the dictionary used is the one just saved and
    // not one from the tester's settings.
    const QString program = programCopy(
        dir, QByteArray("[Path]\r\nElanDic_FileName=") + QFile::encodeName(dictionary) + "\r\n");
    ASSERT_FALSE(program.isEmpty());
    const QString book = dir.filePath(QStringLiteral("book.txt"));
    {
        // The block closes the file before the program starts; until then the text could still be
        // in the buffer and the book would be read as empty.
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("В 1812 году ФСБ и МВД.\n");
    }
    ProcessResult r = runCli(program, {QStringLiteral("--spoken-text"), book});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Three rules show in one line: 1812 before "году" becomes an ordinal in the right case, ФСБ
    // stays as written because the dictionary has it, and МВД, which it lacks, is spelled out by
    // letters.
    EXPECT_EQ(r.out.toStdString(), "В тысяча восемьсот двенадцатом году ФСБ и эм-вэ-дэ.\n");

    r = runCli(program, {QStringLiteral("--spoken-text"), dir.filePath(QStringLiteral("нет.txt"))});
    // A missing book gives status 1 here, while --record gives 2 for one.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("нет.txt"))) << r.err.toStdString();
}

}  // namespace
