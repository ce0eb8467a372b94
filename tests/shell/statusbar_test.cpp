// The status bar's panels tell a screen reader what they show, start texts included.
#include "FormFixture.h"
#include "StatusBar.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {
QString spokenName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no accessible>");
}
}  // namespace

TEST(StatusBarAccessible, EveryPanelIsNamedByItsTextAndStaysInStep) {
    FormFixture fx;
    TForm1& f = *fx.form;
    const QStringList start{"Всего символов: 0000000", "Позиция чтения: 0000000",
                            "Прочитано: 00 %  ",       "000 симв./сек ",
                            "Осталось 00 ч 00 м",      "Вр. 00:00:00"};
    ASSERT_EQ(f.StatusBar1->panelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.StatusBar1->panelText(i), start[i]);
        EXPECT_EQ(spokenName(f.StatusBar1->panel(i)), start[i]) << i;
    }

    f.MemoMane->setText("abc");  // the character count rewrites panel 0
    EXPECT_EQ(spokenName(f.StatusBar1->panel(0)), QStringLiteral("Всего символов: 3"));
    f.StatusBar1->setPanelText(5, QStringLiteral("Вр. 00:01:02"));
    EXPECT_EQ(spokenName(f.StatusBar1->panel(5)), QStringLiteral("Вр. 00:01:02"));
    EXPECT_EQ(spokenName(f.StatusBar1->panel(4)), start[4]);
}

// The statistics rewrite panels 1 to 4 at every spoken word: a new text must not lay out
// the window again, which at a recording's pace kept the window thread busy.
TEST(StatusBarLayout, NewTextInAFixedPanelLaysOutNothingAbove) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // laid out, settled
    struct CountLayouts : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::LayoutRequest) ++count;
            return false;
        }
    } window, bar, row;
    f.installEventFilter(&window);
    f.StatusBar1->installEventFilter(&bar);
    QWidget* panels = f.StatusBar1->findChild<QWidget*>(QStringLiteral("StatusBar1Panels"));
    ASSERT_NE(panels, nullptr);
    panels->installEventFilter(&row);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.count + bar.count + row.count, 0) << "the window was still being laid out";
    for (int panel : {1, 2, 3, 4})
        f.StatusBar1->setPanelText(panel, QStringLiteral("%1 %2").arg(panel).arg(QString(panel * 3, 'x')));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.count, 0);
    EXPECT_EQ(bar.count, 0);
    EXPECT_EQ(row.count, 0);
    EXPECT_EQ(f.StatusBar1->panelText(3), QStringLiteral("3 xxxxxxxxx"));
    // Still as high as the bar lets them be.
    for (int i = 0; i < f.StatusBar1->panelCount(); ++i)
        EXPECT_GT(f.StatusBar1->panel(i)->height(), 10) << i;
}
