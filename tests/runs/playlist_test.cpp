// The book's playlist over real MP3 fragments: every fragment of the book in label order
// with its time, other books and formats left out, and a resumed recording extending the
// list without measuring again what it lists already.
#include "AudioFileWriter.h"
#include "AudioTags.h"
#include "FileBytes.h"
#include "Playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {
constexpr AudioFormat kMp3 = AudioFormat::Mp3;
const QString kBook = QString::fromUtf8("Война и мир");

void recordSeconds(const QString& path, int seconds) {
    std::vector<int16_t> silence(size_t(22050 * seconds), 0);
    AudioFileWriter writer(path, kMp3, 4, 22050);
    writer.write(silence.data(), silence.size());
    writer.finish();
}

double measure(const QString& path) { return audioFileSeconds(path, kMp3, 4); }

QString fragment(const char* label) { return QString::fromUtf8(label) + " " + kBook + ".MP3"; }

// The list's head: its title (the book, when no other is given) and the total time of
// the fragments that could be measured.
std::string head(int totalSeconds) {
    return "#EXTM3U\n#PLAYLIST:" + kBook.toStdString() + "\n# Общая длительность: 0:" +
           (totalSeconds < 600 ? "0" : "") + std::to_string(totalSeconds / 60) + ":" +
           (totalSeconds % 60 < 10 ? "0" : "") + std::to_string(totalSeconds % 60) + "\n";
}

std::string entry(int seconds, const char* label) {
    const std::string name = std::string(label) + " " + kBook.toStdString();
    return "#EXTINF:" + std::to_string(seconds) + "," + name + "\n" + name + ".MP3\n";
}

TEST(Playlist, ListsTheBooksFragmentsInLabelOrderAndAResumeExtendsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(kBook + ".m3u8");
    // Beside the book: other books, other formats, the single-file recording, a text.
    for (const QString& other :
         {QString::fromUtf8("0000-0499 Война.MP3"), QString::fromUtf8("0000-0499 Война и мир.OGG"),
          QString::fromUtf8("Война и мир.MP3"), QString::fromUtf8("Война и мир.txt")})
        writeBytes(dir.filePath(other), "x");

    // The first recording writes two fragments, the playlist after each.
    recordSeconds(dir.filePath(fragment("0000-0499")), 1);
    writePlaylist(dir.path(), kBook, "MP3", fragment("0000-0499"), measure);
    EXPECT_EQ(readBytes(list), head(1) + entry(1, "0000-0499"));
    EXPECT_EQ(playlistPlace(dir.path(), kBook, "MP3", fragment("0500-0999")),
              2);  // before it exists
    recordSeconds(dir.filePath(fragment("0500-0999")), 2);
    writePlaylist(dir.path(), kBook, "MP3", fragment("0500-0999"), measure);
    EXPECT_EQ(readBytes(list), head(3) + entry(1, "0000-0499") + entry(2, "0500-0999"));

    // A resumed recording, another day: the listed times are taken from the list (this
    // one marked so that measuring again would show), the new fragment is measured.
    std::string listed = readBytes(list);
    listed.replace(listed.find("#EXTINF:1,"), 10, "#EXTINF:42,");
    writeBytes(list, listed);
    recordSeconds(dir.filePath(fragment("1000-1499")), 3);
    writePlaylist(dir.path(), kBook, "MP3", fragment("1000-1499"), measure);
    EXPECT_EQ(readBytes(list),
              head(47) + entry(42, "0000-0499") + entry(2, "0500-0999") + entry(3, "1000-1499"));

    // Recorded again under the same name, a fragment is measured afresh.
    recordSeconds(dir.filePath(fragment("0500-0999")), 1);
    writePlaylist(dir.path(), kBook, "MP3", fragment("0500-0999"), measure);
    EXPECT_EQ(readBytes(list),
              head(46) + entry(42, "0000-0499") + entry(1, "0500-0999") + entry(3, "1000-1499"));

    // Written whole each time: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4 + 3 + 1);
}

TEST(Playlist, LabelsOfDifferentWidthsSortAsNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The text grew between two recordings, and its labels with it.
    for (const char* label : {"1201-1500", "999-1200", "0000-0998"})
        writeBytes(dir.filePath(fragment(label)), "");
    EXPECT_EQ(bookFragments(dir.path(), kBook, "MP3"),
              (QStringList{fragment("0000-0998"), fragment("999-1200"), fragment("1201-1500")}));
    EXPECT_EQ(playlistPlace(dir.path(), kBook, "MP3", fragment("1201-1500")), 3);
    EXPECT_EQ(playlistPlace(dir.path(), kBook, "MP3", fragment("1100-1150")), 3);
    EXPECT_EQ(playlistPlace(dir.path(), kBook, "MP3", fragment("0000-0500")), 1);
    // An empty file cannot be measured: its time is "unknown", -1.
    writePlaylist(dir.path(), kBook, "MP3", {}, measure);
    EXPECT_EQ(readBytes(dir.filePath(kBook + ".m3u8")), head(0) + entry(-1, "0000-0998") +
                                                            entry(-1, "999-1200") +
                                                            entry(-1, "1201-1500"));
}

// A link planted at the playlist's name is neither read nor written through: the times
// it would give are measured anew, and its target stays as it was.
TEST(Playlist, ALinkAtItsNameIsNotReadButReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(kBook + ".m3u8");
    const QString victim = dir.filePath(QStringLiteral("victim.m3u8"));
    const std::string planted = "#EXTM3U\n" + entry(999, "0000-0499");
    writeBytes(victim, planted);
    ASSERT_TRUE(QFile::link(victim, list));
    recordSeconds(dir.filePath(fragment("0000-0499")), 1);
    recordSeconds(dir.filePath(fragment("0500-0999")), 1);
    writePlaylist(dir.path(), kBook, "MP3", fragment("0500-0999"), measure);
    EXPECT_FALSE(QFileInfo(list).isSymLink());
    EXPECT_EQ(readBytes(list), head(2) + entry(1, "0000-0499") + entry(1, "0500-0999"));
    EXPECT_EQ(readBytes(victim), planted);
}

}  // namespace
