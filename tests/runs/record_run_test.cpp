// The record-to-file run without a window: fragments and their names, the single file,
// the project file after every fragment, Stop, the refused inputs, a full disk, the
// temporary files a killed recording left, and the power-off countdown at the end.
#include "Cp1251.h"
#include "Error.h"
#include "FileBytes.h"
#include "Needs.h"
#include "RunRig.h"
#include "Tmpfs.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::readBytes;
using zv::test::RunRig;

namespace {

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

double seconds(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("soxi"), {QStringLiteral("-D"), path});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toDouble() : -1;
}

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// a1 b2 CR3 LF4 c5 d6 CR7 LF8 e9 f10 CR11 LF12 g13 h14: 14 characters, labels 2 wide.
const std::string kLines = "ab\r\ncd\r\nef\r\ngh";

struct FragmentCase {
    const char* name;
    std::string text;
    const char* start;
    const char* step;
    QStringList labels;               // of the files written, in order
    std::vector<std::string> chunks;  // as handed to the component
    QString nextStart;                // Edit_Start afterwards, and the project's line 2
};

void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }

class Fragments : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(Fragments, FilesChunksAndProject) {
    const FragmentCase& c = GetParam();
    QTemporaryDir dir;
    RunRig rig;
    rig.setText(c.text);
    rig.source = dir.filePath(QStringLiteral("Книга.txt"));
    rig.start = QString::fromLatin1(c.start);
    rig.step = QString::fromLatin1(c.step);
    rig.run->recordToFile();

    QStringList expectFiles;
    for (const QString& l : c.labels) expectFiles << l + QStringLiteral(" book.WAV");
    const QString project = dir.filePath(QStringLiteral("Книга.zvc"));
    if (!c.labels.isEmpty())
        expectFiles << QStringLiteral("Книга.zvc") << QStringLiteral("Книга.zvc.state")
                    << QStringLiteral("book.m3u8");
    expectFiles.sort();
    EXPECT_EQ(filesIn(dir.path()), expectFiles);
    EXPECT_EQ(rig.spokenChunks, c.chunks);
    // Before each fragment the texts of those after it are announced (of these short
    // books, all of them), so that they may be begun while this one ends; the last
    // fragment announces none.
    std::vector<std::vector<std::string>> upcoming;
    for (size_t i = 1; i <= c.chunks.size(); ++i)
        upcoming.emplace_back(c.chunks.begin() + std::ptrdiff_t(i), c.chunks.end());
    EXPECT_EQ(rig.upcomingChunks, upcoming);
    EXPECT_EQ(rig.logOf({"info:"}), QStringList{QStringLiteral("info:Запись завершена")});
    EXPECT_TRUE(rig.chunk.empty());
    EXPECT_TRUE(rig.st().StopRequested);
    EXPECT_FALSE(rig.st().IsRecording);
    if (c.labels.isEmpty()) {
        EXPECT_EQ(rig.start, QString::fromLatin1(c.start));  // nothing moved
        EXPECT_TRUE(rig.project.isEmpty());
        return;
    }
    EXPECT_EQ(rig.start, c.nextStart);
    EXPECT_EQ(rig.label, c.labels.back());
    EXPECT_EQ(rig.project, project);
    EXPECT_EQ(readBytes(project),
              toCp1251(rig.source) + "\r\n" + c.nextStart.toStdString() + "\r\nbook\r\n");
    // After every fragment: the component stopped, the voice given again, the start moved
    // on (and the project written); then the closing stop and the message.
    QStringList expectLog;
    for (const QString& l : c.labels)
        expectLog << QStringLiteral("file:") + dir.filePath(l + QStringLiteral(" book.WAV"))
                  << "stop"
                  << "voice" << QStringLiteral("start:%1").arg(l.section(u'-', 1).toInt() + 1);
    expectLog << "stop" << QStringLiteral("info:Запись завершена");
    EXPECT_EQ(rig.logOf({"file:", "stop", "voice", "start:", "info:"}), expectLog);
}

INSTANTIATE_TEST_SUITE_P(
    Record, Fragments,
    ::testing::Values(
        // From "0": the first fragment runs through the LF after its CR, its label has w
        // zeros, the second begins at that LF; the last has no line end.
        FragmentCase{"FromZero",
                     kLines,
                     "0",
                     "2",
                     {"00-03", "04-07", "08-11", "12-14"},
                     {"ab\r\n", "\ncd\r", "\nef\r", "\ngh"},
                     "15"},
        // Each fragment is at least a step long and ends at a CR.
        FragmentCase{"LongerStep",
                     kLines,
                     "0",
                     "5",
                     {"00-07", "08-14"},
                     {"ab\r\ncd\r\n", "\nef\r\ngh"},
                     "15"},
        // Resuming where a project left off continues the sequence of labels.
        FragmentCase{"Resume", kLines, "8", "2", {"08-11", "12-14"}, {"\nef\r", "\ngh"}, "15"},
        // A text ending with a line end: the last fragment ends at its CR; the final LF is
        // where a further recording would begin.
        FragmentCase{
            "EndsWithLineEnd", "ab\r\ncd\r\n", "0", "1", {"0-3", "4-7"}, {"ab\r\n", "\ncd\r"}, "8"},
        // At or past the end: nothing recorded, no project file, still the message.
        FragmentCase{"StartAtEnd", kLines, "14", "2", {}, {}, {}},
        FragmentCase{"StartPastEnd", kLines, "99", "2", {}, {}, {}}),
    [](const ::testing::TestParamInfo<FragmentCase>& info) {
        return std::string(info.param.name);
    });

// A text with nothing to speak, in fragments or in one file, is refused before anything
// is written: no empty file, no project, no "Запись завершена".
TEST(RecordRun, AnEmptyTextIsRefusedAndWritesNothing) {
    for (const bool cut : {true, false}) {
        QTemporaryDir dir;
        RunRig rig;
        rig.setText("\r\n  \r\n");
        rig.source = dir.filePath(QStringLiteral("t.txt"));
        rig.cut = cut;
        const QString error = errorOf([&] { rig.run->recordToFile(); });
        EXPECT_EQ(error, QStringLiteral("Записывать нечего: в книге нет текста")) << cut;
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << cut;
        EXPECT_TRUE(rig.engine->texts.empty()) << cut;
        EXPECT_TRUE(rig.logOf({"info:"}).isEmpty()) << cut;
        EXPECT_FALSE(rig.run->active());
    }
}

TEST(RecordRun, SingleFileHoldsTheWholeTextAndTouchesNoFragmentState) {
    QTemporaryDir dir;
    RunRig rig;
    rig.setText(kLines);
    rig.source = dir.filePath(QStringLiteral("x/../book.txt"));
    QDir(dir.path()).mkdir(QStringLiteral("x"));
    rig.cut = false;
    rig.start = QStringLiteral("5");
    rig.label = QStringLiteral("старая");
    rig.run->recordToFile();
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("book.WAV")});
    EXPECT_EQ(rig.spokenChunks, std::vector<std::string>{kLines});
    EXPECT_EQ(rig.chunk, kLines);  // the reading buffer keeps the whole text
    EXPECT_EQ(rig.selection, std::make_pair(0, 13));
    EXPECT_EQ(rig.st().SessionStartPos, 5);
    EXPECT_EQ(rig.start, QStringLiteral("5"));
    EXPECT_EQ(rig.label, QStringLiteral("старая"));
    EXPECT_TRUE(rig.project.isEmpty());
    EXPECT_EQ(rig.logOf({"file:", "stop", "info:"}),
              (QStringList{QStringLiteral("file:") + dir.filePath(QStringLiteral("x/../book.WAV")),
                           "stop", QStringLiteral("info:Запись завершена")}));
}

TEST(RecordRun, StopDuringAFragmentCompletesItsFileAndItsProjectFile) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 20, .realTime = true});
    rig.setText(
        cp1251("раз два три четыре пять шесть семь восемь\r\nдевять десять\r\nодиннадцать\r\n"));
    rig.source = dir.filePath(QStringLiteral("b.txt"));
    rig.step = QStringLiteral("1");
    QTimer::singleShot(50, [&] { rig.run->stop(); });
    rig.run->recordToFile();

    const QString first = QStringLiteral("00-42 book.WAV");
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{first, QStringLiteral("b.zvc"), QStringLiteral("b.zvc.state"),
                           QStringLiteral("book.m3u8")}));
    EXPECT_EQ(rig.engine->cancelled, 0);
    EXPECT_NEAR(seconds(dir.filePath(first)), 8 * 0.020, 0.002);  // all eight words
    EXPECT_EQ(rig.start, QStringLiteral("43"));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("b.zvc"))),
              toCp1251(rig.source) + "\r\n43\r\nbook\r\n");
    // The overlay says so and then follows the file's progress until the end of speech.
    const QStringList overlay = rig.logOf({"caption:", "bar:", "show", "hide"});
    ASSERT_GE(overlay.size(), 5);
    EXPECT_EQ(overlay.mid(0, 3),
              (QStringList{QStringLiteral("caption:Остановка записи текущего фрагмента"), "bar:0",
                           "show"}));
    EXPECT_EQ(overlay.at(overlay.size() - 2), QStringLiteral("bar:100"));
    EXPECT_EQ(overlay.back(), QStringLiteral("hide"));
    EXPECT_EQ(rig.logOf({"lock", "unlock"}), (QStringList{"lock", "unlock"}));
    EXPECT_EQ(rig.logOf({"info:"}), QStringList{QStringLiteral("info:Запись завершена")});
}

TEST(RecordRun, StopDuringASingleFileDoesNotShortenIt) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 20, .realTime = true});
    rig.setText(cp1251("раз два три четыре пять\r\nшесть семь восемь девять десять\r\n"));
    rig.source = dir.filePath(QStringLiteral("b.txt"));
    rig.cut = false;
    QTimer::singleShot(50, [&] { rig.run->stop(); });
    rig.run->recordToFile();
    EXPECT_EQ(rig.engine->cancelled, 0);
    EXPECT_NEAR(seconds(dir.filePath(QStringLiteral("book.WAV"))), 10 * 0.020, 0.002);
    EXPECT_EQ(rig.logOf({"caption:"}),
              QStringList{QStringLiteral("caption:Остановка записи текущего фрагмента")});
    EXPECT_EQ(rig.logOf({"info:"}), QStringList{QStringLiteral("info:Запись завершена")});
}

TEST(RecordRun, WithoutASourceFileTheFilesGoToTheCurrentFolder) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        RunRig rig;
        rig.setText(kLines);
        rig.step = QStringLiteral("8");
        rig.run->recordToFile();
        EXPECT_EQ(rig.project, QStringLiteral(".zvc"));
    }
    QDir::setCurrent(before);
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QStringLiteral(".zvc"), QStringLiteral(".zvc.state"),
                           QStringLiteral("00-11 book.WAV"),
                           QStringLiteral("12-14 book.WAV"), QStringLiteral("book.m3u8")}));
}

TEST(RecordRun, OtherBookNamesAndFormatsWriteOtherFiles) {
    QTemporaryDir dir;
    RunRig rig;
    rig.setText(kLines);
    rig.source = dir.filePath(QStringLiteral("t.txt"));
    rig.step = QStringLiteral("20");
    rig.run->recordToFile();
    rig.book = QStringLiteral("Вторая книга");
    rig.speech->setFileFormat(5);  // AU
    rig.start = QStringLiteral("0");
    rig.run->recordToFile();
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QStringLiteral("00-14 book.WAV"),
                           QStringLiteral("00-14 Вторая книга.AU"), QStringLiteral("book.m3u8"),
                           QStringLiteral("t.zvc"), QStringLiteral("t.zvc.state"),
                           QStringLiteral("Вторая книга.m3u8")}));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("t.zvc"))),
              toCp1251(rig.source) + "\r\n15\r\n" + cp1251("Вторая книга") + "\r\n");
}

TEST(RecordRun, RefusedInputsWriteNothing) {
    struct Case {
        bool cut;
        const char *start, *step, *book;
        const char* error;
    };
    const Case cases[] = {
        {true, "12a", "10", "book", "'12a' is not a valid integer value"},
        {false, "", "10", "book", "'' is not a valid integer value"},
        {true, "0", "1 0", "book", "'1 0' is not a valid integer value"},
        {true, "0", "0", "book", "Размер фрагмента должен быть не меньше 1 символа, а задано 0"},
        {true, "0", "-5", "book", "Размер фрагмента должен быть не меньше 1 символа, а задано -5"},
        {true, "-1", "10", "book",
         "Начальная позиция записи не может быть отрицательной, а задано -1"},
        {true, "0", "10", "../book", nullptr},
        {true, "0", "10", "a/b", nullptr},
        {true, "0", "10", ".", nullptr},
        {false, "0", "10", "..", nullptr},
        {false, "0", "10", "/tmp/book", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " | " + c.step + " | " + c.book);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("inner"));
        RunRig rig;
        rig.setText(kLines);
        rig.source = dir.filePath(QStringLiteral("inner/t.txt"));
        rig.cut = c.cut;
        rig.start = QString::fromLatin1(c.start);
        rig.step = QString::fromLatin1(c.step);
        rig.book = QString::fromLatin1(c.book);
        const QString error = errorOf([&] { rig.run->recordToFile(); });
        if (c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        else
            EXPECT_TRUE(
                error.startsWith(QStringLiteral("Недопустимое имя книги «%1»").arg(rig.book)))
                << error.toStdString();
        EXPECT_TRUE(rig.engine->texts.empty());
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("inner")});
        EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("inner"))).isEmpty());
        EXPECT_FALSE(rig.run->active());
        EXPECT_FALSE(rig.st().IsRecording);
        EXPECT_TRUE(rig.chunk.empty());
    }
}

TEST(RecordRun, AFullDiskEndsTheRunAndTheProjectPointsAtTheFirstUnfinishedFragment) {
    QTemporaryDir dir;
    zv::test::TmpfsMount disk(dir.path(), QStringLiteral("size=160k"));
    ZV_NEED(disk.ok(), "cannot mount a small tmpfs here (needs root)");
    RunRig rig({.wordMs = 100});
    std::string text;  // lines of ten words: one second of audio, 44 KB of WAV each
    for (int i = 0; i < 20; ++i) text += "a b c d e f g h i j\r\n";
    rig.setText(text);
    rig.source = dir.filePath(QStringLiteral("t.txt"));
    rig.step = QStringLiteral("1");
    const QString error = errorOf([&] { rig.run->recordToFile(); });
    // The disk fills up while an audio file, the project file or the playlist is written.
    EXPECT_TRUE(error.contains(QStringLiteral("нет места на диске")) ||
                error.contains("No space left on device"))
        << error.toStdString();
    EXPECT_TRUE(rig.logOf({"info:"}).isEmpty());
    EXPECT_FALSE(rig.st().StopRequested);

    QStringList audio = filesIn(dir.path());
    ASSERT_TRUE(audio.removeOne(QStringLiteral("t.zvc")));
    ASSERT_TRUE(audio.removeOne(QStringLiteral("t.zvc.state")));
    audio.removeOne(QStringLiteral("book.m3u8"));  // unless the disk filled up before it
    ASSERT_GE(audio.size(), 1);
    ASSERT_LT(audio.size(), 20);
    for (const QString& f : audio)
        EXPECT_NEAR(seconds(dir.filePath(f)), 1.0, 0.01) << f.toStdString();
    // The fragments written are the first ones; the project points at the one after them,
    // or, when the project file itself could not be written, still at the last of them,
    // which a resumed recording writes again.
    const QString last = audio.back();
    const int next = last.section(u'-', 1).section(u' ', 0, 0).toInt() + 1;
    const int lastStart = last.section(u'-', 0, 0).toInt();
    EXPECT_EQ(audio.size(), next / 21);
    const std::string project = readBytes(dir.filePath(QStringLiteral("t.zvc")));
    const std::string head = toCp1251(rig.source) + "\r\n";
    EXPECT_TRUE(project == head + std::to_string(next) + "\r\nbook\r\n" ||
                project == head + std::to_string(lastStart) + "\r\nbook\r\n")
        << project;
    EXPECT_EQ(rig.start, QString::number(next));
}

TEST(RecordRun, AKilledRecordingsTemporaryFilesOfThisBookAreRemoved) {
    QTemporaryDir dir;
    const QStringList ours{
        QStringLiteral(".04-07 book.WAV.zvtmp-k3x9A1"),
        QStringLiteral(".0004-0007 book.WAV.zvtmp-ZZZZZZ"),
        QStringLiteral(".book.WAV.zvtmp-a1b2c3"),
        // A kill between naming a replacement and renaming it: the playlist, subtitles,
        // the project and its state.
        QStringLiteral(".book.m3u8.zvtmp-Qw12er"),
        QStringLiteral(".04-07 book.vtt.zvtmp-k3x9A1"),
        QStringLiteral(".book.lrc.zvtmp-k3x9A1"),
        QStringLiteral(".t.zvc.zvtmp-a1b2c3"),
        QStringLiteral(".t.zvc.state.zvtmp-a1b2c3"),
    };
    const QStringList others{
        QStringLiteral("04-07 book.WAV"),                 // a finished fragment
        QStringLiteral(".04-07 book.MP3.zvtmp-k3x9A1"),   // another format
        QStringLiteral(".04-07 other.WAV.zvtmp-k3x9A1"),  // another book
        QStringLiteral(".other.m3u8.zvtmp-Qw12er"),
        QStringLiteral(".u.zvc.zvtmp-a1b2c3"),  // another text's project
        QStringLiteral(".t.zvc.lock.zvtmp-a1b2c3"),
        QStringLiteral(".04-07 other.vtt.zvtmp-k3x9A1"),
        QStringLiteral("book.vtt.bak"),
        QStringLiteral(".04-07 book.WAV.zvtmp-k3x9A"),    // not a temporary name
        QStringLiteral(".04-07 book.WAV.zvtmp-k3x9A1.bak"),
        QStringLiteral(".notes book.WAV.zvtmp-k3x9A1"),  // not a label
        QStringLiteral("04-07 book.WAV.zvtmp-k3x9A1"),   // not hidden: not ours
        // The user's own files that only look temporary.
        QStringLiteral("book.WAV.backup"),
        QStringLiteral("book.WAV.2024v1"),
        QStringLiteral("04-07 book.WAV.k3x9A1"),
    };
    for (const QString& n : ours + others) zv::test::writeBytes(dir.filePath(n), "x");
    RunRig rig;
    rig.setText(kLines);
    rig.source = dir.filePath(QStringLiteral("t.txt"));
    rig.start = QStringLiteral("14");  // nothing left to record: the clean-up alone
    rig.run->recordToFile();
    QStringList expect = others;
    expect.sort();
    EXPECT_EQ(filesIn(dir.path()), expect);
    EXPECT_TRUE(rig.project.isEmpty());
}

// A book whose lock another process holds (here flock(1), as a second program would) is
// not recorded: the run is refused before anything is written, in fragments or whole,
// and records once the lock is free.
TEST(RecordRun, ABookAnotherProcessRecordsIsRefused) {
    QTemporaryDir dir;
    const QString lockFile = dir.filePath(QStringLiteral(".t.zvc.lock"));
    for (const bool cut : {true, false}) {
        QProcess holder;
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-n"), QStringLiteral("-o"), lockFile, QStringLiteral("sleep"),
                      QStringLiteral("60")});
        ASSERT_TRUE(holder.waitForStarted());
        // flock(1) has the lock once the file is there and a lock of ours fails.
        for (int i = 0; i < 500 && !QFile::exists(lockFile); ++i) QThread::msleep(10);
        QThread::msleep(100);
        RunRig rig;
        rig.setText(kLines);
        rig.source = dir.filePath(QStringLiteral("t.txt"));
        rig.step = QStringLiteral("2");
        rig.cut = cut;
        EXPECT_TRUE(errorOf([&] { rig.run->recordToFile(); }).contains(QStringLiteral("уже записывается")));
        EXPECT_TRUE(rig.spokenChunks.empty());
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral(".t.zvc.lock")});
        holder.kill();
        holder.waitForFinished();
        rig.run->recordToFile();
        EXPECT_FALSE(rig.spokenChunks.empty());
        EXPECT_FALSE(filesIn(dir.path()).contains(QStringLiteral(".t.zvc.lock")))
            << "the lock file stays after the recording";
        for (const QString& f : filesIn(dir.path())) QFile::remove(dir.filePath(f));
    }
}

// The countdown's texts, bar values, waits and message points, in order.
QStringList countdownLog() {
    QStringList l{QStringLiteral("caption:Авто ВЫКЛЮЧЕНИЕ Компьютера через 10 сек"), "bar:0",
                  "show", "process", "wait:1000"};
    for (int n = 9; n >= 1; --n)
        l << QStringLiteral("caption:Авто ВЫКЛЮЧЕНИЕ Компьютера через %1 сек").arg(n)
          << QStringLiteral("bar:%1").arg((10 - n) * 10) << "wait:1000"
          << "process";
    l << "bar:100"
      << "process";
    return l;
}

const QStringList kCountdownEntries{"caption:", "bar:",     "show",  "hide",    "process",
                                    "wait:",    "poweroff", "info:", "failure:"};

// A recording of a short text with the power-off option on.
class PowerOffRun : public ::testing::Test {
protected:
    PowerOffRun() {
        rig.setText(kLines);
        rig.source = dir.filePath(QStringLiteral("t.txt"));
        rig.autoOff = true;
    }
    QTemporaryDir dir;
    RunRig rig;
};

TEST_F(PowerOffRun, CountdownEndsTheRecordingInsteadOfTheMessage) {
    rig.run->recordToFile();
    const QStringList log = rig.logOf(kCountdownEntries);
    // The lock's release hides the overlay first, then the countdown shows it.
    EXPECT_EQ(log, QStringList{"hide"} + countdownLog() + QStringList{"poweroff"});
}

TEST(RecordRun, PowerOffCountdownAlsoAfterAStop) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 20, .realTime = true});
    rig.setText("a b c d e f\r\ng h\r\n");
    rig.source = dir.filePath(QStringLiteral("t.txt"));
    rig.step = QStringLiteral("1");
    rig.autoOff = true;
    QTimer::singleShot(30, [&] { rig.run->stop(); });
    rig.run->recordToFile();
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QStringLiteral("00-12 book.WAV"), QStringLiteral("book.m3u8"),
                           QStringLiteral("t.zvc"), QStringLiteral("t.zvc.state")}));
    const QStringList log = rig.logOf(kCountdownEntries);
    ASSERT_GE(log.size(), countdownLog().size() + 1);
    EXPECT_EQ(log.mid(log.size() - countdownLog().size() - 1),
              countdownLog() + QStringList{"poweroff"});
}

TEST_F(PowerOffRun, AStopAndAnEndOfSpeechDuringTheCountdownDoNotCancelIt) {
    int points = 0;
    rig.onProcess = [&] {
        if (++points != 3) return;
        rig.run->stop();
        rig.run->speechEnded();
    };
    rig.run->recordToFile();
    QStringList log = rig.logOf(kCountdownEntries);
    // The end of speech hides the overlay; the next step shows its caption and bar again.
    ASSERT_TRUE(log.removeOne(QStringLiteral("hide")));  // the lock's release before the countdown
    EXPECT_EQ(log.mid(0, 13), countdownLog().mid(0, 13));  // up to the third message point
    EXPECT_EQ(log.at(13), QStringLiteral("hide"));
    log.removeAt(13);
    EXPECT_EQ(log, countdownLog() + QStringList{"poweroff"});
    EXPECT_EQ(points, 11);
}

TEST_F(PowerOffRun, AFailedRequestShowsItsBoxAndNothingElse) {
    rig.run->powerOff = [] { return QStringLiteral("PowerOff() Failed"); };
    rig.run->recordToFile();
    EXPECT_EQ(rig.logOf({"failure:", "info:"}),
              QStringList{QStringLiteral("failure:PowerOff() Failed")});
}

TEST(ReadRun, ReadingAloudNeverSwitchesTheComputerOff) {
    RunRig rig({}, false);
    rig.setText(kLines);
    rig.autoOff = true;
    rig.run->readAloud();
    EXPECT_EQ(rig.logOf(kCountdownEntries),
              (QStringList{"hide", QStringLiteral("info:Чтение завершено")}));
    EXPECT_EQ(rig.spokenChunks.size(), 4u);
}

TEST(Runs, PauseAlternatesAndSurvivesAStopAndANewRun) {
    RunRig rig({}, false);
    rig.setText(kLines);
    rig.run->pause();
    rig.run->stop();
    rig.run->readAloud();
    rig.run->pause();
    rig.run->pause();
    EXPECT_EQ(rig.logOf({"pause", "resume"}), (QStringList{"pause", "resume", "pause"}));
    EXPECT_TRUE(rig.st().IsPaused);
}

TEST(Runs, ARunCommandDuringARecordingIsIgnored) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 10, .realTime = true});
    rig.setText("a b c\r\nd e f\r\n");
    rig.source = dir.filePath(QStringLiteral("t.txt"));
    rig.step = QStringLiteral("1");
    QTimer::singleShot(5, [&] {
        rig.run->readAloud();
        rig.run->recordToFile();
    });
    rig.run->recordToFile();
    EXPECT_EQ(rig.logOf({"speak:"}), QStringList{});
    EXPECT_EQ(rig.logOf({"file:"}).size(), 2);
    EXPECT_EQ(rig.logOf({"info:"}), QStringList{QStringLiteral("info:Запись завершена")});
}

}  // namespace
