/*
 * Writes project files in temporary folders and reads them back, checking both the bytes on disk
 * and the strings a caller gets. Such a file is Windows-1251 text whose lines are the source path,
 * the next start and the book name. Reading goes line by line through ReadProjectLine or at once
 * through readProjectFile, and the two must agree. A failed write raises Error, while a missing
 * project is reported through the message callbacks, which a Recorder captures.
 */
#include "Error.h"
#include "FileBytes.h"
#include "MessageRecorder.h"
#include "ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;

namespace {
using zv::test::readBytes;
using zv::test::writeBytes;
using Recorder = zv::test::MessageRecorder;

}  // namespace

TEST(ProjectFile, WritesThreeLinesBesideTheSource) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QString::fromUtf8("Война и мир.txt"));
    // Starts non-empty to show that the call overwrites the name instead of keeping one it was
    // given.
    QString projectFileName = "old";
    WriteProjectFile(projectFileName, source, 10001, QString::fromUtf8("Война"));
    EXPECT_EQ(projectFileName, dir.filePath(QString::fromUtf8("Война и мир.zvc")));
    // The folder part comes in the file system's encoding and the rest as Windows-1251 bytes; the
    // two agree as long as the temporary folder's path is ASCII.
    const std::string expected = QFile::encodeName(dir.path()).toStdString() +
                                 "/\xC2\xEE\xE9\xED\xE0 \xE8 \xEC\xE8\xF0.txt\r\n"
                                 "10001\r\n\xC2\xEE\xE9\xED\xE0\r\n";
    EXPECT_EQ(readBytes(projectFileName), expected);

    // Every write replaces the whole file and leaves nothing else in the folder.
    WriteProjectFile(projectFileName, source, 7, "b");
    EXPECT_EQ(ReadProjectLine(projectFileName, 2, {}), "7");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    // The source itself was never created: writing a project does not need it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromUtf8("Война и мир.zvc")});
}

TEST(ProjectFile, ProjectPathRule) {
    EXPECT_EQ(projectPathFor("/a/book.txt"), "/a/book.zvc");
    EXPECT_EQ(projectPathFor("/a/book"), "/a/book.zvc");
    // Only a dot in the last component starts an extension; cutting at the last dot of the whole
    // path would give "/a.zvc".
    EXPECT_EQ(projectPathFor("/a.b/book"), "/a.b/book.zvc");
    EXPECT_EQ(projectPathFor("/a/book.TXT"), "/a/book.zvc");
}

TEST(ProjectFile, FailedWriteStillSetsTheProjectNameAndRaises) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString projectFileName;
    // The folder "gone" is never made, so the write has nowhere to go.
    const QString source = dir.filePath("gone/book.txt");
    EXPECT_THROW(WriteProjectFile(projectFileName, source, 1, "b"), Error);
    // The name is set even though the write raises, so a caller that catches the error still finds
    // it changed.
    EXPECT_EQ(projectFileName, dir.filePath("gone/book.zvc"));
}

TEST(ProjectFile, ReadsLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.zvc");
    // The bytes are what lies on disk, in Windows-1251, while the expected lines are UTF-8 and are
    // converted before comparing.
    struct Case {
        const char* what;
        std::string bytes;
        const char* line1;
        const char* line2;
        const char* line3;
    };
    const Case cases[] = {
        {"three lines", "/a/b.txt\r\n12\r\nbook\r\n", "/a/b.txt", "12", "book"},
        {"LF only", "/a/b.txt\n12\nbook\n", "/a/b.txt", "12", "book"},
        {"one line", "/a/b.txt\r\n", "/a/b.txt", "", ""},
        {"two lines, last without a line end", "/a/b.txt\r\n12", "/a/b.txt", "12", ""},
        {"more than three", "/a/b.txt\r\n12\r\nbook\r\nextra\r\n", "/a/b.txt", "12", "book"},
        {"not a number is returned as it is", "/a/b.txt\r\n 1x2 \r\nbook\r\n", "/a/b.txt", " 1x2 ",
         "book"},
        {"empty line 2", "/a/b.txt\r\n\r\nbook\r\n", "/a/b.txt", "", "book"},
        {"Windows-1251 bytes", "/a/\xCA\xED\xE8\xE3\xE0.txt\r\n1\r\n\xCA\xED\xE8\xE3\xE0\r\n",
         "/a/Книга.txt", "1", "Книга"},
        {"empty file", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.bytes);
        Recorder r;
        EXPECT_EQ(ReadProjectLine(path, 1, r.messages()), QString::fromUtf8(c.line1));
        EXPECT_EQ(ReadProjectLine(path, 2, r.messages()), QString::fromUtf8(c.line2));
        EXPECT_EQ(ReadProjectLine(path, 3, r.messages()), QString::fromUtf8(c.line3));
        // Lines count from 1, and numbers outside 1 to 3 give empty text, even for 4 in the case
        // whose fourth line is "extra".
        EXPECT_EQ(ReadProjectLine(path, 0, r.messages()), "");
        EXPECT_EQ(ReadProjectLine(path, 4, r.messages()), "");
        const std::optional<ProjectLines> all = readProjectFile(path, r.messages());
        // An empty file still yields a value, with three empty fields; the assertion also guards
        // the dereferences below.
        ASSERT_TRUE(all);
        EXPECT_EQ(all->sourcePath, QString::fromUtf8(c.line1));
        EXPECT_EQ(all->nextStart, QString::fromUtf8(c.line2));
        EXPECT_EQ(all->bookName, QString::fromUtf8(c.line3));
        // Short or odd content passes silently; a message is kept for a project that cannot be
        // found.
        EXPECT_TRUE(r.errors.isEmpty());
        EXPECT_TRUE(r.plains.isEmpty());
    }
}

TEST(ProjectFile, EveryReadSeesTheCurrentFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.zvc");
    writeBytes(path, "/a/b.txt\r\n100\r\nbook\r\n");
    EXPECT_EQ(ReadProjectLine(path, 2, {}), "100");
    // The new content has the same length as the old, so a cache that compared only file sizes
    // would still answer "100".
    writeBytes(path, "/a/b.txt\r\n200\r\nbook\r\n");
    EXPECT_EQ(ReadProjectLine(path, 2, {}), "200");
}

TEST(ProjectFile, MissingProjectShowsItsMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder bearing a project's name must count as a missing file, just like an absent or empty
    // path.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.zvc"));
    for (const QString& path : {dir.filePath("none.zvc"), dir.filePath("folder.zvc"), QString()}) {
        Recorder r;
        EXPECT_EQ(ReadProjectLine(path, 1, r.messages()), "");
        // The path stands between two pairs of CR, so for the empty path four CRs follow one
        // another.
        EXPECT_EQ(r.errors, QStringList{QString::fromUtf8("Отсутствует файл проекта:\r\r") + path +
                                        QString::fromUtf8("\r\rЗагрузка файла проекта отменена")});
        EXPECT_TRUE(r.plains.isEmpty());
    }
}

TEST(ProjectFile, APathTheCodePageCannotHoldReadsBackAsTheSameFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Greek, Chinese and a character outside the BMP: none of them is in Windows-1251,
    // and "?" in their place would name another file.
    const QString folder = dir.filePath(QString::fromUtf8("Ελληνικά 中文 \U0001F600 %20#"));
    // The folder must exist for the write to succeed. Its name also holds a literal "%20" and "#",
    // which must come back unchanged and not as a space or a cut path.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QString::fromUtf8("/книга.txt");
    QString projectFileName;
    WriteProjectFile(projectFileName, source, 5, QString::fromUtf8("книга"));
    EXPECT_EQ(ReadProjectLine(projectFileName, 1, {}), source);
    EXPECT_EQ(ReadProjectLine(projectFileName, 2, {}), "5");
    EXPECT_EQ(ReadProjectLine(projectFileName, 3, {}), QString::fromUtf8("книга"));
    // The file stays Windows-1251 text: its first line is plain ASCII.
    const std::string bytes = readBytes(projectFileName);
    const std::string line1 = bytes.substr(0, bytes.find("\r\n"));
    // The bytes are taken as unsigned because a signed char of 0x80 or more is negative and would
    // pass the comparison.
    for (unsigned char b : line1) EXPECT_LT(b, 0x80);

    // A path that the code page holds is written as it stands, even when it looks like a URL.
    EXPECT_EQ(decodeProjectPath(encodeProjectPath("file:///a%20b")), "file:///a%20b");
    // Escaping the percent sign here would give "/a/%2520b", which is not the path as it stands.
    EXPECT_EQ(encodeProjectPath("/a/%20b"), "/a/%20b");
}
