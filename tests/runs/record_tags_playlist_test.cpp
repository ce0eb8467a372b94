// A recording in fragments tags every file and keeps the book's playlist: the tags and
// track numbers read back with ffprobe, and a resumed recording extends the list.
#include "AudioFiles.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "Mp4Atoms.h"
#include "RunRig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::ffprobeTags;
using zv::test::ffprobeChapters;
using zv::test::ProbedChapter;
using zv::test::readBytes;
using zv::test::RunRig;

namespace {
// Three lines, a fragment each at step 1: 00-12, 13-25, 26-36.
const std::string kText = cp1251("раз два три\r\nчетыре пять\r\nшесть семь");

// A rig on the book "Книга" beside its text in folder, MP3, one line a fragment.
std::unique_ptr<RunRig> bookRig(const QString& folder, const QString& from) {
    auto rig = std::make_unique<RunRig>(ScriptedEngine::Options{.wordMs = 20, .realTime = true});
    rig->setText(kText);
    rig->source = folder + QString::fromUtf8("/Книга.txt");
    rig->book = QString::fromUtf8("Книга");
    rig->speech->setFileFormat(1);
    rig->step = "1";
    rig->start = from;
    return rig;
}

TEST(RecordTagsPlaylist, FragmentsAreTaggedAndListedAndAResumeExtendsTheList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QString::fromUtf8("Книга.txt"));
    QString next;
    {  // The first recording is stopped during its first fragment.
        const auto rig = bookRig(dir.path(), "0");
        QTimer::singleShot(30, [&] { rig->run->stop(); });
        rig->run->recordToFile();
        next = rig->start;
        EXPECT_EQ(rig->logOf({"tags:"}), QStringList{QString::fromUtf8("tags:Книга (часть 1)/1")});
    }
    const QString list = dir.filePath(QString::fromUtf8("Книга.m3u8"));
    EXPECT_EQ(readBytes(list), "#EXTM3U\n#PLAYLIST:Книга\n# Общая длительность: 0:00:00\n"
                               "#EXTINF:0,Книга (часть 1)\n00-12 Книга.MP3\n");
    {  // Resumed from where it stopped, another day.
        const auto rig = bookRig(dir.path(), next);
        rig->run->recordToFile();
        EXPECT_EQ(rig->logOf({"tags:"}), (QStringList{QString::fromUtf8("tags:Книга (часть 2)/2"),
                                                      QString::fromUtf8("tags:Книга (часть 3)/3")}));
    }
    const QStringList files = {QString::fromUtf8("00-12 Книга.MP3"),
                               QString::fromUtf8("13-25 Книга.MP3"),
                               QString::fromUtf8("26-36 Книга.MP3")};
    QStringList listed;
    for (const QString& line : QString::fromStdString(readBytes(list)).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) listed << line;
    EXPECT_EQ(listed, files);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QMap<QString, QString> tags = ffprobeTags(dir.filePath(files[i]));
        EXPECT_EQ(tags.value("album"), QString::fromUtf8("Книга"));
        // A text without chapter headings is one chapter named by the book, in parts
        // numbered on across the resume; the run makes three fragments.
        EXPECT_EQ(tags.value("title"), QString::fromUtf8("Книга (часть %1)").arg(i + 1));
        EXPECT_EQ(tags.value("track"), QString::number(i + 1) + "/3");
        EXPECT_EQ(tags.value("genre"), QString::fromUtf8("Аудиокнига"));
        EXPECT_FALSE(tags.value("artist").isEmpty());
    }
}

// A book recorded into one OGG file: its chapters as Vorbis comments, which players (and
// ffprobe) read as chapters; the title before the first chapter is a chapter of its own,
// named after the book, at 0.
TEST(RecordTagsPlaylist, AnOggBookHoldsItsChaptersFromTheStart) {
    QTemporaryDir dir;
    auto rig = std::make_unique<RunRig>(ScriptedEngine::Options{.wordMs = 100, .realTime = true});
    const std::string text = cp1251("Повесть\r\nГлава 1\r\nраз два\r\nГлава 2\r\nтри");
    rig->setText(text);
    rig->source = dir.filePath(QString::fromUtf8("Книга.txt"));
    rig->book = QString::fromUtf8("Книга");
    rig->speech->setFileFormat(3);
    rig->cut = false;
    rig->info.title = QString::fromUtf8("Повесть");
    rig->info.chapters = {{QString::fromUtf8("Глава 1"), qsizetype(text.find(cp1251("Глава 1"))), 0},
                          {QString::fromUtf8("Глава 2"), qsizetype(text.find(cp1251("Глава 2"))), 0}};
    rig->run->recordToFile();
    const QString path = dir.filePath(QString::fromUtf8("Книга.OGG"));

    // Words before each chapter: 0, 1 ("Повесть"), 5 (and "Глава 1 раз два").
    const std::pair<const char*, double> expected[] = {
        {"Повесть", 0}, {"Глава 1", 0.1}, {"Глава 2", 0.5}};
    const std::vector<ProbedChapter> chapters = ffprobeChapters(path);
    ASSERT_EQ(chapters.size(), 3u);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(chapters[i].title, QString::fromUtf8(expected[i].first)) << i;
        EXPECT_NEAR(chapters[i].start, expected[i].second, 0.06) << i;
    }
    // The comments as written, in the file's comment header.
    const std::string bytes = readBytes(path);
    for (const char* comment :
         {"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Повесть", "CHAPTER003NAME=Глава 2"})
        EXPECT_NE(bytes.find(comment), std::string::npos) << comment;
    EXPECT_EQ(bytes.find("CHAPTER004"), std::string::npos);
}

}  // namespace
