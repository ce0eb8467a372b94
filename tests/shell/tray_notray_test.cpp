// Minimising on a desktop without a tray: the window stays minimised, as usual, and
// comes back; it never vanishes with no way back.
#include "FormFixture.h"
#include "TrayIcon.h"
#include "XServer.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

const zv::test::XvfbServer xserver;  // no tray host runs on it

TEST(TrayWithoutTray, MinimiseLeavesTheWindowMinimisedAndRestoreBringsItBack) {
    ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    FormFixture fx;
    TForm1& f = *fx.form;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    f.showMinimized();
    QTest::qWait(300);  // time for a minimise to tray, were there one
    EXPECT_TRUE(f.isMinimized());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.TrayIcon1->IconVisible());
    EXPECT_FALSE(f.TrayIcon1->pointerTimerActive());

    f.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isMinimized(); }, 3000));
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.TrayIcon1->IconVisible());
}

}  // namespace
