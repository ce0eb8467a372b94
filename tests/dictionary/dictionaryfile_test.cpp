// The dictionary file: entry lines, the whole file read and written byte for byte, the
// missing file, the atomic save, and input that is not a dictionary at all.
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "DictionaryHeader.h"
#include "Error.h"
#include "FileBytes.h"
#include "Lexicon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;
using namespace std::string_literals;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

std::string header() { return zv::test::dictionaryHeader(); }

std::string file(const std::string& entryLines) {
    return header() + entryLines + "// End of file\r\n";
}

std::string u8(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(DictionaryFile, HeaderIsThirtyThreeLinesAndCreatedFileHasThirtyFour) {
    const std::string created = formatDictionary({});
    int lines = 0;
    for (size_t i = 0; i + 1 < created.size(); ++i)
        if (created[i] == '\r' && created[i + 1] == '\n') ++lines;
    EXPECT_EQ(lines, 34);
    EXPECT_EQ(created.substr(0, 11), "// cp1251\r\n");
    EXPECT_NE(created.find(cp1251(
                  "// Максимальная длинна словаря зависит от доступной оперативной памяти.\r\n")),
              std::string::npos);
    EXPECT_NE(created.find("//\t##\tword boundary - "), std::string::npos);
    EXPECT_NE(created.find("\r\n/////////////////////////////////////\r\n//\r\n// End of file\r\n"),
              std::string::npos);
    EXPECT_EQ(created.substr(created.size() - 16), "// End of file\r\n");
}

TEST(DictionaryFile, EntryLines) {
    struct Case {
        const char* line;  // UTF-8; the file is Windows-1251
        bool kept;
        const char* word;
        const char* pronunciation;
        const char* flags;
    };
    const Case cases[] = {
        {"замок :\t<з+амок> /i", true, "замок", "з+амок", "/i"},
        {"замок:\t<зам+ок>", true, "замок", "зам+ок", ""},                   // no space, no flags
        {"  атлас  :\t<  атл+ас  >   /i  ", true, "атлас", "атл+ас", "/i"},  // trimmed
        {"два слова :\t<дв+а##сл+ова> ", true, "два слова", "дв+а сл+ова", ""},
        {"x :\t<##a##> ", true, "x", " a ", ""},          // "##" after the trim
        {"x :\t<a###b> ", true, "x", "a #b", ""},         // left to right
        {"x :\t<a>b> c", true, "x", "a", "b> c"},         // the first ">"
        {"x :\t<без конца", true, "x", "", "без конца"},  // no ">" at all
        {"x :\t<a> флаги другие ", true, "x", "a", "флаги другие"},
        {"замок : <з+амок> ", false, "", "", ""},  // blank instead of tab
        {"замок :\t[z'amok]", false, "", "", ""},  // phonetic codes
        {" // not a comment :\t<a> ", true, "// not a comment", "a", ""},
        {" // not a comment", false, "", "", ""},
        {":\t<a> ", false, "", "", ""},  // empty word
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const DictionaryContent got = parseDictionary(cp1251(c.line) + "\r\n");
        ASSERT_EQ(got.entries.size(), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ(got.nextId, 2) << c.line;  // the line took an id, kept or not
        if (!c.kept) continue;
        EXPECT_EQ(u8(got.entries[0].Word), c.word) << c.line;
        EXPECT_EQ(u8(got.entries[0].Pronunciation), c.pronunciation) << c.line;
        EXPECT_EQ(u8(got.entries[0].Flags), c.flags) << c.line;
        EXPECT_EQ(got.entries[0].Id, 1);
    }
}

TEST(DictionaryFile, LinesCommentsIdsAndTheEnd) {
    // Line ends of every kind; comments take no id, dropped lines do; lines after
    // "// End of file" are read; a NUL ends the text.
    const std::string bytes =
        "// comment\r\na :\t<1> \n\nb :\t<2> \r// End of file\r\nc :\t<3> /i\r\n"
        "d :\t<4> \0e :\t<5> \r\n"s;
    const DictionaryContent got = parseDictionary(bytes);
    ASSERT_EQ(got.entries.size(), 4u);
    EXPECT_EQ(u8(got.entries[0].Word), "a");
    EXPECT_EQ(got.entries[0].Id, 1);
    EXPECT_EQ(got.entries[1].Id, 3);  // the empty line was number 2
    EXPECT_EQ(u8(got.entries[2].Word), "c");
    EXPECT_EQ(got.entries[2].Id, 4);
    EXPECT_EQ(u8(got.entries[3].Word), "d");
    EXPECT_EQ(got.nextId, 6);
}

TEST(DictionaryFile, WrittenLinesAndRoundTrip) {
    std::vector<TRecord> entries{
        {1, QStringLiteral("замок"), QStringLiteral("з+амок"), QStringLiteral("/i")},
        {2, QStringLiteral("два слова"), QStringLiteral("дв+а сл+ова"), QString()},
        {3, QStringLiteral(" x "), QStringLiteral("a"), QStringLiteral("/x")}};
    const std::string written = formatDictionary(entries);
    const std::string lines =
        cp1251("замок :\t<з+амок> /i\r\nдва слова :\t<дв+а##сл+ова> \r\n") + " x  :\t<a> /x\r\n";
    EXPECT_EQ(written, file(lines));  // the word as held, not trimmed again
    // A file in the written form reads back and writes again byte for byte.
    const std::string canonical =
        file(cp1251("замок :\t<з+амок> /i\r\nдва слова :\t<дв+а##сл+ова> \r\n"));
    EXPECT_EQ(formatDictionary(parseDictionary(canonical).entries), canonical);
    // Every byte value but the line ends and NUL survives in a word.
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != ':' && b > 32) all.push_back(char(b));
    const std::string line = file(all + " :\t<" + "p" + "> \r\n");
    EXPECT_EQ(formatDictionary(parseDictionary(line).entries), line);
}

TEST(DictionaryFile, LoadCreatesMissingFileAfterTheWarning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    QStringList warnings;
    const DictionaryContent got = LoadDictionary(path, [&](const QString& t) {
        EXPECT_FALSE(QFile::exists(path));  // the file comes after the warning
        warnings << t;
    });
    EXPECT_TRUE(got.entries.empty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("ВНИМАНИЕ!\rФайл словаря:") + path +
                               QStringLiteral("\r\rНЕ НАЙДЕН!\r\rСоздан пустой файл словаря."));
    EXPECT_EQ(readBytes(path), formatDictionary({}));
    // Loaded again: empty list, no warning, and saved unchanged it is the same file.
    warnings.clear();
    const DictionaryContent again = LoadDictionary(path, [&](const QString& t) { warnings << t; });
    EXPECT_TRUE(warnings.isEmpty());
    SaveDictionary(path, again.entries);
    EXPECT_EQ(readBytes(path), formatDictionary({}));
}

TEST(DictionaryFile, LoadAndSaveNormalise) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    writeBytes(
        path,
        cp1251("// my own comment\nзамок:\t<з+амок>\r\nплохо: <x>\n\n  атлас :\t< атл+ас >   /i\r\n"
               "// End of file\r\nзамок :\t<з+амок> \r\n"));
    const DictionaryContent got = LoadDictionary(path, {});
    ASSERT_EQ(got.entries.size(), 3u);
    SaveDictionary(path, got.entries);
    EXPECT_EQ(readBytes(path),
              file(cp1251("замок :\t<з+амок> \r\nатлас :\t<атл+ас> /i\r\nзамок :\t<з+амок> \r\n")));
}

TEST(DictionaryFile, FailuresNameThePathAndASaveThatFailsKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/exc_rus.txt"));
    QStringList warnings;
    try {
        LoadDictionary(missingFolder, [&](const QString& t) { warnings << t; });
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(missingFolder)) << e.message().toStdString();
    }
    EXPECT_EQ(warnings.size(), 1);

    // A save cut short (the file may grow no larger than the old one) leaves the old file.
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    const std::string old = file(cp1251("замок :\t<з+амок> \r\n"));
    writeBytes(path, old);
    std::vector<TRecord> many(2000,
                              TRecord{1, QStringLiteral("слово"), QStringLiteral("сл+ово"), {}});
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(SaveDictionary(path, many), Error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("exc_rus.txt")});
}

TEST(DictionaryFile, BadInputReadsWithoutHarm) {
    std::mt19937 rng(12);
    std::string noise(20 * 1024 * 1024, '\0');
    for (char& c : noise) c = char(rng());
    const DictionaryContent random = parseDictionary(noise);  // stops at the first NUL
    (void)random;
    for (char& c : noise)
        if (c == 0) c = 1;
    const DictionaryContent big = parseDictionary(noise);
    EXPECT_GT(big.nextId, 1000);
    const std::string longLine = std::string(100000, 'a') + " :\t<" + std::string(100000, '+') +
                                 "> " + std::string(100000, 'f');
    const DictionaryContent longOne = parseDictionary(longLine);
    ASSERT_EQ(longOne.entries.size(), 1u);
    EXPECT_EQ(longOne.entries[0].Word.size(), 100000);
    EXPECT_EQ(longOne.entries[0].Flags.size(), 100000);
}

TEST(DictionaryFile, TheProgramsDataFolderIsMadeForAMissingDictionary) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString path = dir.filePath(QStringLiteral("zvuchar/exc_rus.txt"));
    ASSERT_EQ(path, defaultDictionaryFileName());
    int warnings = 0;
    EXPECT_NO_THROW(LoadDictionary(path, [&](const QString&) { ++warnings; }));
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(readBytes(path), formatDictionary({}));
    // Any other missing folder is not made.
    EXPECT_THROW(LoadDictionary(dir.filePath(QStringLiteral("other/exc_rus.txt")), {}), Error);
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST(DictionaryFile, APathThatIsNoRegularFileOrTooLargeIsAClearErrorAtOnce) {
    // A FIFO would block the open for good, /dev/zero never ends, and a huge file would be
    // held whole: each is refused before anything is read. Each read runs in a child that
    // an alarm ends and a memory limit bounds, so that a hang or a flood fails the case.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(300) << 20));  // sparse: no disk used
    }
    struct Case {
        QString path;
        const char* says;  // in the error
    };
    const Case cases[] = {
        {fifo, "не обычный файл"},
        {QStringLiteral("/dev/zero"), "не обычный файл"},
        {huge, "256 МБ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(result[0]);
            ::alarm(10);
            const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            ::setrlimit(RLIMIT_AS, &limit);
#else
            (void)limit;
#endif
            std::string said;
            try {
                LoadDictionary(c.path, {});
                said = "no error";
            } catch (const Error& e) {
                said = e.message().toStdString();
            } catch (const std::exception& e) {  // the child must not go on with the tests
                said = std::string("exception: ") + e.what();
            }
            // Speech takes such a file as no dictionary, as it does a missing one.
            LexiconFile speech;
            said += speech.current(c.path).empty() ? "\nempty" : "\nentries";
            [[maybe_unused]] const ssize_t n = ::write(result[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(result[1]);
        std::string said;
        char buffer[1024];
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(result[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        const QString message = QString::fromStdString(said);
        EXPECT_TRUE(message.contains(c.path)) << said;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << said;
        EXPECT_TRUE(message.endsWith(QStringLiteral("\nempty"))) << said;
    }
}
