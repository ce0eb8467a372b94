// The stress editor window: its layout, each showing read anew, the field, box and list
// handlers acting only on the user's edits, the re-sorting with the edited entry in view,
// Add, Delete, Save, Escape, the close question, the keys and the speak buttons.
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "DictionaryHeader.h"
#include "FileBytes.h"
#include "Form1.h"
#include "Form2DigLex.h"
#include "FormFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <random>

using namespace zv;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

std::string header() { return zv::test::dictionaryHeader(); }
// The same builder makes the input a test writes and the bytes it expects after Save, so
// comparisons are byte for byte. Each entry line must bring its own "\r\n", and an entry without
// flags still has a space after ">".
std::string file(const char* utf8EntryLines) {
    return header() + cp1251(utf8EntryLines) + "// End of file\r\n";
}

// The user types text into a field, a key at a time (any letter, not only ASCII).
void type(QWidget* w, const QString& text) {
    // The letter travels as the event's text and the key code is left unknown, because Cyrillic
    // letters have no place in the char-based key functions of QTest. sendEvent returns only after
    // the handlers have run, so the list is already updated when the next letter goes in.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A main window with the editor attached to it, a dictionary path in a temporary folder, and
// message boxes that are recorded and answered from a queue, so that none waits for a user. The
// dictionary file does not exist until a test writes it, which must happen before open().
struct Editor {
    zv::test::FormFixture main;
    QTemporaryDir dir;
    QString path;
    TForm2DigLex* editor = nullptr;
    std::vector<MessageRecord> boxes;
    std::deque<QMessageBox::StandardButton> answers;  // for the Yes/No questions, in turn

    Editor() {
        setMessageSink([this](const MessageRecord& m) {
            boxes.push_back(m);
            // A box without an icon is taken as a Yes/No question and uses up one answer; warnings
            // and errors leave the queue alone. With the queue empty a question gets Ok, which is
            // neither Yes nor No.
            if (m.icon == QMessageBox::NoIcon && !answers.empty()) {
                const auto a = answers.front();
                answers.pop_front();
                return a;
            }
            return QMessageBox::Ok;
        });
        path = dir.filePath(QStringLiteral("exc_rus.txt"));
        main.form->DictionaryFileName = path;
        editor = attachStressDictionary(*main.form);
    }
    void open() {
        // Showing the window is what loads the dictionary. The events it posted are then
        // delivered, before a test measures rows or clicks them.
        editor->show();
        QCoreApplication::processEvents();
    }
    // Closes through the close box, answering the question.
    void closeAnswering(QMessageBox::StandardButton answer) {
        // The answer goes behind any still queued, so an answer left unused by an earlier step
        // would be given to this question instead.
        answers.push_back(answer);
        editor->close();
    }
    // Each row reads as word, "=", pronunciation, in the order of the list; flags are not part of
    // the text.
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < editor->entries().count(); ++i) out << editor->entries().text(i);
        return out;
    }
    // The whole row text must match. The result is -1 when there is no such row, and the first one
    // when there are several.
    int row(const QString& text) const { return int(rows().indexOf(text)); }
    // The user clicks a row.
    void click(int index) {
        // visualRect gives viewport coordinates, so the click is sent to the viewport and not to
        // the list widget around it.
        const QRect r = editor->ExcList->visualRect(editor->ExcList->model()->index(index, 0));
        QTest::mouseClick(editor->ExcList->viewport(), Qt::LeftButton, {}, r.center());
    }
    QStringList questions() const {
        QStringList out;
        for (const MessageRecord& m : boxes)
            if (m.icon == QMessageBox::NoIcon) out << m.text;
        return out;
    }
    // The whole row has to fit: one cut off by the edge of the view counts as not visible.
    bool rowVisible(int index) const {
        const QRect r = editor->ExcList->visualRect(editor->ExcList->model()->index(index, 0));
        return editor->ExcList->viewport()->rect().contains(r);
    }
};

}  // namespace

TEST(Editor, Layout) {
    Editor e;
    TForm2DigLex* w = e.editor;
    EXPECT_FALSE(w->isVisible());  // created hidden
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Редактор ударений"));
    EXPECT_EQ(w->size(), QSize(328, 340));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    struct Row {
        QWidget* control;
        const char* name;
        QRect geometry;
        const char* text;
    };
    const Row rows[] = {
        {w->SaveButton, "SaveButton", {176, 312, 73, 25}, "Сохранить"},
        {w->AddButton, "AddButton", {8, 312, 81, 25}, "Добавить (F1)"},
        {w->FromText, "FromText", {8, 8, 105, 21}, ""},
        {w->ToText, "ToText", {152, 8, 97, 21}, ""},
        {w->ExcList, "ExcList", {8, 40, 313, 265}, nullptr},
        {w->DeleteButton, "DeleteButton", {88, 312, 81, 25}, "Удалить (F2)"},
        {w->ExitButton, "ExitButton", {248, 312, 73, 25}, "Выход (F4)"},
        {w->Options, "Options", {288, 10, 41, 17}, "/i"},
        {w->Button1, "Button1", {120, 8, 21, 21}, ">"},
        {w->Button2, "Button2", {256, 8, 21, 21}, ">"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.control->objectName(), QLatin1String(r.name));
        EXPECT_EQ(r.control->geometry(), r.geometry) << r.name;
        EXPECT_FALSE(r.control->accessibleName().isEmpty()) << r.name;
        // Only push buttons compare the table's text, so the list's nullptr is never read. The
        // check box is no QPushButton; its "/i" is checked after the loop.
        if (auto* b = qobject_cast<QPushButton*>(r.control)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(r.text)) << r.name;
            EXPECT_FALSE(b->isDefault() || b->autoDefault()) << r.name;  // Enter presses none
        }
        if (auto* l = qobject_cast<QLineEdit*>(r.control)) {
            EXPECT_TRUE(l->text().isEmpty()) << r.name;
        }
    }
    EXPECT_EQ(w->Options->text(), QStringLiteral("/i"));
    EXPECT_TRUE(w->Options->font().bold());
    EXPECT_EQ(w->Options->toolTip(), QStringLiteral("Игнорировать регистр"));
    EXPECT_FALSE(w->Options->isChecked());
    // Tab order.
    const QList<QWidget*> order{w->FromText,  w->ToText,     w->ExcList,    w->DeleteButton,
                                w->AddButton, w->ExitButton, w->SaveButton, w->Options,
                                w->Button1,   w->Button2};
    // The focus chain is a ring that also holds the window itself. The walk skips widgets not in
    // the list and stops at the window, so a control missing from the chain fails the check
    // instead of looping forever. The last control has no successor to compare.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next != w && !order.contains(next))
            next = next->nextInFocusChain();  // parts of a control
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

TEST(Editor, MissingFileIsAnnouncedAndCreated) {
    Editor e;
    e.open();
    ASSERT_EQ(e.boxes.size(), 1u);
    EXPECT_EQ(e.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(e.boxes[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(e.boxes[0].text, QStringLiteral("ВНИМАНИЕ!\nФайл словаря:") + e.path +
                                   QStringLiteral("\n\nНЕ НАЙДЕН!\n\nСоздан пустой файл словаря."));
    // The new file must equal what the writer makes of no entries, so it is a complete dictionary
    // and not a file of zero length.
    EXPECT_EQ(readBytes(e.path), formatDictionary({}));
    EXPECT_TRUE(e.rows().isEmpty());
    EXPECT_TRUE(e.editor->isVisible());
}

TEST(Editor, AFileThatCannotBeCreatedStillOpensTheEditor) {
    Editor e;
    // The parent folders do not exist, so creating the file fails: first comes the warning that it
    // is missing, then the error naming the path. The name is changed after the editor was
    // attached, so it has to be looked up at the showing.
    e.path = e.dir.filePath(QStringLiteral("no/such/folder/exc_rus.txt"));
    e.main.form->DictionaryFileName = e.path;
    e.open();
    ASSERT_EQ(e.boxes.size(), 2u);
    EXPECT_EQ(e.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(e.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(e.boxes[1].title, QStringLiteral("Zvuchar"));
    EXPECT_TRUE(e.boxes[1].text.contains(e.path)) << e.boxes[1].text.toStdString();
    EXPECT_TRUE(e.editor->isVisible());
    EXPECT_TRUE(e.rows().isEmpty());
}

TEST(Editor, EachShowingReadsTheFileAnew) {
    Editor e;
    writeBytes(e.path, file("замок :\t<з+амок> /i\r\nатлас :\t<атл+ас> \r\n"));
    e.open();
    EXPECT_EQ(e.rows(),
              (QStringList{QStringLiteral("атлас=атл+ас"), QStringLiteral("замок=з+амок")}));
    // Ids count from 1 at each load: two entries take 1 and 2, which leaves 3 for the next one
    // added.
    EXPECT_EQ(e.editor->NextId, 3);
    EXPECT_EQ(e.editor->selectedRow(), -1);
    e.click(1);
    EXPECT_EQ(e.editor->FromText->text(), QStringLiteral("замок"));
    EXPECT_EQ(e.editor->ToText->text(), QStringLiteral("з+амок"));
    EXPECT_TRUE(e.editor->Options->isChecked());
    // Selecting a row leaves the cursor at the end of the field, so the letter is appended:
    // "з+амок" becomes "з+амокx".
    type(e.editor->ToText, QStringLiteral("x"));
    e.closeAnswering(QMessageBox::No);
    EXPECT_FALSE(e.editor->isVisible());
    EXPECT_EQ(e.questions(), QStringList{QStringLiteral("Сохранить изменения?")});
    // Shown again: each entry once, the unsaved change gone; the fields keep their texts.
    e.open();
    EXPECT_EQ(e.rows(),
              (QStringList{QStringLiteral("атлас=атл+ас"), QStringLiteral("замок=з+амок")}));
    EXPECT_EQ(e.editor->ToText->text(), QStringLiteral("з+амокx"));
    EXPECT_EQ(e.editor->selectedRow(), -1);
}

TEST(Editor, SelectingChangesNothingAndSavingNormalises) {
    Editor e;
    // Every irregularity here is one the loader has to cope with: a foreign comment ended by "\n"
    // alone, no space before the colon, a line without a separator, stray spaces, and flags other
    // than "/i".
    writeBytes(e.path, cp1251("// own comment\nзамок:\t<з+амок>\r\nнет разделителя\r\n  атлас :\t< "
                              "атл+ас >  /x \r\n"));
    e.open();
    e.click(e.row(QStringLiteral("атлас=атл+ас")));
    EXPECT_EQ(e.editor->FromText->text(), QStringLiteral("атлас"));
    EXPECT_FALSE(e.editor->Options->isChecked());  // flags "/x" are not "/i"
    e.editor->SaveButton->click();
    EXPECT_TRUE(e.editor->isVisible());
    // The file comes back sorted, with the standard header in place of the comment, the line
    // without a separator dropped and the spacing made regular. "/x" survives although the box
    // showed unchecked, because selecting a row does not write the box back into the entry.
    EXPECT_EQ(readBytes(e.path), file("атлас :\t<атл+ас> /x\r\nзамок :\t<з+амок> \r\n"));
}

TEST(Editor, TypingAWordFollowsWithThePronunciationAndResortsAtEveryKey) {
    Editor e;
    std::string lines;
    // With "б100" to "б199", "ц" and "ща" the list has 102 rows, already in sorted order, so the
    // expected positions below can be counted.
    for (int i = 0; i < 100; ++i) lines += "б" + std::to_string(100 + i) + " :\t<б+> \r\n";
    lines += "ц :\t<ц> \r\n";
    lines += "ща :\t<<щ+а> \r\n";
    writeBytes(e.path, header() + cp1251(lines.c_str()) + "// End of file\r\n");
    e.open();
    ASSERT_FALSE(e.rowVisible(30));  // twenty rows are in view

    // Down: "б100" becomes "б1500", the row below the view comes up with five after it.
    e.click(0);
    e.editor->FromText->setFocus();
    e.editor->FromText->end(false);
    type(e.editor->FromText, QStringLiteral("5"));
    // "б1005" sorts before "б101", so the edited row is still the first.
    EXPECT_EQ(e.row(QStringLiteral("б1005=б1005")), 0);
    // Three deletions turn "б1005" into "б1", and the keys that follow make "б1500" of it.
    for (int k = 0; k < 3; ++k) QTest::keyClick(e.editor->FromText, Qt::Key_Backspace);
    type(e.editor->FromText, QStringLiteral("500"));
    EXPECT_EQ(e.editor->ToText->text(), QStringLiteral("б1500"));  // the pronunciation follows
    int at = e.row(QStringLiteral("б1500=б1500"));
    // With "б100" renamed, "б101" to "б150" fill rows 0 to 49. "б1500" sorts right after its own
    // prefix "б150", hence row 50.
    EXPECT_EQ(at, 50);
    EXPECT_EQ(e.editor->selectedRow(), at);
    for (int k = 0; k <= 5; ++k) EXPECT_TRUE(e.rowVisible(at + k)) << k;
    EXPECT_FALSE(e.rowVisible(at + 6));  // scrolled as little as possible

    // Up: "ц" at the end becomes "б12ц", re-sorted at every key; the row becomes the top one.
    e.click(e.row(QStringLiteral("ц=ц")));
    // The click left the cursor at the end of the word, and the new letters have to go in front of
    // it.
    QTest::keyClick(e.editor->FromText, Qt::Key_Home);
    type(e.editor->FromText, QStringLiteral("б"));
    // Digits sort before letters, so "бц" follows the 99 rows "б101" to "б199" and "б1500", that
    // is rows 0 to 99.
    EXPECT_EQ(e.row(QStringLiteral("бц=бц")), 100);
    // The cursor stands after "б", so the word passes through "б1ц" on its way to "б12ц".
    type(e.editor->FromText, QStringLiteral("12"));
    at = e.row(QStringLiteral("б12ц=б12ц"));
    EXPECT_EQ(at, 29);  // after "б101" to "б129"
    EXPECT_EQ(e.editor->selectedRow(), at);
    for (int k = 0; k <= 5; ++k) EXPECT_TRUE(e.rowVisible(at + k)) << k;
    // A row that moved up out of view is placed at the top edge, so the one before it must be
    // hidden.
    EXPECT_FALSE(e.rowVisible(at - 1));

    // A pronunciation holding "<" stays when the word changes.
    e.click(e.row(QStringLiteral("ща=<щ+а")));
    type(e.editor->FromText, QStringLiteral("x"));
    EXPECT_EQ(e.editor->ToText->text(), QStringLiteral("<щ+а"));
    EXPECT_GE(e.row(QStringLiteral("щаx=<щ+а")), 0);

    // Typing a pronunciation changes the row in place, without sorting.
    const int first = 0;
    e.click(first);
    const QString word = e.editor->FromText->text();
    e.editor->ToText->selectAll();
    type(e.editor->ToText, QStringLiteral("я"));
    EXPECT_EQ(e.rows()[first], word + QStringLiteral("=я"));
    EXPECT_EQ(e.editor->selectedRow(), first);
}

TEST(Editor, AddThenTypeAndAClearedWord) {
    Editor e;
    writeBytes(e.path, file("замок :\t<з+амок> \r\n"));
    e.open();
    e.click(0);
    e.editor->Options->setChecked(false);
    e.editor->AddButton->click();
    // The new entry's word is empty and therefore sorts before any other.
    EXPECT_EQ(e.rows(), (QStringList{QStringLiteral("="), QStringLiteral("замок=з+амок")}));
    EXPECT_EQ(e.editor->selectedRow(), 0);
    EXPECT_TRUE(e.editor->Options->isChecked());
    EXPECT_EQ(e.editor->FromText->text(), QStringLiteral("замок"));  // the fields keep their texts
    EXPECT_EQ(e.editor->entries().row(0).record.Id, 2);
    EXPECT_EQ(e.editor->NextId, 3);
    // With the old text selected the first key replaces it. The new entry is the selected row, so
    // it takes the word, and its pronunciation follows.
    e.editor->FromText->selectAll();
    type(e.editor->FromText, QStringLiteral("два слова"));
    e.editor->SaveButton->click();
    // A space inside a pronunciation is stored as "##" and turned back into a space by the loader,
    // as the last check of this test shows. The "/i" comes from Add; the older entry keeps its
    // empty flags.
    EXPECT_EQ(readBytes(e.path), file("два слова :\t<два##слова> /i\r\nзамок :\t<з+амок> \r\n"));

    // Clearing a word leaves a row "=" + pronunciation; written with an empty word, it
    // is gone at the next load.
    e.click(e.row(QStringLiteral("замок=з+амок")));
    e.editor->ToText->selectAll();
    // The "<" stops the pronunciation from following the word, so it is still there once the word
    // has been cleared.
    type(e.editor->ToText, QStringLiteral("<з"));
    e.editor->FromText->selectAll();
    QTest::keyClick(e.editor->FromText, Qt::Key_Delete);
    EXPECT_GE(e.row(QStringLiteral("=<з")), 0);
    e.editor->SaveButton->click();
    EXPECT_EQ(readBytes(e.path), file(" :\t<<з> \r\nдва слова :\t<два##слова> /i\r\n"));
    e.closeAnswering(QMessageBox::No);
    e.open();
    EXPECT_EQ(e.rows(), QStringList{QStringLiteral("два слова=два слова")});
}

TEST(Editor, TheBoxAndEditsWithoutASelection) {
    Editor e;
    writeBytes(e.path, file("замок :\t<з+амок> /other\r\n"));
    e.open();
    // No row selected: the box and the fields change no entry.
    QTest::mouseClick(e.editor->Options, Qt::LeftButton);
    type(e.editor->FromText, QStringLiteral("x"));
    type(e.editor->ToText, QStringLiteral("y"));
    EXPECT_EQ(e.rows(), QStringList{QStringLiteral("замок=з+амок")});
    // Neither the click on the box nor the typing may reach an entry without a selection, so the
    // flags are still those of the file.
    EXPECT_EQ(e.editor->entries().row(0).record.Flags, QStringLiteral("/other"));
    e.click(0);
    // The box was ticked by the click above; selecting the row sets it from the entry, and
    // "/other" is not "/i".
    EXPECT_FALSE(e.editor->Options->isChecked());
    QTest::mouseClick(e.editor->Options, Qt::LeftButton);
    // Ticking replaces the entry's flags as a whole, so "/other" is lost, and unticking then
    // leaves them empty.
    EXPECT_EQ(e.editor->entries().row(0).record.Flags, QStringLiteral("/i"));
    QTest::mouseClick(e.editor->Options, Qt::LeftButton);
    EXPECT_EQ(e.editor->entries().row(0).record.Flags, QString());
}

TEST(Editor, DeleteAsksFirst) {
    Editor e;
    writeBytes(e.path, file("а :\t<а> \r\nб :\t<б> \r\n"));
    e.open();
    e.answers = {QMessageBox::Yes};
    // The question comes even without a selection, and Yes then removes nothing. This is why three
    // questions are counted at the end.
    e.editor->DeleteButton->click();  // nothing selected
    EXPECT_EQ(e.rows().size(), 2);
    e.click(1);
    e.answers = {QMessageBox::No};
    e.editor->DeleteButton->click();
    EXPECT_EQ(e.rows().size(), 2);
    EXPECT_EQ(e.editor->selectedRow(), 1);
    e.answers = {QMessageBox::Yes};
    e.editor->DeleteButton->click();
    EXPECT_EQ(e.rows(), QStringList{QStringLiteral("а=а")});
    // No neighbouring row is selected after a deletion, and the fields go on showing the deleted
    // word.
    EXPECT_EQ(e.editor->selectedRow(), -1);
    EXPECT_EQ(e.editor->FromText->text(), QStringLiteral("б"));
    EXPECT_EQ(e.questions(), QStringList(3, QStringLiteral("Удалить элемент?")));
    for (const MessageRecord& m : e.boxes) EXPECT_TRUE(m.title.isEmpty());
}

TEST(Editor, EscapeSavesAndTheCloseStillAsks) {
    Editor e;
    writeBytes(e.path, file("замок :\t<з+амок> \r\n"));
    e.open();
    e.click(0);
    type(e.editor->ToText, QStringLiteral("x"));
    // Escape writes the file at once, without a question and without closing the window.
    QTest::keyClick(e.editor->ToText, Qt::Key_Escape);
    EXPECT_TRUE(e.editor->isVisible());
    EXPECT_TRUE(e.questions().isEmpty());
    EXPECT_EQ(readBytes(e.path), file("замок :\t<з+амокx> \r\n"));
    QTest::keyClick(e.editor->ToText, Qt::Key_Return);  // presses nothing
    EXPECT_TRUE(e.editor->isVisible());
    type(e.editor->ToText, QStringLiteral("y"));
    e.closeAnswering(QMessageBox::Yes);
    EXPECT_FALSE(e.editor->isVisible());
    // There is one question in all, the one at closing. It is asked regardless of the save by
    // Escape.
    EXPECT_EQ(e.questions(), QStringList{QStringLiteral("Сохранить изменения?")});
    EXPECT_EQ(readBytes(e.path), file("замок :\t<з+амокxy> \r\n"));
}

TEST(Editor, AFailedSaveOnCloseKeepsTheWindowOpen) {
    Editor e;
    e.path = e.dir.filePath(QStringLiteral("sub/exc_rus.txt"));
    QDir(e.dir.path()).mkdir(QStringLiteral("sub"));
    e.main.form->DictionaryFileName = e.path;
    writeBytes(e.path, file("замок :\t<з+амок> \r\n"));
    e.open();
    // The dictionary is already loaded, so removing its folder now makes only the saving fail.
    QDir(e.dir.filePath(QStringLiteral("sub"))).removeRecursively();
    e.closeAnswering(QMessageBox::Yes);
    // A failed save cancels the close, which keeps the edits in the window. Answering No
    // afterwards closes it without trying to save.
    EXPECT_TRUE(e.editor->isVisible());
    ASSERT_FALSE(e.boxes.empty());
    EXPECT_EQ(e.boxes.back().icon, QMessageBox::Critical);
    EXPECT_TRUE(e.boxes.back().text.contains(e.path)) << e.boxes.back().text.toStdString();
    e.closeAnswering(QMessageBox::No);
    EXPECT_FALSE(e.editor->isVisible());
}

TEST(Editor, KeysAndExit) {
    Editor e;
    writeBytes(e.path, file("а :\t<а> \r\n"));
    e.open();
    e.editor->activateWindow();
    // hasFocus() is true only in an active window, and shortcuts need one too, so the keys wait
    // for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.editor));
    QTest::keyClick(e.editor->FromText, Qt::Key_F1);
    EXPECT_EQ(e.rows(), (QStringList{QStringLiteral("="), QStringLiteral("а=а")}));
    EXPECT_TRUE(e.editor->FromText->hasFocus());
    e.answers = {QMessageBox::Yes};
    // F1 left its new row selected, so F2 deletes that empty entry and not "а".
    QTest::keyClick(e.editor->FromText, Qt::Key_F2);
    EXPECT_EQ(e.rows(), QStringList{QStringLiteral("а=а")});
    e.answers = {QMessageBox::No};
    QTest::keyClick(e.editor->FromText, Qt::Key_F4);
    EXPECT_FALSE(e.editor->isVisible());
    e.open();
    e.answers = {QMessageBox::No};
    e.editor->ExitButton->click();
    EXPECT_FALSE(e.editor->isVisible());
    // One question for the deletion and one for each of the two closings, by F4 and by the button.
    EXPECT_EQ(e.questions().size(), 3);
}

TEST(Editor, SpeakButtonsUseTheMainWindowsSpeech) {
    Editor e;
    writeBytes(e.path, file("замок :\t<з+амок> \r\nчто :\t<што> \r\n"));
    e.main.form->Speech->setVoice(0);
    e.open();
    // The dictionary each call was given, and what it held then.
    QStringList dictionaries;
    std::vector<std::vector<TRecord>> held;
    // Declared after the containers the lambda fills, guard is destroyed before them and takes the
    // connection with it, so no late signal can write into a container that is gone.
    QObject guard;
    QObject::connect(e.main.form->Speech, &TCTextToSpeech::OnTTSEnd, &guard, [&] {
        std::lock_guard lock(e.main.engine->mutex);
        dictionaries << e.main.engine->dictionaryFile;
        // The entries are read while the signal is being handled, because the preview's dictionary
        // is deleted afterwards and could not be examined at the end of the test.
        held.push_back(LoadDictionary(e.main.engine->dictionaryFile, {}).entries);
    });
    e.click(0);
    e.editor->Button1->click();
    // The pronunciation with its stress mark: its letters, through a dictionary of this one
    // entry, so that the stress is heard and not the word "плюс".
    e.editor->Button2->click();
    // A respelling without a mark is spoken as written.
    e.click(1);
    e.editor->Button2->click();
    EXPECT_EQ(e.main.spoken(), (QStringList{QStringLiteral("замок"), QStringLiteral("замок"),
                                            QStringLiteral("што")}));
    ASSERT_EQ(dictionaries.size(), 3);
    EXPECT_EQ(dictionaries[0], e.path);
    EXPECT_NE(dictionaries[1], e.path);
    ASSERT_EQ(held[1].size(), 1u);
    EXPECT_EQ(held[1][0].Word, QStringLiteral("замок"));
    EXPECT_EQ(held[1][0].Pronunciation, QStringLiteral("з+амок"));
    EXPECT_EQ(held[1][0].Flags, QStringLiteral("/i"));
    EXPECT_EQ(dictionaries[2], e.path);
    // Afterwards the component has the main window's dictionary again, and the preview's
    // file is gone.
    EXPECT_FALSE(QFile::exists(dictionaries[1]));
    std::lock_guard lock(e.main.engine->mutex);
    EXPECT_EQ(e.main.engine->dictionaryFile, e.path);
}

TEST(Editor, Lexicon1ShowsItModally) {
    Editor e;
    writeBytes(e.path, file("а :\t<а> \r\n"));
    bool wasModal = false;
    // Lexicon1Execute does not return until the editor closes, so the check and the closing are
    // queued beforehand and run inside its event loop. Without them the test would hang there.
    QTimer::singleShot(0, e.editor, [&] {
        wasModal = e.editor->isVisible() && e.editor->isModal() &&
                   QApplication::activeModalWidget() == e.editor;
        e.closeAnswering(QMessageBox::No);
    });
    e.main.form->Lexicon1Execute();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(e.editor->isVisible());
    EXPECT_EQ(e.rows(), QStringList{QStringLiteral("а=а")});
}

TEST(Editor, OpensOnAnythingAndKeepsWorking) {
    Editor e;
    // 20 MB: random bytes, lines of 100,000 characters, and many ordinary entries.
    std::mt19937 rng(5);
    std::string bytes;
    bytes.reserve(21 << 20);
    // Values run from 1 to 255: there is no zero byte among them, but line ends and separators can
    // turn up anywhere.
    for (int i = 0; i < (2 << 20); ++i) bytes.push_back(char(1 + rng() % 255));
    bytes += "\r\n" + std::string(100000, 'w') + " :\t<" + std::string(100000, '+') + "> /i\r\n";
    // An entry takes about 25 bytes in this one-byte encoding, so the 18 MB left to fill hold some
    // 700,000 of them, well above the 500,000 checked below.
    for (int i = 0; bytes.size() < (20u << 20); ++i)
        bytes += cp1251("слово") + std::to_string(i) + cp1251(" :\t<сл+ово> \r\n");
    writeBytes(e.path, bytes);
    e.open();
    EXPECT_TRUE(e.editor->isVisible());
    // The random part may happen to form entries of its own, so the exact count is taken from the
    // first load and the later steps are compared with it.
    const int rows = e.editor->entries().count();
    EXPECT_GT(rows, 500000);
    e.click(0);
    type(e.editor->FromText, QStringLiteral("я"));
    // Renaming re-sorts the huge list but must neither lose nor duplicate a row.
    EXPECT_EQ(e.editor->entries().count(), rows);
    EXPECT_GE(e.editor->selectedRow(), 0);
    e.editor->SaveButton->click();
    e.closeAnswering(QMessageBox::No);
    e.open();
    // An equal count after saving and loading again shows that what the loader accepted from the
    // random bytes is also written in a form it accepts.
    EXPECT_EQ(e.editor->entries().count(), rows);
}
