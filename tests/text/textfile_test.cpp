#include "Error.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "MessageRecorder.h"
#include "Needs.h"
#include "ProjectFile.h"
#include "TextFile.h"
#include "Tmpfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {
using zv::test::readBytes;
using zv::test::writeBytes;
using Recorder = zv::test::MessageRecorder;

std::string bin(const char* s, size_t n) { return std::string(s, n); }
}  // namespace

TEST(TextFile, LineEnds) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},      // LF then CR ends two lines
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},  // a last line without a line end counts
        {"\r\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {bin("ab\0cd\r\n", 7), "ab\r\n"},  // a NUL ends the text
        {bin("ab\r\0\ncd", 7), "ab\r\n"},
        {bin("\0ab", 3), ""},
        {"\xC0\xE1\x98\xFF\r\n", "\xC0\xE1\x98\xFF\r\n"},  // bytes taken as they are
        // Close to a file that is already joined, but not quite.
        {"a\r\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"a\r\nb\n\r\n", "a\r\nb\r\n\r\n"},
        {"\na\r\n\r", "\r\na\r\n\r\n"},
        {bin("ab\r\n\0", 5), "ab\r\n"},
        {"ab\r\n\r", "ab\r\n\r\n"},
    };
    // The loader reads a text file into the same lines.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lines.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(joinTextLines(c.in), c.out);
        writeBytes(path, c.in);
        EXPECT_EQ(LoadTextFile(path, {}, nullptr), c.out);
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
        {"book.txt", true},      {"book.TXT", false}, {"book.Txt", false},
        {"book.docx", false},    {"book", false},     {"folder.txt/book", false},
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
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Не удалось открыть файл «") + path +
                                           QString::fromUtf8("». ")))
            << e.message().toStdString();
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

TEST(TextFile, ASmallFileOnAFullDiskLeavesThePreviousFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zv::test::TmpfsMount disk(dir.path(), QStringLiteral("size=64k"));
    ZV_NEED(disk.ok(), "no small file system to fill (needs root)");
    const QString path = dir.filePath("book.zvc");
    writeFileAtomically(path, "old\r\n");
    {  // Fill the disk to its last byte.
        QFile filler(dir.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {}
    }
    // Far smaller than any write buffer: the refusal must still be seen.
    EXPECT_THROW(writeFileAtomically(path, "new text\r\n"), Error);
    EXPECT_EQ(readFileBytes(path), "old\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"book.zvc", "filler"}));
}

namespace {
// Makes a file under the exact bytes of its name, as one copied from a Windows system
// keeps its Windows-1251 name; Qt could not name it.
void writeRaw(const QByteArray& name, const std::string& bytes, mode_t mode = 0644) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << name.toStdString();
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Qt lists no name that is not valid UTF-8, nor removes it: these go by the bytes.
std::size_t entriesIn(const QByteArray& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.toStdString()))
        ++n;
    return n;
}
struct RemovedAtEnd {
    QByteArray folder;
    ~RemovedAtEnd() { std::filesystem::remove_all(folder.toStdString()); }
};
}  // namespace

// A file whose name is Windows-1251 bytes (not valid UTF-8) is found by those bytes: the
// program names it in Unicode, as its code page reads it.
TEST(TextFile, AFileNamedInWindows1251IsOpenedByItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const RemovedAtEnd cleanup{folder};
    writeRaw(folder + "/\xCA\xED\xE8\xE3\xE0.txt",
             "\xD2\xE5\xEA\xF1\xF2\n");  // "Книга.txt": "Текст"
    ASSERT_EQ(::mkdir(folder + "/\xCF\xE0\xEF\xEA\xE0", 0755), 0);  // "Папка"
    writeRaw(folder + "/\xCF\xE0\xEF\xEA\xE0/" + QFile::encodeName(QString::fromUtf8("внутри.txt")),
             "x\n");
    const QString book = dir.filePath(QString::fromUtf8("Книга.txt"));

    Recorder r;
    EXPECT_TRUE(fileExists(book));
    EXPECT_EQ(LoadTextFile(book, r.messages()), "\xD2\xE5\xEA\xF1\xF2\r\n");
    // A project written where names are Windows-1251 holds the name's own bytes.
    writeRaw(folder + "/book.zvc",
             folder.toStdString() + "/\xCA\xED\xE8\xE3\xE0.txt\r\n0\r\nbook\r\n");
    EXPECT_EQ(
        LoadTextFile(ReadProjectLine(dir.filePath("book.zvc"), 1, r.messages()), r.messages()),
        "\xD2\xE5\xEA\xF1\xF2\r\n");
    // A UTF-8 name inside a folder named in Windows-1251.
    EXPECT_EQ(LoadTextFile(dir.filePath(QString::fromUtf8("Папка/внутри.txt")), r.messages()),
              "x\r\n");
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u'|').toStdString();

    // Saving over it replaces that file, with its permissions, and adds no other.
    ASSERT_EQ(::chmod(folder + "/\xCA\xED\xE8\xE3\xE0.txt", 0640), 0);
    writeFileAtomically(book, "new\r\n");
    EXPECT_EQ(readFileBytes(book), "new\r\n");
    struct stat st;
    ASSERT_EQ(::stat(folder + "/\xCA\xED\xE8\xE3\xE0.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entriesIn(folder), 3u);  // the book, the project and the folder

    // A name in neither form is still missing, and says so.
    EXPECT_EQ(LoadTextFile(dir.filePath(QString::fromUtf8("Нет.txt")), r.messages()), "");
    EXPECT_EQ(r.errors.size(), 1);
}
