// `zvuchar --record` in a folder others may write into: links planted at the names the
// recording writes are replaced, never written through, and of the files that only look
// like temporary ones none is removed; the recording's own leftovers are.
#include "CliRun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zv::test;

namespace {

struct FolderCase {
    const char* label;
    bool single;
};

QStringList argsFor(const QString& book, bool single) {
    QStringList args = recordArgs(book);
    if (single) {
        const qsizetype at = args.indexOf(QStringLiteral("--fragment"));
        args.remove(at, 2);
        args << QStringLiteral("--single");
    }
    return args;
}

class CliSharedFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CliSharedFolder, PlantedLinksAreReplacedAndOnlyOurTemporaryFilesGo) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());
    const bool single = GetParam().single;

    // The same book recorded in a folder of its own gives the names and bytes to expect.
    const QString refDir = dir.filePath(QStringLiteral("ref"));
    const ProcessResult reference = runCli(program, argsFor(bookIn(refDir, 30), single));
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
    const QStringList made = filesIn(refDir);
    const QStringList audio = made.filter(QStringLiteral(".WAV"));
    ASSERT_FALSE(audio.isEmpty()) << made.join(u' ').toStdString();

    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString book = bookIn(shared, 30);
    QDir().mkpath(dir.filePath(QStringLiteral("victims")));
    // Every name the recording writes but the book's own text is a link to a victim.
    QStringList planted;
    for (const QString& name : made) {
        if (name == QStringLiteral("Книга.txt")) continue;
        const QString victim = dir.filePath(QStringLiteral("victims/") + name);
        writeBytes(victim, "precious");
        ASSERT_TRUE(QFile::link(victim, shared + u'/' + name)) << name.toStdString();
        planted << name;
    }
    // The user's files that look like temporary ones, and the leftovers of a killed run.
    QStringList users{audio.first() + QStringLiteral(".backup"),
                      QStringLiteral("Книга.WAV.2024v1"), QStringLiteral("Книга.WAV.backup")};
    users.removeDuplicates();
    const QStringList leftovers{u'.' + audio.first() + QStringLiteral(".zvtmp-a1B2c3"),
                                QStringLiteral(".Книга.WAV.zvtmp-Zz9y8X")};
    for (const QString& name : users + leftovers) writeBytes(shared + u'/' + name, "mine");

    const ProcessResult r = runCli(program, argsFor(book, single));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    for (const QString& name : planted) {
        EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("victims/") + name)), "precious")
            << "written through the link at " << name.toStdString();
        const QFileInfo now(shared + u'/' + name);
        EXPECT_FALSE(now.isSymLink()) << name.toStdString();
        EXPECT_TRUE(now.isFile()) << name.toStdString();
    }
    for (const QString& name : audio)
        EXPECT_TRUE(readBytes(shared + u'/' + name) == readBytes(refDir + u'/' + name))
            << name.toStdString();
    for (const QString& name : users) EXPECT_EQ(readBytes(shared + u'/' + name), "mine");
    QStringList expected = made + users;
    expected.sort();
    EXPECT_EQ(filesIn(shared).join(u' ').toStdString(), expected.join(u' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Recording, CliSharedFolder,
    ::testing::Values(FolderCase{"Fragments", false}, FolderCase{"Single", true}),
    [](const auto& info) { return std::string(info.param.label); });


// Two runs of one book: the second is refused at once, naming the first, and records
// nothing; once the first is killed (SIGKILL) the book's lock is free again, and a third
// run resumes it and leaves no lock file behind.
TEST(CliRecordLock, ASecondRunOfTheBookIsRefusedUntilTheFirstEnds) {
    const RecordedBook b;
    ASSERT_FALSE(b.program.isEmpty());
    ChildProcess first;
    ASSERT_TRUE(first.start(b.program, recordArgs(b.book), b.progress, kNoDisplay));
    ASSERT_TRUE(reachesFragment(b.progress, 2)) << "the first run never reached its second fragment";

    const QStringList before = filesIn(b.folder);
    QElapsedTimer t;
    t.start();
    const ProcessResult second = runCli(b.program, recordArgs(b.book), {QStringLiteral("LANG=C")});
    EXPECT_EQ(second.exitCode, 1) << second.err.toStdString();
    EXPECT_LT(t.elapsed(), 10000) << "refused only after a wait";
    const QString err = QString::fromUtf8(second.err);
    EXPECT_TRUE(err.contains(QStringLiteral("already being recorded"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::number(first.pid()))) << err.toStdString();
    EXPECT_TRUE(second.out.isEmpty()) << second.out.toStdString();
    // By the project file too, and in Russian where the locale is.
    const ProcessResult byProject =
        runCli(b.program, {QStringLiteral("--record"), b.folder + QStringLiteral("/Книга.zvc")},
               {QStringLiteral("LANG=ru_RU.UTF-8")});
    EXPECT_EQ(byProject.exitCode, 1) << byProject.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(byProject.err).contains(QStringLiteral("уже записывается")))
        << byProject.err.toStdString();
    // The first run went on meanwhile; of what it had finished nothing went.
    for (const QString& name : before)
        EXPECT_TRUE(filesIn(b.folder).contains(name) || name.startsWith(u'.')) << name.toStdString();

    first.kill();
    const ProcessResult third = runCli(b.program, recordArgs(b.book));
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_TRUE(filesIn(b.folder).filter(QStringLiteral(".lock")).isEmpty())
        << filesIn(b.folder).join(u' ').toStdString();
}

}  // namespace
