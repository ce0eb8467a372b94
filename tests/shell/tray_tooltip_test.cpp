// A tray that tells nothing of the icon's place (a tray over D-Bus): the pointer cannot be
// followed, so the icon's own tooltip shows the progress, brought up to date on every word.
#include "FormFixture.h"
#include "StatusBar.h"
#include "TrayIcon.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

TEST(TrayTooltip, FollowsPanelsTwoAndFourWhileTheTrayGivesNoPlace) {
    FormFixture fx;
    TForm1& f = *fx.form;
    TCoolTrayIcon& tray = *f.TrayIcon1;
    QRect place;  // none, like a tray over D-Bus
    tray.IconGeometry = [&] { return place; };
    int enters = 0;
    QObject::connect(&tray, &TCoolTrayIcon::OnMouseEnter, [&] { ++enters; });

    tray.SetIconVisible(true);  // as a minimise to the tray does
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.toolTip().isEmpty(); }, 1000));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Прочитано: 00 %   Осталось 00 ч 00 м"));

    // The statistics of a word: the tooltip follows at once, not at the next check.
    f.StatusBar1->setPanelText(2, QStringLiteral("Прочитано: 07 %  "));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Прочитано: 07 %   Осталось 00 ч 00 м"));
    f.StatusBar1->setPanelText(4, QStringLiteral("Осталось 02 ч 10 м"));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Прочитано: 07 %   Осталось 02 ч 10 м"));
    f.StatusBar1->setPanelText(3, QStringLiteral("123 симв./сек "));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Прочитано: 07 %   Осталось 02 ч 10 м"));
    EXPECT_EQ(enters, 0);  // no place, no pointer events

    // Once the tray tells the place, the balloon takes over and the tooltip goes.
    place = QRect(900, 0, 22, 22);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.toolTip().isEmpty(); }, 1000));
    f.StatusBar1->setPanelText(4, QStringLiteral("Осталось 02 ч 09 м"));
    EXPECT_TRUE(tray.toolTip().isEmpty());

    tray.SetIconVisible(false);
    EXPECT_FALSE(tray.pointerTimerActive());
    EXPECT_TRUE(tray.toolTip().isEmpty());
}
