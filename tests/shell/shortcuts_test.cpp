// The window from the keyboard: every menu and item has a mnemonic of its own within its
// menu, the common commands have their shortcuts and the keys reach them, and the file
// dialogs begin in the book's folder or the home folder, never the working folder.
#include "FormFixture.h"
#include "Memo.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

// The letter after the single "&", lower case; empty when there is not exactly one.
QString mnemonic(const QString& text) {
    // A text with "&&" counts two and so gives nothing, as does one with no "&". Past this line
    // indexOf is sure to find its character. "&Файл" gives "ф"; an "&" at the very end or before a
    // blank gives an empty string.
    if (text.count(u'&') != 1) return {};
    const qsizetype at = text.indexOf(u'&');
    return at + 1 < text.size() && text.at(at + 1).isLetter() ? text.mid(at + 1, 1).toLower()
                                                               : QString();
}

TEST(Shortcuts, EveryMenuAndItemHasAMnemonicOfItsOwnWithinItsMenu) {
    FormFixture fx;
    TForm1& f = *fx.form;
    // Letters are compared in lower case at two levels: the menus' titles against each other, and
    // the items only within their own menu, so the same letter may serve in two menus.
    QStringList topLetters;
    for (QAction* top : f.ActionMainMenuBar1->actions()) {
        QMenu* m = top->menu();
        // ASSERT rather than EXPECT, since the menu is used right below; an action without one
        // would end the test here.
        ASSERT_NE(m, nullptr);
        const QString letter = mnemonic(m->title());
        EXPECT_FALSE(letter.isEmpty()) << m->title().toStdString();
        EXPECT_FALSE(topLetters.contains(letter)) << m->title().toStdString();
        topLetters << letter;
        QStringList letters;
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            const QString l = mnemonic(a->text());
            EXPECT_FALSE(l.isEmpty()) << a->text().toStdString();
            EXPECT_FALSE(letters.contains(l))
                << a->text().toStdString() << " in " << m->title().toStdString();
            letters << l;
        }
    }
}

TEST(Shortcuts, TheKeysReachTheirCommands) {
    FormFixture fx;
    TForm1& f = *fx.form;
    QList<QFileDialog*> dialogs;
    // Returning an empty path cancels the dialog, so Ctrl+O and Ctrl+S run their commands without
    // touching a file, and the list keeps the proof that they got there.
    f.ExecuteFileDialog = [&](QFileDialog* d) {
        dialogs << d;
        return QString();
    };
    f.show();
    f.activateWindow();
    // Shortcuts work only in an active window, so no key may be sent before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The keys are sent to the text field, where a user's hands are, so it has to let them through
    // to the commands.
    f.MemoMane->setFocus(Qt::OtherFocusReason);

    struct Case {
        QAction* action;
        QKeyCombination key;
    } cases[] = {
        {f.Open_File, Qt::CTRL | Qt::Key_O},     {f.Save_File, Qt::CTRL | Qt::Key_S},
        {f.TTS_Read, QKeyCombination(Qt::Key_F5)}, {f.TTS_Read_File, Qt::CTRL | Qt::Key_F5},
        {f.TTS_Pause, QKeyCombination(Qt::Key_F6)}, {f.TTS_Stop, QKeyCombination(Qt::Key_Escape)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        // Shown in the menu: the menu draws the action's own shortcut.
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.key));
        // New spies on all the actions for each key, so the counts start from zero: F5 must
        // trigger its own command once and the one on Ctrl+F5 not at all. They are held by pointer
        // because a QSignalSpy cannot be copied into a vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Case& other : cases)
            spies.push_back(std::make_unique<QSignalSpy>(other.action, &QAction::triggered));
        // The focused widget is looked up for each key, in case the command before it moved the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(spies[i]->count(), cases[i].action == c.action ? 1 : 0)
                << cases[i].action->objectName().toStdString();
    }
    // The file commands went as far as their dialogs.
    EXPECT_EQ(dialogs, (QList<QFileDialog*>{f.OpenDialog, f.SaveDialog}));
}

TEST(Shortcuts, FileDialogsBeginInTheBooksFolderOrHomeNeverTheWorkingFolder) {
    QTemporaryDir books, work;
    QDir().mkpath(books.filePath(QStringLiteral("Романы")));
    const QString book = books.filePath(QStringLiteral("Романы/Книга.txt"));
    const QString project = books.filePath(QStringLiteral("Романы/Книга.zvc"));
    const QString before = QDir::currentPath();
    // The working folder becomes one that no case expects, so a dialog that fell back to it would
    // be caught. The setting belongs to the whole process and is put back at the end for the tests
    // that follow.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    struct Case {
        const char* what;
        QString source, project, expected;
    } cases[] = {
        {"nothing yet", {}, {}, QDir::homePath()},
        {"a book", book, {}, books.filePath(QStringLiteral("Романы"))},
        {"only the last project", {}, project, books.filePath(QStringLiteral("Романы"))},
        {"a book whose folder is gone", books.filePath(QStringLiteral("нет/Книга.txt")), {},
         QDir::homePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, because a dialog keeps the folder it was given and would
        // carry it into the next case.
        FormFixture fx;
        TForm1& f = *fx.form;
        f.SourceFileName = c.source;
        f.ProjectFileName = c.project;
        QStringList seen;
        f.ExecuteFileDialog = [&](QFileDialog* d) {
            seen << d->directory().absolutePath();
            return QString();
        };
        f.Open_FileExecute();
        // Saving is tried only in the cases without a source, so two folders are seen there and
        // one in the others.
        if (c.source.isEmpty()) f.Save_FileExecute();
        for (const QString& dir : seen) EXPECT_EQ(dir, c.expected);
        EXPECT_EQ(seen.size(), c.source.isEmpty() ? 2 : 1);
    }
    QDir::setCurrent(before);
}

}  // namespace
