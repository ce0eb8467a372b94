// A book recorded in M4B fragments ends as one M4B: after the last fragment the run joins
// them, with a chapter for each, and only then removes them; a resumed recording ends the
// same way, and a join that fails leaves the fragments and names the file.
#include "AudioFiles.h"
#include "Cp1251.h"
#include "Error.h"
#include "Mp4Atoms.h"
#include "RunRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {
// Three lines, a fragment each at step 1: 00-12 (3 words), 13-25 (2), 26-36 (2).
const std::string kText = cp1251("раз два три\r\nчетыре пять\r\nшесть семь");
constexpr int kWordMs = 200;

std::unique_ptr<RunRig> bookRig(const QString& folder, const QString& from) {
    auto rig = std::make_unique<RunRig>(
        ScriptedEngine::Options{.wordMs = kWordMs, .realTime = true});
    rig->setText(kText);
    rig->source = folder + QString::fromUtf8("/Книга.txt");
    rig->book = QString::fromUtf8("Книга");
    rig->speech->setFileFormat(7);
    rig->speech->setQuality(2);
    rig->step = "1";
    rig->start = from;
    // A chapter a line: each fragment begins one.
    rig->info.chapters = {{QString::fromUtf8("Первая"), 0, 0},
                          {QString::fromUtf8("Вторая"), 13, 0},
                          {QString::fromUtf8("Третья"), 26, 0}};
    return rig;
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(RecordM4bJoin, AResumedRecordingEndsInOneFileWithEveryChapter) {
    QTemporaryDir dir;
    QString next;
    {  // Stopped during its first fragment: that fragment is finished, nothing is joined.
        const auto rig = bookRig(dir.path(), "0");
        QTimer::singleShot(30, [&] { rig->run->stop(); });
        rig->run->recordToFile();
        next = rig->start;
    }
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QString::fromUtf8("00-12 Книга.M4B"), QString::fromUtf8("Книга.m3u8"),
                           QString::fromUtf8("Книга.zvc"), QString::fromUtf8("Книга.zvc.state")}));
    {
        const auto rig = bookRig(dir.path(), next);
        rig->run->recordToFile();
        EXPECT_TRUE(rig->log.contains(QString::fromUtf8("info:Запись завершена")));
    }
    const QString book = dir.filePath(QString::fromUtf8("Книга.M4B"));
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QFileInfo(book).fileName(), QString::fromUtf8("Книга.zvc"),
                           QString::fromUtf8("Книга.zvc.state")}))
        << "the fragments and their playlist go once the book is joined";

    const double total = 7 * kWordMs / 1000.0;
    EXPECT_NEAR(ffprobe(book)[QStringLiteral("format")].toObject()[QStringLiteral("duration")]
                    .toString()
                    .toDouble(),
                total, 3 * 1024.0 / 24000 + 0.02);
    const std::vector<ProbedChapter> chapters = ffprobeChapters(book);
    ASSERT_EQ(chapters.size(), 3u);
    const std::pair<const char*, double> expected[] = {
        {"Первая", 0}, {"Вторая", 0.6}, {"Третья", 1.0}};
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(chapters[i].title, QString::fromUtf8(expected[i].first)) << i;
        EXPECT_NEAR(chapters[i].start, expected[i].second, 0.1) << i;
    }
    const QStringList boxes = mp4Boxes(book);
    EXPECT_TRUE(boxes.contains("moov/udta/chpl"));
    EXPECT_TRUE(boxes.contains("moov/trak/tref/chap"));
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));
    const QMap<QString, QString> tags = ffprobeTags(book);
    EXPECT_EQ(tags.value("album"), QString::fromUtf8("Книга"));
    EXPECT_EQ(tags.value("title"), QString::fromUtf8("Книга"));
    EXPECT_EQ(tags.value("track"), "1/1");
    EXPECT_EQ(tags.value("media_type"), "2");
}

// The join takes the fragments this recording's plan names, and no other file of the book
// in the folder: a fragment of another cut stays, and is no part of the book.
TEST(RecordM4bJoin, TakesOnlyThisRecordingsFragments) {
    QTemporaryDir dir, other;
    bookRig(other.path(), "0")->run->recordToFile();
    // Real M4B files under names of another cut of the same book.
    const QStringList foreign{QString::fromUtf8("00-25 Книга.M4B"), QString::fromUtf8("13-13 Книга.M4B")};
    for (const QString& name : foreign)
        ASSERT_TRUE(QFile::copy(other.filePath(QString::fromUtf8("Книга.M4B")), dir.filePath(name)));

    bookRig(dir.path(), "0")->run->recordToFile();
    const QString book = dir.filePath(QString::fromUtf8("Книга.M4B"));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{foreign[0], foreign[1], QString::fromUtf8("Книга.M4B"),
                                                QString::fromUtf8("Книга.zvc"),
                                                QString::fromUtf8("Книга.zvc.state")}));
    const std::vector<ProbedChapter> chapters = ffprobeChapters(book);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[2].title, QString::fromUtf8("Третья"));
    EXPECT_NEAR(ffprobe(book)[QStringLiteral("format")].toObject()[QStringLiteral("duration")]
                    .toString()
                    .toDouble(),
                7 * kWordMs / 1000.0, 3 * 1024.0 / 24000 + 0.02);
}

// A planned fragment that is missing (removed, or never recorded by the earlier run) leaves
// no book under the name, only a message naming it; what is there stays.
TEST(RecordM4bJoin, AMissingFragmentJoinsNothing) {
    QTemporaryDir dir;
    QString next;
    {
        const auto rig = bookRig(dir.path(), "0");
        QTimer::singleShot(30, [&] { rig->run->stop(); });
        rig->run->recordToFile();
        next = rig->start;
    }
    ASSERT_TRUE(QFile::remove(dir.filePath(QString::fromUtf8("00-12 Книга.M4B"))));
    const auto rig = bookRig(dir.path(), next);
    QString message;
    try {
        rig->run->recordToFile();
    } catch (const Error& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QString::fromUtf8("00-12 Книга.M4B"))) << message.toStdString();
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QString::fromUtf8("13-25 Книга.M4B"), QString::fromUtf8("26-36 Книга.M4B"),
                           QString::fromUtf8("Книга.m3u8"), QString::fromUtf8("Книга.zvc"),
                           QString::fromUtf8("Книга.zvc.state")}));
}

TEST(RecordM4bJoin, AFailedJoinKeepsTheFragmentsAndNamesTheFile) {
    QTemporaryDir dir;
    // The book's name is taken by a folder: the joined file cannot take it.
    const QString book = dir.filePath(QString::fromUtf8("Книга.M4B"));
    ASSERT_TRUE(QDir().mkdir(book));
    const auto rig = bookRig(dir.path(), "0");
    QString message;
    try {
        rig->run->recordToFile();
    } catch (const Error& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(book)) << message.toStdString();
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QString::fromUtf8("00-12 Книга.M4B"), QString::fromUtf8("13-25 Книга.M4B"),
                           QString::fromUtf8("26-36 Книга.M4B"), QString::fromUtf8("Книга.M4B"),
                           QString::fromUtf8("Книга.m3u8"), QString::fromUtf8("Книга.zvc"),
                           QString::fromUtf8("Книга.zvc.state")}));
    EXPECT_TRUE(QFileInfo(book).isDir());
}

// Quitting (Ctrl+C on the command line) while the fragments are joined stops the join:
// no book is made, the fragments, their playlist and the project stay, and the run says
// it was cut short in the join; the next recording joins them. Last in the file: the
// quit ends every event loop until a new start of the application's own loop.
TEST(RecordM4bJoin, QuittingDuringTheJoinKeepsTheFragmentsForTheNextRun) {
    QTemporaryDir dir;
    {
        const auto rig = bookRig(dir.path(), "0");
        // The application quits once the last fragment is written, so during the join.
        rig->afterFile = [](const QString& file) {
            if (file.contains(QString::fromUtf8("26-36 "))) QCoreApplication::exit(130);
        };
        rig->run->recordToFile();
        EXPECT_EQ(rig->run->ending(), TRun::Ending::JoinCutShort);
        EXPECT_TRUE(rig->logOf({"info:"}).isEmpty());
    }
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QString::fromUtf8("00-12 Книга.M4B"), QString::fromUtf8("13-25 Книга.M4B"),
                           QString::fromUtf8("26-36 Книга.M4B"), QString::fromUtf8("Книга.m3u8"),
                           QString::fromUtf8("Книга.zvc"), QString::fromUtf8("Книга.zvc.state")}));

    // As a new start of the program: the application's loop runs again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    {
        const auto rig = bookRig(dir.path(), "37");
        rig->run->recordToFile();
        EXPECT_EQ(rig->run->ending(), TRun::Ending::Finished);
        EXPECT_TRUE(rig->log.contains(QString::fromUtf8("info:Запись завершена")));
    }
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{QString::fromUtf8("Книга.M4B"), QString::fromUtf8("Книга.zvc"),
                           QString::fromUtf8("Книга.zvc.state")}));
}

}  // namespace
