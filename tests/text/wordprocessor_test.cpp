// Real conversions through LibreOffice. Each start of it takes seconds, so the
// documents are made once, by LibreOffice itself, and every conversion lives here.
#include "Error.h"
#include "MessageRecorder.h"
#include "Needs.h"
#include "TextFile.h"
#include "WordProcessor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace zv;

namespace {
using Recorder = zv::test::MessageRecorder;

// Every temporary file, the word processor's included, goes to this folder, which must
// be empty again after each load.
class WordProcessorTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        docs_ = new QTemporaryDir;
        ASSERT_TRUE(docs_->isValid());
        ZV_NEED(!QStandardPaths::findExecutable("soffice").isEmpty(), "no soffice");
        const QString html = docs_->filePath("source.html");
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
                "<p>Глава первая — «Ёлка»</p><p>Мороз и солнце; день чудесный!</p></body></html>");
        f.close();
        make(html, "doc:MS Word 97", "book.doc");
        make(html, "rtf:Rich Text Format", "book.rtf");
        make(html, "html:HTML (StarWriter)", "book.html");
        ASSERT_TRUE(QFile::copy(docs_->filePath("book.html"), docs_->filePath("book.htm")));
    }
    static void TearDownTestSuite() {
        delete docs_;
        docs_ = nullptr;
    }

    static void make(const QString& from, const QString& filter, const QString& name) {
        QTemporaryDir profile, out;
        QProcess p;
        p.start("soffice", {"-env:UserInstallation=file://" + profile.path(), "--headless",
                            "--convert-to", filter, "--outdir", out.path(), from});
        ASSERT_TRUE(p.waitForFinished(120000)) << p.errorString().toStdString();
        const QStringList made = QDir(out.path()).entryList(QDir::Files);
        ASSERT_EQ(made.size(), 1) << p.readAll().toStdString();
        ASSERT_TRUE(QFile::rename(out.filePath(made[0]), docs_->filePath(name)));
    }

    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp_); }

    QStringList leftInTemp() const {
        return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QTemporaryDir* docs_;
    QTemporaryDir tmp_;
    QByteArray oldTmp_;
};
QTemporaryDir* WordProcessorTest::docs_ = nullptr;

// "Глава первая - "Ёлка"" and "Мороз и солнце; день чудесный!" in Windows-1251.
const std::string kLine1 =
    "\xC3\xEB\xE0\xE2\xE0 \xEF\xE5\xF0\xE2\xE0\xFF \x97 \xAB\xA8\xEB\xEA\xE0\xBB";
const std::string kLine2 = "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; \xE4\xE5\xED\xFC "
                           "\xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9!";
}  // namespace

TEST_F(WordProcessorTest, DocumentsConvertToWindows1251TextAndLeaveNothingBehind) {
    for (const char* name : {"book.doc", "book.rtf", "book.html", "book.htm"}) {
        SCOPED_TRACE(name);
        Recorder r;
        // The window's timers (and painting) go on while the word processor works.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        const std::string text = LoadTextFile(docs_->filePath(name), r.messages());
        timer.stop();
        EXPECT_GT(ticks, 0);
        EXPECT_TRUE(r.errors.isEmpty());
        EXPECT_TRUE(r.plains.isEmpty());
        EXPECT_NE(text.find(kLine1 + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(kLine2 + "\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(leftInTemp(), QStringList());
    }
}

TEST_F(WordProcessorTest, NoWordProcessorIsTold) {
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tmp_.path()));
    Recorder r;
    const std::string text = LoadTextFile(docs_->filePath("book.doc"), r.messages());
    qputenv("PATH", oldPath);
    EXPECT_EQ(text, "");
    EXPECT_EQ(r.plains, QStringList{"Could not start MS Word"});
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST_F(WordProcessorTest, AConversionThatTakesTooLongIsAbandonedWithAnError) {
    const int old = WordProcessor::timeoutMs();
    WordProcessor::setTimeoutMs(1);
    Recorder r;
    try {
        LoadTextFile(docs_->filePath("book.rtf"), r.messages());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(
            e.message().startsWith(QString::fromUtf8("Текстовый процессор не преобразовал файл «")))
            << e.message().toStdString();
    }
    WordProcessor::setTimeoutMs(old);
    EXPECT_EQ(leftInTemp(), QStringList());
}

// A damaged Word document: the header of a real one, so that LibreOffice takes it for a
// Word document (bytes it does not recognise it reads as plain text, without an error),
// and scrambled bytes after it. The conversion ends with a clear error, at once, and
// leaves no temporary file.
TEST_F(WordProcessorTest, ADamagedDocumentGivesAClearErrorAndLeavesNothingBehind) {
    std::string bytes = readFileBytes(docs_->filePath("book.doc"));
    ASSERT_GT(bytes.size(), 1024u);
    std::mt19937 rng(3);
    for (std::size_t i = 512; i < bytes.size(); ++i) bytes[i] = static_cast<char>(rng());
    const QString damaged = tmp_.filePath("damaged.doc");
    writeFileAtomically(damaged, bytes);
    Recorder r;
    QElapsedTimer clock;
    clock.start();
    try {
        LoadTextFile(damaged, r.messages());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(
            QString::fromUtf8("Текстовый процессор не смог преобразовать файл «") + damaged +
            QString::fromUtf8("»")))
            << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 60000);  // well inside the conversion's own time limit
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.plains.isEmpty());
    QFile::remove(damaged);
    EXPECT_EQ(leftInTemp(), QStringList());
}

// A document whose name is Windows-1251 bytes (not valid UTF-8) converts like any other.
TEST_F(WordProcessorTest, ADocumentNamedInWindows1251IsConverted) {
    const QByteArray raw =
        QFile::encodeName(tmp_.path()) + "/\xCA\xED\xE8\xE3\xE0.rtf";  // "Книга.rtf"
    const std::string bytes = readFileBytes(docs_->filePath("book.rtf"));
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    Recorder r;
    const std::string text =
        LoadTextFile(tmp_.filePath(QString::fromUtf8("Книга.rtf")), r.messages());
    ::unlink(raw.constData());
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u'|').toStdString();
    EXPECT_NE(text.find(kLine1 + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(WordProcessorTest, CallsOutOfOrderRaise) {
    auto word = WordProcessor::create();
    ASSERT_TRUE(word);
    EXPECT_THROW(word->FileSaveAs(tmp_.filePath("x.txt"), WordProcessor::FormatText), Error);
    word->AppClose();
    EXPECT_THROW(word->FileOpen(docs_->filePath("book.rtf")), Error);
    word.reset();
    EXPECT_EQ(leftInTemp(), QStringList());
}
