#include "FileBytes.h"
#include "Error.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zv;

namespace {
using zv::test::readBytes;
using zv::test::writeBytes;
struct Recorder {
    QStringList errors, plains;
    UserMessages messages() {
        return {[this](const QString& t) { errors << t; }, [this](const QString& t) { plains << t; }};
    }
};

std::string bin(const char* s, size_t n) { return std::string(s, n); }
} // namespace

TEST(TextFile, LineEnds) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},       // LF then CR ends two lines
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},   // a last line without a line end counts
        {"\r\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {bin("ab\0cd\r\n", 7), "ab\r\n"},   // a NUL ends the text
        {bin("ab\r\0\ncd", 7), "ab\r\n"},
        {bin("\0ab", 3), ""},
        {"\xC0\xE1\x98\xFF\r\n", "\xC0\xE1\x98\xFF\r\n"},  // bytes taken as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(joinTextLines(c.in), c.out);
    }
}

TEST(TextFile, ExtensionsDecideWhatIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    struct Case {
        const char* name;
        bool read;
    };
    // Only the lowercase ".txt" is read here; documents go to the word processor (tested
    // with real conversions elsewhere); anything else gives empty text without a message.
    const Case cases[] = {
        {"book.txt", true},   {"book.TXT", false},  {"book.Txt", false},
        {"book.docx", false}, {"book", false},      {"folder.txt/book", false},
        {"book.txt.bak", false}, {"book.zvc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        writeBytes(path, "line one\nline two");
        Recorder r;
        const std::string text = LoadTextFile(path, r.messages());
        EXPECT_EQ(text, c.read ? "line one\r\nline two\r\n" : "");
        EXPECT_TRUE(r.errors.isEmpty());
        EXPECT_TRUE(r.plains.isEmpty());
    }
}

TEST(TextFile, MissingFileShowsItsMessageWhateverTheExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    for (const char* name : {"missing.txt", "missing.DOC", "missing", "folder.txt"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        Recorder r;
        EXPECT_EQ(LoadTextFile(path, r.messages()), "");
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_EQ(r.errors[0], QString::fromUtf8("Отсутствует файл:\r\r") + path +
                                   QString::fromUtf8("\r\rЗагрузка файла отменена"));
    }
}

TEST(TextFile, ReadOnlyFileLoadsAndIsLeftUnchanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ro.txt");
    writeBytes(path, "\xCA\xED\xE8\xE3\xE0");  // "Книга"
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    Recorder r;
    EXPECT_EQ(LoadTextFile(path, r.messages()), "\xCA\xED\xE8\xE3\xE0\r\n");
    EXPECT_TRUE(r.errors.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xCA\xED\xE8\xE3\xE0"));
}

TEST(TextFile, UnreadableFileRaisesTheOpenError) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("secret.txt");
    writeBytes(path, "x\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    Recorder r;
    try {
        LoadTextFile(path, r.messages());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + path + "\". ")) << e.message().toStdString();
    }
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(TextFile, AtomicWriteReplacesTheWholeFileAndReportsAMissingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("out.txt");
    writeFileAtomically(path, "first\r\n");
    writeFileAtomically(path, "second\r\n");
    EXPECT_EQ(readFileBytes(path), "second\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
    EXPECT_THROW(writeFileAtomically(dir.filePath("no/such/folder.txt"), "x"), Error);
}
