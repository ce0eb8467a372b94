// The main window without a mouse: Tab moves through the controls, the text panes
// included, and a screen reader finds every control and command by a name of its own.
#include "Cp1251.h"
#include "FormFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

TEST(KeyboardAccess, TabAndShiftTabLeaveTheTextPanesWithoutTouchingTheText) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const std::string text = cp1251("раз два\r\n");
    f.MemoMane->setText(text);
    f.MemoTemp->setText(text);
    struct Case {
        const char* what;
        TMemo* memo;
        Qt::KeyboardModifiers modifiers;
        QWidget* next;  // where the focus goes, by the window's tab order
    };
    ASSERT_TRUE(f.NastroikiTage->isHidden());
    const Case cases[] = {
        {"Tab in MemoMane", f.MemoMane, Qt::NoModifier, f.ComboBoxVoice},
        // The dialogue analyser's panel is hidden: the chain goes round past it.
        {"Shift+Tab in MemoMane", f.MemoMane, Qt::ShiftModifier, f.MemoTemp},
        {"Tab in MemoTemp", f.MemoTemp, Qt::NoModifier, f.MemoMane},
        {"Shift+Tab in MemoTemp", f.MemoTemp, Qt::ShiftModifier, f.Edit_Start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.memo->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(c.memo->hasFocus());
        c.memo->Select(3, 0);
        QTest::keyClick(c.memo, Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(c.memo->Text(), text);
        EXPECT_EQ(QApplication::focusWidget(), c.next)
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("none"));
    }
}

// The caption a control shows, which names it when it has no accessible name.
QString caption(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return {};
}

TEST(KeyboardAccess, TheListsAreNamedByWhatTheyChooseNotByTheirEntry) {
    FormFixture fx;
    TForm1& f = *fx.form;
    const struct {
        QComboBox* list;
        const char* name;
    } lists[] = {{f.ComboBoxVoice, "Голос"},
                 {f.ComboBoxFormat, "Формат"},
                 {f.ComboBoxKachestvo, "Качество"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list->objectName().toStdString());
        EXPECT_EQ(l.list->accessibleName(), QString::fromUtf8(l.name));
    }
}

TEST(KeyboardAccess, EveryNamedControlAndCommandHasAName) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.show();
    QCoreApplication::processEvents();
    int controls = 0;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Qt's own parts, and the dialogs' insides, which are Qt's too.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        if (w->window() != &f) {
            if (qobject_cast<QDialog*>(w) == nullptr) continue;
        }
        // The overlay's caption is named by the text it shows, and is shown only with one.
        if (w == f.InfoLabel) continue;
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty() && caption(w).isEmpty())
            << name.toStdString() << " (" << w->metaObject()->className() << ")";
    }
    EXPECT_GT(controls, 40);
    int commands = 0;
    for (QAction* a : f.findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->objectName().startsWith(QLatin1String("qt_"))) continue;
        ++commands;
        EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_GE(commands, int(f.ActionManager1.size()));
}

}  // namespace
