// `zvuchar --record` as the real program where it runs: as the first process of a
// container, on fewer processors than --jobs asks for, under an English locale; with
// nothing of FFmpeg's own notes in its output, and a quality that suits speech when the
// format is chosen without one.
#include "CliRun.h"
#include "CommandLine.h"
#include "FileBytes.h"
#include "Prose.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <sched.h>

using namespace zv;
using namespace zv::test;

namespace {

QString bookIn(const QString& dir, int paragraphs) {
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/Книга.txt");
    writeBytes(path, prose(paragraphs));
    return path;
}

QStringList recordArgs(const QString& book, const QString& format) {
    return {QStringLiteral("--record"), book, QStringLiteral("--voice"), QStringLiteral("Русский"),
            QStringLiteral("--format"), format};
}

const QStringList kEnglish = {QStringLiteral("LANG=C"), QStringLiteral("LC_ALL"),
                              QStringLiteral("LC_MESSAGES")};

// The first process of a new PID namespace, as in a container whose entry point is the
// program: the workers' parent then has the id 1, which is no sign of a parent gone.
TEST(CliRecordEnvironment, RecordsAsTheFirstProcessOfAContainer) {
    // Making the namespace takes the right to (root, as CI runs the tests).
    const ProcessResult probe = runProgram(
        QStringLiteral("unshare"),
        {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
         QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo $$")});
    if (probe.exitCode != 0 || probe.out.trimmed() != "1")
        GTEST_SKIP() << "no PID namespace can be made here: " << probe.err.toStdString();

    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());
    const QString book = bookIn(dir.filePath(QStringLiteral("b")), 40);
    QStringList args = QStringList{QStringLiteral("--pid"), QStringLiteral("--fork"),
                                   QStringLiteral("--mount-proc"), program} +
                       recordArgs(book, QStringLiteral("WAV"));
    args << QStringLiteral("--fragment") << QStringLiteral("4000") << QStringLiteral("--jobs")
         << QStringLiteral("2");
    const ProcessResult r = runCli(QStringLiteral("unshare"), args, kEnglish);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList made = filesIn(dir.filePath(QStringLiteral("b"))).filter(QStringLiteral(".WAV"));
    EXPECT_GE(made.size(), 2) << made.join(u' ').toStdString();
    for (const QString& name : made)
        EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("b/")) + name).size(), 10000)
            << name.toStdString();
}

// The synthesis workers the process has running now: its children of that name.
int workersOf(pid_t parent) {
    int count = 0;
    for (QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, the last ")" ends it.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0) continue;
        const QByteArray name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (name == "zvuchar-synth" && rest.size() > 1 && rest[1].toInt() == parent) ++count;
    }
    return count;
}

// --jobs far beyond the processors: no more workers than the processors the program may
// run on (two here), where it used to start one for every 600 bytes of the text.
TEST(CliRecordEnvironment, JobsBeyondTheProcessorsStartAWorkerAProcessorAtMost) {
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    QStringList two;
    for (int cpu = 0; cpu < CPU_SETSIZE && two.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &own)) two << QString::number(cpu);
    if (two.size() < 2) GTEST_SKIP() << "one processor only";

    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());
    // About 60 KB: a hundred pieces of 600 bytes.
    const QString book = bookIn(dir.filePath(QStringLiteral("b")), 100);
    QStringList args = QStringList{QStringLiteral("-c"), two.join(u','), program} +
                       recordArgs(book, QStringLiteral("WAV"));
    args << QStringLiteral("--single") << QStringLiteral("--jobs") << QStringLiteral("100000");
    ChildProcess run;
    QStringList environment = kEnglish;
    environment += kNoDisplay;
    ASSERT_TRUE(run.start(QStringLiteral("taskset"), args, {}, environment));
    const pid_t pid = run.pid();
    int most = 0;
    ProcessResult r;
    while (!run.waitFor(20, r)) most = std::max(most, workersOf(pid));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GE(most, 1) << "no worker was seen";
    EXPECT_LE(most, 2);
    EXPECT_TRUE(helpText(false).contains(QStringLiteral("at most one a processor")));
}

// The closing words follow the locale like every other message; FFmpeg's notes on its
// encoders ("[aac @ 0x...] Qavg: ...") are not the program's and are not shown.
TEST(CliRecordEnvironment, MessagesFollowTheLocaleAndFfmpegKeepsItsNotes) {
    struct Case {
        QStringList environment;
        const char* format;
        const char* closing;
        const char* notClosing;
    } cases[] = {
        {kEnglish, "M4B", "Recording finished", "Запись завершена"},
        {kEnglish, "WMA", "Recording finished", "Запись завершена"},
        {{QStringLiteral("LANG=ru_RU.UTF-8"), QStringLiteral("LC_ALL"),
          QStringLiteral("LC_MESSAGES")},
         "WAV", "Запись завершена", "Recording finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QTemporaryDir dir;
        const QString program = programCopy(dir);
        ASSERT_FALSE(program.isEmpty());
        const QString book = bookIn(dir.filePath(QStringLiteral("b")), 6);
        const ProcessResult r = runCli(program, recordArgs(book, QString::fromLatin1(c.format)),
                                       c.environment);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.closing))) << r.err.toStdString();
        EXPECT_FALSE(err.contains(QString::fromUtf8(c.notClosing))) << r.err.toStdString();
        EXPECT_FALSE(err.contains(QRegularExpression(QStringLiteral("\\[\\w+ @ 0x[0-9a-f]+\\]"))))
            << r.err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Qavg"))) << r.err.toStdString();
    }
}

// A format chosen without --quality: a WAV is 16-bit PCM at 22 kHz mono, not the
// telephone μ-law at 8 kHz that leads its list.
TEST(CliRecordEnvironment, AFormatWithoutAQualityTakesOneThatSuitsSpeech) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());
    const QString book = bookIn(dir.filePath(QStringLiteral("b")), 2);
    QStringList args = recordArgs(book, QStringLiteral("WAV"));
    args << QStringLiteral("--single");
    const ProcessResult r = runCli(program, args, kEnglish);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::string wav = readBytes(dir.filePath(QStringLiteral("b/Книга.WAV")));
    ASSERT_GT(wav.size(), 44u);
    auto word = [&](std::size_t at, std::size_t bytes) {
        std::uint32_t v = 0;
        std::memcpy(&v, wav.data() + at, bytes);
        return v;
    };
    EXPECT_EQ(wav.substr(12, 4), "fmt ");
    EXPECT_EQ(word(20, 2), 1u);  // PCM
    EXPECT_EQ(word(22, 2), 1u);  // mono
    EXPECT_EQ(word(24, 4), 22050u);
    EXPECT_EQ(word(34, 2), 16u);
}

}  // namespace
