// An EPUB as a real producer writes it: LibreOffice converts a small document, the
// loader reads it, and the same book with a content document taken out is refused.
#include "Cp1251.h"
#include "Error.h"
#include "Needs.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zv;

namespace {
// The book is converted once and kept in a folder that the tests share, so a test that alters the
// book has to work on its own copy.
class LibreOfficeEpub : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves dir_ null, and SetUp hands that null to ZV_NEED before each test
        // body can use it.
        if (QStandardPaths::findExecutable("soffice").isEmpty()) return;
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        const QString html = dir_->filePath("source.html");
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta charset=\"utf-8\"><title>Книга</title></head><body>"
                "<h1>Глава первая</h1><p>Мороз и солнце; день чудесный!</p>"
                "<p>Ещё ты дремлешь, друг прелестный — «пора», ✓.</p>"
                "<ul><li>один</li><li>два</li></ul></body></html>");
        // Closing flushes what QFile still buffers; soffice opens the file by name and could
        // otherwise read a cut one.
        f.close();
        // Both folders vanish when this function returns, so the book has to be moved into dir_
        // before that. The fresh profile keeps the run apart from the user's settings and from an
        // office already running.
        QTemporaryDir profile, out;
        QProcess p;
        p.start("soffice", {"-env:UserInstallation=file://" + profile.path(), "--headless",
                            "--infilter=HTML (StarWriter)", "--convert-to", "epub", "--outdir",
                            out.path(), html});
        ASSERT_TRUE(p.waitForFinished(120000)) << p.errorString().toStdString();
        // The rename doubles as the check that a book was made: soffice names its output after
        // source.html, and without that file the rename fails and prints what soffice said.
        ASSERT_TRUE(QFile::rename(out.filePath("source.epub"), dir_->filePath("book.epub")))
            << p.readAll().toStdString();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ZV_NEED(dir_, "no soffice"); }
    static QTemporaryDir* dir_;
};
QTemporaryDir* LibreOfficeEpub::dir_ = nullptr;

TEST_F(LibreOfficeEpub, ItsBookLoadsParagraphByParagraph) {
    LoadReport report;
    EXPECT_EQ(LoadTextFile(dir_->filePath("book.epub"), {}, &report),
              cp1251("Глава первая\r\nМороз и солнце; день чудесный!\r\n"
                     "Ещё ты дремлешь, друг прелестный — «пора», ?.\r\nодин\r\nдва\r\n"));
    // Only the check mark has no place in Windows-1251; the dash, the guillemets and the letter ё
    // do, so the count is one.
    EXPECT_EQ(report.replacedCharacters, 1);
}

TEST_F(LibreOfficeEpub, WithoutItsContentDocumentItIsRefused) {
    const QString path = dir_->filePath("damaged.epub");
    ASSERT_TRUE(QFile::copy(dir_->filePath("book.epub"), path));
    // Take out the one document of the spine, whatever LibreOffice named it.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, nullptr);
    ASSERT_NE(z, nullptr);
    int removed = 0;
    // Deleting an entry does not renumber the others while the archive is open, so the loop can go
    // on by index.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
        if (name.endsWith(".xhtml") && !name.contains("toc") &&
            zip_delete(z, static_cast<zip_uint64_t>(i)) == 0)
            ++removed;
    }
    // With none removed the book would still be whole, and with several the spine would not be the
    // single document this test counts on.
    ASSERT_EQ(removed, 1);
    // libzip writes the deletion to disk only on closing, so this must come before the load.
    ASSERT_EQ(zip_close(z), 0);
    try {
        LoadTextFile(path, {});
        FAIL() << "loaded";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Книга EPUB «") + path +
                                           QString::fromUtf8("» повреждена")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("указанного в порядке чтения")))
            << e.message().toStdString();
    }
}

}  // namespace
