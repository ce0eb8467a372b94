// The open and save commands and the last-project autoload, through the window's
// handlers with the dialogs answered by the test.
#include "BookStructure.h"
#include "Cp1251.h"
#include "Error.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "FormFixture.h"
#include "ProjectFile.h"
#include "TextFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zv;
using zv::test::FormFixture;

namespace {
using zv::test::readBytes;
using zv::test::writeBytes;
// Drives the window's open, save and autoload handlers on files in a temporary folder and compares
// the window's state before and after. No dialog appears: a replacement function notes which
// dialog was asked and returns the test's answer, so a test sets the answer, calls the command,
// then checks the state and the messages shown. The main text is compared as Windows-1251 bytes
// with CR LF line ends, while names and captions are Unicode, hence the byte escapes beside UTF-8
// literals. The fields start with recognisable old values, so one left alone is told apart from
// one rewritten.
const QString kCaption = QString::fromUtf8("Загружен файл - ");

// A window in a known state, with a folder holding a book and the dialogs answered
// by `answer` (empty text: the user cancels).
class OpenSave : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QString::fromUtf8("Книга.txt"));
        // "Глава 1" with untidy blanks, a blank line, a one-character line.
        writeBytes(book, "  \xC3\xEB\xE0\xE2\xE0  1 \n\n7\r\n\xAB\xC4\xE0\xBB\r\n");
        // Stands in for running the dialog. It reads the answer at the time of the call, so a test
        // may change it between commands.
        form().ExecuteFileDialog = [this](QFileDialog* d) {
            asked.push_back(d);
            return answer;
        };
        form().MemoMane->setText("old text\r\n");
        form().Edit_Start->setText("123");
        form().Edit_File->setText("old book");
        form().SourceFileName = "/old/source.txt";
        form().ProjectFileName = "/old/source.zvc";
        form().setWindowTitle("old caption");
    }
    TForm1& form() { return *fx.form; }

    struct State {
        std::string text;
        QString start, book, source, project, caption;
        // The defaulted comparison covers all six fields, so a test that expects no change need
        // not name them.
        bool operator==(const State&) const = default;
    };
    State state() {
        return {form().MemoMane->Text(), form().Edit_Start->text(), form().Edit_File->text(),
                form().SourceFileName,   form().ProjectFileName,    form().windowTitle()};
    }
    // Gives an empty string when the dialog has nothing selected.
    QString proposedSaveName() { return form().SaveDialog->selectedFiles().value(0); }

    FormFixture fx;
    QTemporaryDir dir;
    QString book;
    QString answer;
    // Kept in the order of asking and compared by pointer, which shows both which dialogs were
    // used and how often.
    std::vector<QFileDialog*> asked;
};

TEST_F(OpenSave, TheDialogsFiltersAndDefaultExtension) {
    EXPECT_EQ(form().OpenDialog->nameFilters(),
              (QStringList{
                  QString::fromUtf8("Все поддерживаемые (*.txt *.doc *.rtf *.html *.htm *.fb2 "
                                    "*.fb2.zip *.epub *.zvc)"),
                  QString::fromUtf8("Текстовые файлы *.txt; *.doc; *.rtf; *.html; *.htm "
                                    "(*.txt *.doc *.rtf *.html *.htm)"),
                  QString::fromUtf8("Проект Звучаря *.zvc (*.zvc)"),
                  QString::fromUtf8("Книги *.fb2; *.fb2.zip; *.epub (*.fb2 *.fb2.zip *.epub)"),
                  QString::fromUtf8("Все файлы (*)")}));
    EXPECT_EQ(form().OpenDialog->defaultSuffix(), "txt");
    // AnyFile lets a typed name that does not exist through to the command, which then shows its
    // own message.
    EXPECT_EQ(form().OpenDialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(form().SaveDialog->nameFilters(),
              QStringList{QString::fromUtf8("Текстовые файлы *.txt (*.txt)")});
    EXPECT_EQ(form().SaveDialog->defaultSuffix(), "txt");
    // Saving over an existing file asks no question.
    EXPECT_TRUE(form().SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
}

// The filter the dialog opens with shows every file the open command reads, and only those.
TEST_F(OpenSave, TheOpenDialogShowsEveryBookAtFirst) {
    QTemporaryDir folder;
    // Listed in name order, because the sorted directory listing is compared with it directly.
    const QStringList opened{"a.txt", "b.doc",     "c.rtf",  "d.html", "e.htm",
                             "f.fb2", "g.fb2.zip", "h.epub", "i.zvc"};
    const QStringList others{"song.mp3", "notes.TXT", "book.zip", "book.fb2.bak"};
    for (const QString& name : opened + others) writeBytes(folder.filePath(name), "x");

    // The dialog hides the patterns from the filter's name; the full filter holds them.
    const QString shown = form().OpenDialog->selectedNameFilter();
    const QStringList filters = form().OpenDialog->nameFilters();
    const auto full = std::find_if(filters.begin(), filters.end(), [&](const QString& f) {
        return f.startsWith(shown + QLatin1String(" ("));
    });
    ASSERT_NE(full, filters.end()) << shown.toStdString();
    // Takes what follows the first bracket and drops the closing one: "Name (*.fb2 *.epub)" gives
    // "*.fb2 *.epub".
    const QString patterns = full->section(u'(', 1).chopped(1);
    QDir dir(folder.path());
    // Extensions are compared letter case included, so "notes.TXT" is no text.
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setSorting(QDir::Name);
    dir.setNameFilters(patterns.split(u' '));
    EXPECT_EQ(dir.entryList(), opened) << shown.toStdString();
    // The other half of the check: what the filter shows must also be known to the loader, with
    // projects going their own way.
    for (const QString& name : opened)
        EXPECT_TRUE(isTextFileExtension(textFileExtension(name)) ||
                    fileExtension(name) == QLatin1String(".zvc"))
            << name.toStdString();
}

TEST_F(OpenSave, OpeningATextFileFormatsItAndMakesItTheSource) {
    answer = book;
    form().Open_FileExecute();
    ASSERT_EQ(asked, std::vector<QFileDialog*>{form().OpenDialog});
    EXPECT_TRUE(fx.messages.empty());
    // The formatter has trimmed and joined the blanks, dropped the empty and the one-character
    // line and turned the angle quotes into straight ones. The start goes back to 0, while the
    // project's name is kept.
    EXPECT_EQ(state(),
              (State{"\xC3\xEB\xE0\xE2\xE0 1\r\n\"\xC4\xE0\"\r\n", "0", QString::fromUtf8("Книга"),
                     book, "/old/source.zvc", kCaption + QString::fromUtf8("Книга.txt")}));
    // 7 characters and a line end of 2, then 4 and 2, make 15.
    EXPECT_EQ(form().RunState.TextLength, 15);  // the change handler ran
    EXPECT_TRUE(form().InfoPanel->isHidden());
    // The overlay is hidden but keeps its last value and label, which shows that the formatting
    // ran with it to the end.
    EXPECT_EQ(form().InfoProgressBar->value(), 100);
    EXPECT_EQ(form().InfoLabel->text(),
              QString::fromUtf8("Подождите, идет форматирование текста..."));
    // Saving at once proposes the source itself.
    EXPECT_EQ(proposedSaveName(), book);
}

// A book of some megabytes is read, formatted and shown off the window thread, in
// slices; what arrives must be the whole formatted text with its chapters in place, and
// the project's text the same way.
TEST_F(OpenSave, ABigBookArrivesWholeWithItsChaptersInPlace) {
    // The first chapter heading has blanks around it, so formatting shifts the text and the
    // chapter positions have to follow.
    std::string raw = cp1251("  Глава 1 \r\n");
    const std::string words[] = {cp1251("утро"), cp1251("«над»"), cp1251("рекой —"), "  "};
    for (int i = 0; raw.size() < 3u * 1000 * 1000; ++i) {
        // A line is about 68 bytes, so there are some 44,000 of them, and this heading lies over a
        // megabyte into the text.
        if (i == 20000) raw += cp1251("Часть вторая\r\n");
        // Adding the line number turns the word order from line to line, so that blanks, quotes
        // and dashes fall in different places.
        for (int w = 0; w < 12; ++w) raw += words[(i + w) % 4] + ' ';
        raw += i % 9 == 4 ? "\n" : i % 10 == 5 ? "\r" : "\r\n";
    }
    // The text ends without a line end, so the last line is tested too.
    raw += cp1251("Эпилог\r\nконец");
    writeBytes(book, raw);
    SilentOverlay quiet;
    LoadReport expectedReport;
    // The expected text comes from calling the loader and the formatter directly, without the
    // window.
    std::string expected = LoadTextFile(book, {}, &expectedReport);
    expected = formatBook(quiet, expected, expectedReport.book);
    // Makes sure the material has its three chapters before the window's are compared with them.
    ASSERT_EQ(expectedReport.book.chapters.size(), 3u);

    const QString project = dir.filePath("book.zvc");
    // A project's lines are the path of the text, the start number and the book's name.
    writeBytes(project, encodeProjectPath(book) + "\r\n777\r\nbook\r\n");
    for (const QString& path : {book, project}) {
        SCOPED_TRACE(path.toStdString());
        // Put back for each pass; otherwise the project's pass could succeed with the text left by
        // the first.
        form().MemoMane->setText("old text\r\n");
        answer = path;
        form().Open_FileExecute();
        EXPECT_TRUE(fx.messages.empty());
        // EXPECT_TRUE keeps a failure from printing two texts of megabytes.
        EXPECT_TRUE(form().MemoMane->Text() == expected);
        // The document counts one character for each line end and one for the end of the last
        // block. "ab", CR LF, "cd" is 6 bytes with one LF: 6 - 1 + 1 = 6 characters.
        EXPECT_EQ(form().MemoMane->document()->characterCount(),
                  static_cast<int>(expected.size() - std::count(expected.begin(), expected.end(), '\n') + 1));
        // Unlike the document's own count, this one takes CR LF as two.
        EXPECT_EQ(form().RunState.TextLength, static_cast<int>(expected.size()));
        EXPECT_EQ(form().Edit_Start->text(), path == book ? "0" : "777");
        EXPECT_EQ(form().MemoMane->SelStart(), 0);
        EXPECT_FALSE(form().MemoMane->document()->isModified());
        EXPECT_TRUE(form().InfoPanel->isHidden());
        EXPECT_EQ(form().InfoProgressBar->value(), 100);
        QStringList titles;
        // A chapter's position is a byte offset into the formatted text. Windows-1251 has one byte
        // per character, so the title's length in characters is also its length in bytes.
        for (const BookChapter& c : form().Book.chapters) {
            titles << c.title;
            EXPECT_EQ(fromCp1251(std::string_view(expected).substr(std::size_t(c.position),
                                                                   std::size_t(c.title.size()))),
                      c.title);
        }
        EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Глава 1"), QString::fromUtf8("Часть вторая"),
                                       QString::fromUtf8("Эпилог")}));
    }
}

TEST_F(OpenSave, ADocumentsSaveNameGetsTheTextExtension) {
    // With no word processor on the PATH the document loads as empty text after the
    // plain message; the rest of the command still runs.
    const QString doc = dir.filePath("report.v2.doc");
    writeBytes(doc, "not really a document");
    const QByteArray oldPath = qgetenv("PATH");
    // The temporary folder holds no programs, so a word processor cannot be found even on a
    // machine that has one.
    qputenv("PATH", QFile::encodeName(dir.path()));
    answer = doc;
    form().Open_FileExecute();
    // Restored before the assertions, as a failing ASSERT leaves the test at once and would pass
    // the changed PATH on to later tests.
    qputenv("PATH", oldPath);
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(fx.messages[0].text, "Could not start MS Word");
    // Only the last extension is cut off: "report.v2.doc" gives the book name "report.v2".
    EXPECT_EQ(state(),
              (State{"", "0", "report.v2", doc, "/old/source.zvc", kCaption + "report.v2.doc"}));
    EXPECT_EQ(proposedSaveName(), dir.filePath("report.v2.txt"));
}

TEST_F(OpenSave, UnrecognisedExtensionsEmptyTheTextAndChangeNothingElse) {
    // Extensions are matched with their letter case, so "TXT" and "ZVC" are as unknown as "docx"
    // or none at all.
    for (const char* name : {"Книга.TXT", "Книга.docx", "Книга", "проект.ZVC"}) {
        SCOPED_TRACE(name);
        answer = dir.filePath(QString::fromUtf8(name));
        writeBytes(answer, "some text\r\n");
        form().MemoMane->setText("old text\r\n");
        // Taken after the old text is put back, so that the emptied text is the single difference
        // allowed.
        State expected = state();
        expected.text = "";
        form().Open_FileExecute();
        EXPECT_TRUE(fx.messages.empty());
        EXPECT_EQ(state(), expected);
    }
}

TEST_F(OpenSave, AMissingFileOrProjectKeepsTheTextAndItsState) {
    // This file is never created; the project below exists but points to it.
    const QString moved = dir.filePath("moved.txt");
    const QString movedProject = dir.filePath("moved.zvc");
    writeBytes(movedProject, QFile::encodeName(moved).toStdString() + "\r\n10001\r\nbook\r\n");
    const QString missingFile =
        QString::fromUtf8("Отсутствует файл:\n\n%1\n\nЗагрузка файла отменена");
    const QString missingProject =
        QString::fromUtf8("Отсутствует файл проекта:\n\n%1\n\nЗагрузка файла проекта отменена");
    struct Case {
        const char* what;
        QString path;
        QString message;
    } cases[] = {
        {"a typed name that does not exist", dir.filePath("missing.txt"),
         missingFile.arg(dir.filePath("missing.txt"))},
        {"a project whose text has moved", movedProject, missingFile.arg(moved)},
        {"a project that does not exist", dir.filePath("gone.zvc"),
         missingProject.arg(dir.filePath("gone.zvc"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, as exactly one message is expected from each.
        fx.messages.clear();
        // A successful load leaves the document unmodified, so a flag that is still set shows that
        // the text was not replaced.
        form().MemoMane->document()->setModified(true);
        const State before = state();
        // The save dialog's proposal is not part of State and is compared separately.
        const QString proposed = proposedSaveName();
        answer = c.path;
        form().Open_FileExecute();
        ASSERT_EQ(fx.messages.size(), 1u);
        EXPECT_EQ(fx.messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(fx.messages[0].text, c.message);
        EXPECT_EQ(state(), before);
        EXPECT_TRUE(form().MemoMane->document()->isModified());
        EXPECT_EQ(proposedSaveName(), proposed);
    }
}

TEST_F(OpenSave, AProjectIsReadOnceWhenItIsOpened) {
    // The word processor is missing, so loading the project's document shows a message
    // before the text arrives; the project is rewritten meanwhile, and the lines applied
    // must all be those of the file as it was read.
    const QString project = dir.filePath("book.zvc");
    const QString first = dir.filePath("first.doc");
    const QString second = dir.filePath("second.doc");
    writeBytes(first, "not really a document");
    writeBytes(second, "not really a document");
    struct Case {
        const char* what;
        bool atStart;
    } cases[] = {{"the open command", false}, {"the autoload at start-up", true}};
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, because the message handler of the previous one left the
        // second version in the file.
        writeBytes(project, QFile::encodeName(first).toStdString() + "\r\n100\r\nfirst book\r\n");
        int shown = 0;
        // Runs while the load is waiting on its message, which is the moment when the file
        // changes. A second reading of the project after that would bring in 200 and "second
        // book".
        setMessageSink([&](const MessageRecord&) {
            ++shown;
            writeBytes(project,
                       QFile::encodeName(second).toStdString() + "\r\n200\r\nsecond book\r\n");
            return QMessageBox::Ok;
        });
        if (c.atStart) {
            form().LoadLastProject->setChecked(true);
            form().ProjectFileName = project;
            form().LoadLastProjectAtStart();
        } else {
            answer = project;
            form().Open_FileExecute();
        }
        // One message means that one document was tried.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(state(),
                  (State{"", "100", "first book", first, project, kCaption + "first.doc"}));
        EXPECT_EQ(proposedSaveName(), dir.filePath("first.txt"));
    }
    qputenv("PATH", oldPath);
    // The handler above refers to local variables of this test and must not outlive them. This one
    // records into the fixture again.
    setMessageSink([this](const MessageRecord& m) {
        fx.messages.push_back(m);
        return QMessageBox::Ok;
    });
}

TEST_F(OpenSave, CancellingChangesNothing) {
    const State before = state();
    answer.clear();
    form().Open_FileExecute();
    form().Save_FileExecute();
    // Both commands did ask, so the unchanged state comes from cancelling and not from commands
    // that did nothing.
    EXPECT_EQ(asked, (std::vector<QFileDialog*>{form().OpenDialog, form().SaveDialog}));
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(fx.messages.empty());
}

TEST_F(OpenSave, OpeningAProjectRestoresWhereTheRecordingStopped) {
    const QString project = dir.filePath("book.zvc");
    // Line 1 is Windows-1251: the folder is ASCII, the name "Книга.txt".
    writeBytes(project, QFile::encodeName(dir.path()).toStdString() +
                            "/\xCA\xED\xE8\xE3\xE0.txt\r\n10001\r\n\xCA\xED\xE8\xE3\xE0 1\r\n");
    answer = project;
    form().Open_FileExecute();
    EXPECT_TRUE(fx.messages.empty());
    // The project's third line, "Книга 1", takes precedence over the name "Книга" that the text
    // file alone would give.
    EXPECT_EQ(state(), (State{"\xC3\xEB\xE0\xE2\xE0 1\r\n\"\xC4\xE0\"\r\n", "10001",
                              QString::fromUtf8("Книга 1"), book, project,
                              kCaption + QString::fromUtf8("Книга.txt")}));
    EXPECT_EQ(proposedSaveName(), book);
}

TEST_F(OpenSave, AProjectWhoseLine2IsEmptyLeavesTheStartEmpty) {
    const QString project = dir.filePath("book.zvc");
    writeBytes(project, encodeProjectPath(book) + "\r\n\r\nbook\r\n");
    answer = project;
    form().Open_FileExecute();
    EXPECT_TRUE(fx.messages.empty());
    // An empty second line is carried over as it is and does not become "0".
    EXPECT_EQ(state(), (State{"\xC3\xEB\xE0\xE2\xE0 1\r\n\"\xC4\xE0\"\r\n", "", "book", book,
                              project, kCaption + QString::fromUtf8("Книга.txt")}));
}

TEST_F(OpenSave, SavingWritesTheTextAsItStandsAndMakesTheFileTheSource) {
    // The blank line and the missing last line end would not survive formatting, so equal bytes
    // show that saving does none.
    const std::string text = "\xCF\xE5\xF0\xE2\xE0\xFF\r\n\r\nlast line without end";
    form().MemoMane->setText(text);
    answer = dir.filePath(QString::fromUtf8("Новая.книга.txt"));
    writeBytes(answer, "an older file is replaced without a question");
    // Taken after the new text is set, then changed in the three fields that saving may touch.
    State expected = state();
    expected.book = QString::fromUtf8("Новая.книга");
    expected.source = answer;
    expected.caption = kCaption + QString::fromUtf8("Новая.книга.txt");
    form().Save_FileExecute();
    EXPECT_EQ(readBytes(answer), text);
    EXPECT_EQ(state(), expected);  // Edit_Start and ProjectFileName stay
    // The two are the book from SetUp and the file just saved. Hidden files are counted too, since
    // a temporary may have a name beginning with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
              2);  // no temporary left
}

TEST_F(OpenSave, ASaveThatCannotWriteRaisesAndChangesNothing) {
    const State before = state();
    // The parent folder does not exist, so the file cannot be created.
    answer = dir.filePath("no/such/folder/book.txt");
    // The handler is called directly, so the error reaches the test. It is caught by hand because
    // its message is checked as well.
    try {
        form().Save_FileExecute();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Не удалось создать файл «") + answer +
                                           QString::fromUtf8("»")))
            << e.message().toStdString();
    }
    // The new source, book name and caption may be set only once the writing has succeeded.
    EXPECT_EQ(state(), before);
}

TEST_F(OpenSave, AutoloadOffDoesNothing) {
    form().LoadLastProject->setChecked(false);
    const State before = state();
    form().LoadLastProjectAtStart();
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(fx.messages.empty());
}

TEST_F(OpenSave, AutoloadOnWithNoProjectShowsTheMessageWithAnEmptyPath) {
    form().LoadLastProject->setChecked(true);
    form().ProjectFileName.clear();
    const State before = state();
    form().LoadLastProjectAtStart();
    ASSERT_EQ(fx.messages.size(), 1u);
    // The empty path leaves two line breaks before it and two after it, four in a row.
    EXPECT_EQ(
        fx.messages[0].text,
        QString::fromUtf8("Отсутствует файл проекта:\n\n\n\nЗагрузка файла проекта отменена"));
    EXPECT_EQ(state(), before);
}

TEST_F(OpenSave, AutoloadOfAProjectWhoseTextHasMovedChangesNothing) {
    const QString project = dir.filePath("last.zvc");
    const QString moved = dir.filePath("moved.txt");
    writeBytes(project, QFile::encodeName(moved).toStdString() + "\r\n42\r\nbook\r\n");
    form().LoadLastProject->setChecked(true);
    form().ProjectFileName = project;
    const State before = state();
    form().LoadLastProjectAtStart();
    ASSERT_EQ(fx.messages.size(), 1u);
    // The message names the missing text, not the project, which does exist.
    EXPECT_EQ(fx.messages[0].text, QString::fromUtf8("Отсутствует файл:\n\n") + moved +
                                       QString::fromUtf8("\n\nЗагрузка файла отменена"));
    EXPECT_EQ(state(), before);
}

TEST_F(OpenSave, AutoloadReopensTheLastProjectAndKeepsItsName) {
    const QString project = dir.filePath("last.zvc");
    QString written;
    // The function returns in its first argument the path it wrote to; the file is then moved to
    // the name this test uses.
    WriteProjectFile(written, book, 42, QString::fromUtf8("Книга"));
    ASSERT_TRUE(QFile::rename(written, project));
    form().LoadLastProject->setChecked(true);
    form().ProjectFileName = project;
    form().LoadLastProjectAtStart();
    EXPECT_TRUE(fx.messages.empty());
    // The start number 42 comes back as text in the edit field, and the project keeps the name it
    // was loaded by.
    EXPECT_EQ(state(),
              (State{"\xC3\xEB\xE0\xE2\xE0 1\r\n\"\xC4\xE0\"\r\n", "42", QString::fromUtf8("Книга"),
                     book, project, kCaption + QString::fromUtf8("Книга.txt")}));
    EXPECT_EQ(proposedSaveName(), book);
    EXPECT_TRUE(form().InfoPanel->isHidden());
}
}  // namespace
