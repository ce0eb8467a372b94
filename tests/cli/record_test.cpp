// `zvuchar --record` as the real program without a display: a recording in fragments cut
// by SIGINT and run again ends with every fragment once, byte for byte as an uncut one,
// and nothing left over; progress lines are JSON rising to 100; the settings file gives
// the defaults and stays as it was; bad input writes nothing.
#include "CliRun.h"
#include "Cp1251.h"
#include "EngineFamilies.h"
#include "FileBytes.h"
#include "Prose.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// The espeak-ng Russian voice: present on every machine the tests run on, whatever else is.
int espeakRussianVoice() {
    // The index of a voice depends on which engines the machine has, so it is looked up at run
    // time. It is the position in the combined list, the number that Voice= in the settings test
    // takes.
    CombinedEngine engine;
    engine.connect();
    const std::vector<VoiceDescription> voices = engine.voices();
    // The name and the engine must both match, so a voice called the same in another engine is
    // passed over. The first match wins.
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].name == QStringLiteral("Русский") &&
            engine.engineNameOf(int(i)).startsWith(QLatin1String("espeak-ng")))
            return int(i);
    // No such voice: the caller asserts that the index is not negative before it writes it into
    // the settings.
    return -1;
}

// Every progress line is a JSON object with the fields; the percentage never falls and
// ends at 100. Gives the number of lines.
int checkProgressLines(const QByteArray& out) {
    // Output that ends in a newline splits into one more, empty element; the loop skips empty
    // elements, so they are neither parsed nor counted.
    const QList<QByteArray> lines = out.split('\n');
    // Below any real percentage, so a first line at 0 passes. It also makes output without a
    // single line fail the check for 100 at the end.
    double last = -1;
    int count = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject o = doc.object();
        // The check is for the key and not for a value, because "remaining" may be null, and
        // contains() is true for a null value as well.
        for (const char* field : {"percent", "fragment", "fragments", "cps", "elapsed", "remaining"})
            EXPECT_TRUE(o.contains(QLatin1String(field))) << field << " in " << line.toStdString();
        const double percent = o.value(QLatin1String("percent")).toDouble(-1);
        EXPECT_GE(percent, last) << line.toStdString();
        EXPECT_LE(o.value(QLatin1String("fragment")).toInt(), o.value(QLatin1String("fragments")).toInt());
        last = percent;
        ++count;
    }
    // The checks here are EXPECT and not ASSERT: a fatal googletest assertion returns without a
    // value, which does not compile in a function that returns int.
    EXPECT_EQ(last, 100.0);
    return count;
}

// The parameter chooses how the cut recording is run again: true by its project file, false by
// repeating the first command.
class CliRecord : public ::testing::TestWithParam<bool> {};

TEST_P(CliRecord, CutBySigintAndRunAgainEndsWithEveryFragmentOnceAndNothingLeftOver) {
    const bool againByProject = GetParam();
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());

    // The same book recorded without a break, for comparison.
    const QString whole = bookIn(dir.filePath(QStringLiteral("whole")));
    const ProcessResult reference = runCli(program, recordArgs(whole));
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
    EXPECT_GT(checkProgressLines(reference.out), 3);
    const QStringList expected = filesIn(dir.filePath(QStringLiteral("whole")));
    // Enough fragments that a run stopped around its third still has some to record. With only
    // three or four, the signal could arrive after the last one was done.
    ASSERT_GT(expected.filter(QStringLiteral(".WAV")).size(), 5) << expected.join(u' ').toStdString();

    const QString cutDir = dir.filePath(QStringLiteral("cut"));
    const QString book = bookIn(cutDir);
    // The progress file lies outside the folder of the cut recording, so it does not show up when
    // that folder's files are compared with the uncut recording's.
    const QString progress = dir.filePath(QStringLiteral("progress.json"));
    ChildProcess first;
    ASSERT_TRUE(first.start(program, recordArgs(book), progress, kNoDisplay));
    // Cut once the third fragment is under way.
    QElapsedTimer t;
    t.start();
    bool third = false;
    // The file is read afresh every 2 ms while the program writes to it, for a minute at most. The
    // closing quote in the pattern keeps "fragments" from matching, and the comma keeps out 30 or
    // 31. The pattern relies on compact JSON, without a space after the colon.
    while (!third && t.elapsed() < 60000) {
        QFile f(progress);
        if (f.open(QIODevice::ReadOnly)) third = f.readAll().contains("\"fragment\":3,");
        if (!third) QThread::msleep(2);
    }
    ASSERT_TRUE(third) << "the recording never reached its third fragment";
    first.signal(SIGINT);
    ProcessResult cut;
    ASSERT_TRUE(first.waitFor(30000, cut));
    // 130 is 128 + 2, the shell's convention for a program ended by SIGINT, which is signal 2.
    ASSERT_EQ(cut.exitCode, 130) << cut.err.toStdString();

    // What the cut left: whole fragments only, each as the uncut recording made it, and
    // the project pointing at the first fragment that is missing.
    const QStringList left = filesIn(cutDir);
    const QStringList leftFragments = left.filter(QStringLiteral(".WAV"));
    const QStringList allFragments = expected.filter(QStringLiteral(".WAV"));
    // A recording that had already finished would leave nothing to resume. This also keeps the
    // index into allFragments below within the list, as there is at least one fragment that was
    // not recorded.
    ASSERT_LT(leftFragments.size(), allFragments.size()) << "the cut came after the end";
    for (const QString& name : left) EXPECT_TRUE(expected.contains(name)) << name.toStdString();
    // The fragments left must be the first ones, without a gap: if two are left, they are the
    // first two of the uncut recording. That is why the count of those left is also the index of
    // the first missing one.
    for (qsizetype i = 0; i < leftFragments.size(); ++i)
        EXPECT_EQ(leftFragments[i], allFragments[i]);
    const QString project = cutDir + QStringLiteral("/Книга.zvc");
    ASSERT_TRUE(QFile::exists(project));
    const QList<QByteArray> lines = QByteArray::fromStdString(readBytes(project)).split('\n');
    // The second line of the project holds the position to resume from, so there must be at least
    // two lines before it is read.
    ASSERT_GE(lines.size(), 2);
    const QString missing = allFragments[leftFragments.size()];
    // A fragment's name begins with its start position. Going through toInt drops any leading
    // zeros, so a name beginning "0401-" would be compared as "401" with the number in the
    // project.
    EXPECT_EQ(QString::number(missing.section(u'-', 0, 0).toInt()),
              QString::fromLatin1(lines[1].trimmed()))
        << "the project does not point at " << missing.toStdString();

    // Again: by the same command, or by the project file.
    QStringList again = recordArgs(book);
    // Element 1 is the path that follows --record. Only that changes, so both ways of resuming run
    // with the same options.
    if (againByProject) again[1] = project;
    const ProcessResult resumed = runCli(program, again);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    // A resumed run may begin at any percentage; what is checked is that the figure does not fall
    // and ends at 100. The number of lines depends on where the cut came, so it is not used.
    checkProgressLines(resumed.out);
    EXPECT_EQ(filesIn(cutDir), expected);
    for (const QString& name : allFragments) {
        const std::string made = readBytes(cutDir + u'/' + name);
        const std::string uncut = readBytes(dir.filePath(QStringLiteral("whole/")) + name);
        // Comparing inside EXPECT_TRUE makes a failure print the two sizes, where EXPECT_EQ would
        // print the audio itself.
        EXPECT_TRUE(made == uncut) << name.toStdString() << ": " << made.size() << " bytes, uncut "
                                   << uncut.size();
    }
}

INSTANTIATE_TEST_SUITE_P(AgainBy, CliRecord, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Project" : "SameCommand"; });

TEST(CliRecordSettings, DefaultsComeFromTheSettingsFileWhichStaysAsItWas) {
    const int voice = espeakRussianVoice();
    ASSERT_GE(voice, 0);
    const QByteArray ini = QStringLiteral(
                               "[TTS]\r\nVoice=%1\r\nFormat=5\r\nKachectvo=0\r\n[File]\r\n"
                               "FileCut=1\r\nStep=1500\r\n")
                               .arg(voice)
                               .toLatin1();
    QTemporaryDir dir;
    const QString program = programCopy(dir, ini);
    ASSERT_FALSE(program.isEmpty());
    const QString book = bookIn(dir.filePath(QStringLiteral("b")));
    // No option is given besides the book, so the voice, the format and the fragment length can
    // come only from the settings file.
    const ProcessResult r = runCli(program, {QStringLiteral("--record"), book});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // AU (format 5), fragments of about 1500 characters.
    const QStringList au = filesIn(dir.filePath(QStringLiteral("b"))).filter(QStringLiteral(".AU"));
    ASSERT_GT(au.size(), 2);
    // From a name such as "1-1523 Книга.AU" the first section gives "1-1523" and the second
    // "1523", the position where the fragment ends.
    const int firstEnd = au.first().section(u' ', 0, 0).section(u'-', 1, 1).toInt();
    // A fragment does not end before the step, but may run past it: with a step of 1500, ends from
    // 1500 to 1899 pass.
    EXPECT_GE(firstEnd, 1500);
    EXPECT_LT(firstEnd, 1500 + 400);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("bin/zvuchar.INI"))), ini.toStdString());
    // The program's folder must hold these two files and no others, so a log, a lock or a second
    // settings file left there by the run would fail the test.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("bin"))),
              (QStringList{QStringLiteral("zvuchar"), QStringLiteral("zvuchar.INI")}));
}

// The stored voice by its name when the installed voices change (RHVoice removed, say): the
// name wins when that voice is there, and when the list is not the one the settings were
// saved with, the voice the recording takes is named on standard error before it starts.
TEST(CliRecordSettings, TheStoredVoiceByNameAndTheVoiceToldWhenTheVoicesChanged) {
    // Without RHVoice the voices are espeak-ng's: 0 "Русский", 2 "Русский женский".
    const QStringList noRhvoice{QStringLiteral("ZV_RHVOICE_LIBRARY=/nonexistent/libRHVoice.so.5"),
                                QStringLiteral("LANG=C")};
    QTemporaryDir dir;
    // Numbers the folders b1, b2 and so on. Each recording needs a folder of its own, or it would
    // find the project of the one before and treat the book as already recorded.
    int folders = 0;
    // The recording's audio and standard error.
    auto record = [&](const QByteArray& ini, const QStringList& extra) {
        const QString program = programCopy(dir, ini);
        const QString folder = dir.filePath(QStringLiteral("b%1").arg(++folders));
        QDir().mkpath(folder);
        writeBytes(folder + QStringLiteral("/k.txt"), cp1251("Над рекой стоял туман.\r\n"));
        const ProcessResult r = runCli(
            program,
            QStringList{QStringLiteral("--record"), folder + QStringLiteral("/k.txt"),
                        QStringLiteral("--format"), QStringLiteral("WAV"), QStringLiteral("--quality"),
                        QStringLiteral("0"), QStringLiteral("--single"), QStringLiteral("--jobs"),
                        QStringLiteral("1")} + extra,
            noRhvoice);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return std::pair{readBytes(folder + QStringLiteral("/k.WAV")), QString::fromUtf8(r.err)};
    };
    // The two references name their voice on the command line and have no settings, so they do not
    // depend on the rule under test. The cases below tell by these bytes which voice was taken.
    const std::string russian = record({}, {QStringLiteral("--voice"), QStringLiteral("Русский")}).first;
    const std::string female =
        record({}, {QStringLiteral("--voice"), QStringLiteral("Русский женский")}).first;
    ASSERT_FALSE(russian.empty());
    // If both voices gave the same audio, the comparisons below could not tell a right choice from
    // a wrong one.
    ASSERT_NE(russian, female);

    // In the first case index 7 is stale, and the name leads to voice 2. In the second the stored
    // name is gone and the given index 0 decides. In the third the index and the name agree, and
    // in the fourth there is no name to compare, so neither of these prints a notice.
    const struct {
        const char* what;
        const char* ini;
        QStringList extra;
        const std::string& audio;
        const char* told;  // what standard error says of the voice; nullptr: nothing
    } cases[] = {
        {"the stored voice moved", "[TTS]\r\nVoice=7\r\nVoiceName=Русский женский\r\n", {}, female,
         "(voice 7 was “Русский женский”); recording with voice 2 “Русский женский”"},
        {"the stored voice removed, an index given", "[TTS]\r\nVoice=0\r\nVoiceName=Александр\r\n",
         {QStringLiteral("--voice"), QStringLiteral("0")}, russian,
         "(voice 0 was “Александр”); recording with voice 0 “Русский”"},
        {"the list the settings were saved with", "[TTS]\r\nVoice=2\r\nVoiceName=Русский женский\r\n",
         {}, female, nullptr},
        {"settings without a name", "[TTS]\r\nVoice=2\r\n", {}, female, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [audio, err] = record(QByteArray::fromStdString(cp1251(c.ini)), c.extra);
        EXPECT_TRUE(audio == c.audio) << "recorded with another voice";
        // Where no notice is due, its absence is checked by the words "saved with". That literal
        // has to follow the program's wording if the message is ever changed.
        if (c.told)
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.told))) << err.toStdString();
        else
            EXPECT_FALSE(err.contains(QStringLiteral("saved with"))) << err.toStdString();
    }
}

TEST(CliRecordInput, BadInputExitsTwoNamingTheArgumentAndWritesNothing) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString book = bookIn(dir.filePath(QStringLiteral("b")));
    const QStringList before = filesIn(dir.filePath(QStringLiteral("b")));
    // The text looked for on standard error is the bad value where that is a file, a voice or a
    // format, and the option's name where a number is out of range or the option is unknown.
    struct Case {
        QStringList args;
        const char* named;
    } cases[] = {
        {{QStringLiteral("--record"), dir.filePath(QStringLiteral("b/нет.txt"))}, "нет.txt"},
        {{QStringLiteral("--record"), book, QStringLiteral("--voice"), QStringLiteral("Никто")}, "Никто"},
        {{QStringLiteral("--record"), book, QStringLiteral("--voice"), QStringLiteral("9999")}, "9999"},
        {{QStringLiteral("--record"), book, QStringLiteral("--format"), QStringLiteral("FLAC")}, "FLAC"},
        {{QStringLiteral("--record"), book, QStringLiteral("--format"), QStringLiteral("WAV"),
          QStringLiteral("--quality"), QStringLiteral("99")}, "--quality"},
        {{QStringLiteral("--record"), book, QStringLiteral("--fragment"), QStringLiteral("0")}, "--fragment"},
        {{QStringLiteral("--record"), book, QStringLiteral("--bogus")}, "--bogus"},
    };
    for (const Case& c : cases) {
        // LANG=C fixes the language of the messages, whatever the locale of the machine that runs
        // the tests.
        const ProcessResult r = runCli(program, c.args, {QStringLiteral("LANG=C")});
        EXPECT_EQ(r.exitCode, 2) << c.named << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.named)))
            << r.err.toStdString();
        EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("b"))), before) << c.named;
    }
}

TEST(CliRecordInput, AnOutputFolderThatCannotBeWrittenExitsOneLeavingNothing) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString book = bookIn(dir.filePath(QStringLiteral("b")));
    const QStringList before = filesIn(dir.filePath(QStringLiteral("b")));
    // Under a regular file, and in a file system nobody writes (the tests may run as root,
    // for whom a folder's permissions are no bar).
    for (const QString& out : {book + QStringLiteral("/out"), QStringLiteral("/proc/zvuchar-out")}) {
        const ProcessResult r =
            runCli(program, {QStringLiteral("--record"), book, QStringLiteral("--out"), out,
                             QStringLiteral("--voice"), QStringLiteral("Русский")});
        // Exit code 1, unlike the 2 for bad arguments above: the command is well formed, but its
        // output folder cannot be made.
        EXPECT_EQ(r.exitCode, 1) << out.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(out)) << r.err.toStdString();
        EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("b"))), before);
    }
}

TEST(CliRecordInput, OutPutsTheFilesIntoItsFolder) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString book = bookIn(dir.filePath(QStringLiteral("b")));
    // Neither "audio" nor the folder inside it exists yet, so the run has to create both levels.
    const QString out = dir.filePath(QStringLiteral("audio/Книга"));
    QStringList args = recordArgs(book);
    args << QStringLiteral("--out") << out << QStringLiteral("--book") << QStringLiteral("Том 1");
    const ProcessResult r = runCli(program, args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList files = filesIn(out);
    // The anchored pattern wants the whole name: start, end, a space and the title given by
    // --book, as in "1-400 Том 1.WAV". A file named after the text, "Книга", would not count.
    EXPECT_GT(files.filter(QRegularExpression(QStringLiteral("^\\d+-\\d+ Том 1\\.WAV$"))).size(), 5)
        << files.join(u' ').toStdString();
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("b"))).filter(QStringLiteral(".WAV")).isEmpty());
}

// Word-timed subtitles beside every fragment, from --subtitles or the settings' [File]
// Subtitles, as the window writes them; neither, none.
TEST(CliRecordInput, SubtitlesBesideEveryFragmentWhenAsked) {
    struct Case {
        const char* what;
        bool option;
        const char* settings;
        bool subtitles;
    };
    const Case cases[] = {
        {"--subtitles", true, "", true},
        {"[File] Subtitles=1", false, "[File]\r\nSubtitles=1\r\n", true},
        {"neither", false, "[File]\r\nSubtitles=0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so subtitles written in one cannot be found in the next.
        QTemporaryDir dir;
        const QString program = programCopy(dir, QByteArray(c.settings));
        const QString book = bookIn(dir.filePath(QStringLiteral("b")), 12);
        QStringList args = recordArgs(book);
        if (c.option) args << QStringLiteral("--subtitles");
        const ProcessResult r = runCli(program, args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList files = filesIn(dir.filePath(QStringLiteral("b")));
        const QStringList audio = files.filter(QStringLiteral(".WAV"));
        // With a single fragment the test could not show that subtitles are written beside the
        // later ones too.
        ASSERT_GE(audio.size(), 2) << files.join(u' ').toStdString();
        for (const QString& a : audio) {
            // Drops the four characters of ".WAV", so "1-400 Книга.WAV" gives the stem "1-400
            // Книга" that the subtitle files share.
            const QString stem = a.chopped(4);
            // Comparing with the expected flag checks both ways: the file must be there when
            // subtitles are asked for, and must be missing when they are not.
            EXPECT_EQ(files.contains(stem + QStringLiteral(".vtt")), c.subtitles) << a.toStdString();
            EXPECT_EQ(files.contains(stem + QStringLiteral(".lrc")), c.subtitles) << a.toStdString();
            if (c.subtitles) {
                // rfind with position 0 tries only the start of the file, so it gives 0 when the
                // header comes first and npos otherwise.
                EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("b/") + stem + QStringLiteral(".vtt")))
                              .rfind("WEBVTT\n\n", 0),
                          0u);
            }
        }
    }
}

}  // namespace
