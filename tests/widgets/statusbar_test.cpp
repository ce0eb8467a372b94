// The status bar's panels tell a screen reader what they show, start texts included.
#include "FormFixture.h"
#include "StatusBar.h"

#include <QAccessible>
#include <QLabel>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {
// Qt may return null here, so the placeholder turns a missing interface into a readable mismatch
// instead of a crash.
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
    // Must be fatal: the loop below indexes six panels and six start texts.
    ASSERT_EQ(f.StatusBar1->panelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // Text and spoken name are compared separately, so a failure shows which of the two
        // drifted.
        EXPECT_EQ(f.StatusBar1->panelText(i), start[i]);
        EXPECT_EQ(spokenName(f.StatusBar1->panel(i)), start[i]) << i;
    }

    f.MemoMane->setText("abc");  // the character count rewrites panel 0
    // The live count drops the start text's zero padding: 0000000 becomes 3.
    EXPECT_EQ(spokenName(f.StatusBar1->panel(0)), QStringLiteral("Всего символов: 3"));
    f.StatusBar1->setPanelText(5, QStringLiteral("Вр. 00:01:02"));
    EXPECT_EQ(spokenName(f.StatusBar1->panel(5)), QStringLiteral("Вр. 00:01:02"));
    // Panel 4 was not written to, so its name must survive its neighbour's update.
    EXPECT_EQ(spokenName(f.StatusBar1->panel(4)), start[4]);
}
