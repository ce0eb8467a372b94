/*
 * Runs a table of paths through the four name helpers, then checks the existence test against a
 * temporary folder. The table paths are handled as text and need not exist; the second test
 * creates its own file and folder first.
 */
#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;

TEST(FileNames, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* name;
        // Runs from the last dot of the name and includes it, so "a.b.doc" gives ".doc" and a
        // trailing dot gives ".".
        const char* ext;
        const char* asZvc;
        // In each row this is asZvc less its final ".zvc": both calls must cut at the same dot, or
        // nowhere if the name has none.
        const char* withoutExt;
    };
    const Case cases[] = {
        {"/home/u/book.txt", "book.txt", ".txt", "/home/u/book.zvc", "/home/u/book"},
        {"/home/u/BOOK.TXT", "BOOK.TXT", ".TXT", "/home/u/BOOK.zvc", "/home/u/BOOK"},
        {"/home/u/a.b.doc", "a.b.doc", ".doc", "/home/u/a.b.zvc", "/home/u/a.b"},
        {"/home/u/noext", "noext", "", "/home/u/noext.zvc", "/home/u/noext"},
        // A dot in a folder name is not an extension.
        {"/home/u.v/noext", "noext", "", "/home/u.v/noext.zvc", "/home/u.v/noext"},
        {"/home/u/trailing.", "trailing.", ".", "/home/u/trailing.zvc", "/home/u/trailing"},
        {"/home/u/.txt", ".txt", ".txt", "/home/u/.zvc", "/home/u/"},
        {"book.html", "book.html", ".html", "book.zvc", "book"},
        // A backslash is an ordinary character of a file name here.
        {"/home/u/a\\b.rtf", "a\\b.rtf", ".rtf", "/home/u/a\\b.zvc", "/home/u/a\\b"},
        {"", "", "", ".zvc", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileNamePart(path), QString::fromUtf8(c.name));
        EXPECT_EQ(fileExtension(path), QString::fromUtf8(c.ext));
        EXPECT_EQ(changeFileExtension(path, ".zvc"), QString::fromUtf8(c.asZvc));
        EXPECT_EQ(removeFileExtension(path), QString::fromUtf8(c.withoutExt));
    }
}

TEST(FileNames, ADirectoryIsNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opening for writing creates the file; an empty one is enough to count as existing.
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The folder's name ends in ".txt" too, so only its kind can tell it from the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    EXPECT_TRUE(fileExists(dir.filePath("a.txt")));
    EXPECT_FALSE(fileExists(dir.filePath("folder.txt")));
    EXPECT_FALSE(fileExists(dir.filePath("missing.txt")));
    EXPECT_FALSE(fileExists(QString()));
}
