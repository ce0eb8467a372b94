// Books through the window: the open command on FB2, zipped FB2 and UTF-8 text, the
// replaced-character count in the status bar, a damaged book refused with everything
// left as it was, and a book named on the command line.
#include "Application.h"
#include "Cp1251.h"
#include "ErrorReport.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "ProjectFile.h"
#include "StatusBar.h"
#include "ZipMaker.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;
using zv::test::writeBytes;

namespace {
// The sample holds two cases the loader must handle: a double space, which comes out as one, and
// ✓, which has no cp1251 code and comes out as "?". The title and the paragraph each become a line
// ending in CRLF, so the memo should hold "Глава\r\nМороз и солнце ?\r\n" with one replaced
// character.
const std::string kFb2 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><body><title><p>Глава</p></title>"
    "<section><p>Мороз  и солнце ✓</p></section></body></FictionBook>";

// Runs the real open command with its file dialog replaced by a hook. A test sets answer, writes a
// file at that path, calls Open_FileExecute, then reads the form's fields and the messages
// collected in fx.
class OpenBooks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The lambda reads answer when the dialog would run, not when it is installed, so one test
        // can open several files in turn just by reassigning it.
        form().ExecuteFileDialog = [this](QFileDialog*) { return answer; };
    }
    TForm1& form() { return *fx.form; }
    QString panel1() { return form().StatusBar1->panelText(1); }
    // value(0) gives an empty string when nothing is selected, so a missing proposal fails the
    // comparison instead of stopping the run.
    QString proposedSaveName() { return form().SaveDialog->selectedFiles().value(0); }

    FormFixture fx;
    QTemporaryDir dir;
    QString answer;
};

TEST_F(OpenBooks, AZippedFb2IsOneBookWithOneName) {
    answer = dir.filePath(QString::fromUtf8("Война и мир.fb2.zip"));
    zv::test::writeZip(answer, {{"book.fb2", kFb2}});
    form().Open_FileExecute();
    EXPECT_TRUE(fx.messages.empty());
    EXPECT_EQ(form().MemoMane->Text(), cp1251("Глава\r\nМороз и солнце ?\r\n"));
    // Both suffixes go: "Война и мир.fb2.zip" gives "Война и мир" here and "Война и мир.txt" as
    // the proposed save name, while the window title keeps the full file name.
    EXPECT_EQ(form().Edit_File->text(), QString::fromUtf8("Война и мир"));
    EXPECT_EQ(form().Edit_Start->text(), "0");
    EXPECT_EQ(form().SourceFileName, answer);
    EXPECT_EQ(form().windowTitle(), QString::fromUtf8("Загружен файл - Война и мир.fb2.zip"));
    EXPECT_EQ(proposedSaveName(), dir.filePath(QString::fromUtf8("Война и мир.txt")));
    EXPECT_EQ(panel1(), QString::fromUtf8("Заменено символов: 1"));
}

TEST_F(OpenBooks, TheReplacedCountShowsOnlyWhenCharactersWereReplaced) {
    const QString before = panel1();
    answer = dir.filePath("clean.txt");
    // The byte order mark must not reach the text. The long dash and the angle quotes become "-"
    // and plain quotes, and these substitutions don't count as replaced characters.
    writeBytes(answer, "\xEF\xBB\xBF" + std::string("Ёлка — «ёж»\n"));
    form().Open_FileExecute();
    EXPECT_EQ(form().MemoMane->Text(), cp1251("Ёлка - \"ёж\"\r\n"));
    EXPECT_EQ(panel1(), before);  // nothing replaced: the panel is left alone

    answer = dir.filePath("mixed.txt");
    // The emoji takes two UTF-16 units but must give one "?" and add one to the count, so ✓, 中 and
    // 😀 make three.
    writeBytes(answer, "Да ✓ 中 😀\n");
    form().Open_FileExecute();
    EXPECT_EQ(form().MemoMane->Text(), cp1251("Да ? ? ?\r\n"));
    EXPECT_EQ(panel1(), QString::fromUtf8("Заменено символов: 3"));

    // The next clean load gives the panel back its reading position.
    answer = dir.filePath("clean.txt");
    form().Open_FileExecute();
    EXPECT_EQ(panel1(), QString::fromUtf8("Позиция чтения: 0"));
}

TEST_F(OpenBooks, ADamagedBookIsReportedAndLeavesEverythingAsItWas) {
    form().MemoMane->setText("old text\r\n");
    form().Edit_File->setText("old book");
    form().SourceFileName = "/old/source.txt";
    form().setWindowTitle("old caption");
    answer = dir.filePath("broken.fb2");
    // The p element is still open when body closes, so the XML is not well formed.
    writeBytes(answer, "<FictionBook><body><p>x</body></FictionBook>");
    // guarded turns the error thrown by the command into a message box, which the fixture records;
    // called bare, the error would leave the test body.
    guarded([&] { form().Open_FileExecute(); });
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(fx.messages[0].text.startsWith(QString::fromUtf8("Книга FB2 «") + answer +
                                               QString::fromUtf8("» повреждена")))
        << fx.messages[0].text.toStdString();
    EXPECT_EQ(form().MemoMane->Text(), "old text\r\n");
    EXPECT_EQ(form().Edit_File->text(), "old book");
    EXPECT_EQ(form().SourceFileName, "/old/source.txt");
    EXPECT_EQ(form().windowTitle(), "old caption");
}

TEST_F(OpenBooks, ABookNamedOnTheCommandLineOpensOnceTheLoopRuns) {
    const QString book = dir.filePath(QString::fromUtf8("Книга.fb2"));
    writeBytes(book, kFb2);
    struct Case {
        const char* what;
        QString argument;
    };
    // The relative path case depends on the current directory, which is shared by the whole
    // process, so it is saved here and put back after the loop.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const Case cases[] = {
        {"a relative path", QString::fromUtf8("Книга.fb2")},
        {"an absolute path", book},
        {"a file URL", QUrl::fromLocalFile(book).toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the text and the source name makes each case prove its own load, since all
        // three end with the same values.
        form().MemoMane->setText("");
        form().SourceFileName.clear();
        openFromCommandLine(form(), {"zvuchar", c.argument});
        EXPECT_EQ(form().MemoMane->Text(), "");  // not before the message loop runs
        // openFromCommandLine only queues the opening; this call delivers it.
        QCoreApplication::processEvents();
        EXPECT_EQ(form().SourceFileName, book);
        EXPECT_EQ(form().MemoMane->Text(), cp1251("Глава\r\nМороз и солнце ?\r\n"));
        EXPECT_EQ(form().Edit_File->text(), QString::fromUtf8("Книга"));
    }
    QDir::setCurrent(oldCwd);

    // No argument: nothing is opened. A missing file: the open command's message, and the
    // text stays as it was.
    form().SourceFileName.clear();
    // The first argument is the program's own name, so a list of one names no book.
    openFromCommandLine(form(), {"zvuchar"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(form().SourceFileName.isEmpty());
    EXPECT_TRUE(fx.messages.empty());
    openFromCommandLine(form(), {"zvuchar", dir.filePath("missing.epub")});
    QCoreApplication::processEvents();
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_TRUE(fx.messages[0].text.startsWith(QString::fromUtf8("Отсутствует файл:")));
    EXPECT_TRUE(form().SourceFileName.isEmpty());
    EXPECT_EQ(form().MemoMane->Text(), cp1251("Глава\r\nМороз и солнце ?\r\n"));
}

TEST(OpenBooksAtStart, TheCommandLineBookOpensAfterTheLastProject) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("project.txt");
    writeBytes(text, cp1251("Текст проекта\r\n"));
    QString project;
    // project goes in empty and comes back holding the project file's path, which the settings
    // below need.
    WriteProjectFile(project, text, 5, "proj");
    const std::string settings =
        "[Vid]\r\nLoadLastProject=1\r\nLastLoadProject_FileName=" + project.toStdString() + "\r\n";
    // The settings go in through the constructor because the last project is loaded while the form
    // starts up.
    FormFixture fx({}, settings);
    TForm1& form = *fx.form;
    // Without this check the test could pass with no project loaded, and the order of the two
    // openings would go untested.
    ASSERT_EQ(form.MemoMane->Text(), cp1251("Текст проекта\r\n"));  // the autoload ran at start-up

    const QString book = dir.filePath("book.fb2");
    writeBytes(book, kFb2);
    openFromCommandLine(form, {"zvuchar", book});
    QCoreApplication::processEvents();
    EXPECT_EQ(form.MemoMane->Text(), cp1251("Глава\r\nМороз и солнце ?\r\n"));
    EXPECT_EQ(form.SourceFileName, book);
    EXPECT_EQ(form.Edit_Start->text(), "0");
    EXPECT_EQ(form.ProjectFileName, project);  // as opening a text file leaves it
    EXPECT_TRUE(fx.messages.empty());
}

}  // namespace
