// The real program on a private X server with a window manager and a tray: a window
// brought back from the tray and stopped from the menu closes with its close box, and
// the program ends with status 0.
// ctest-lock: sound
#include "Programs.h"
#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Before the application object: the test main creates it after static objects.
const zv::test::XvfbServer xserver;

QString output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

using zv::test::clickAt;
using zv::test::movePointer;
using zv::test::xdotool;

// The main window's client area on the screen (its caption names the loaded file), or
// an empty rectangle while it is not mapped.
QRect mainWindowPlace() {
    const QString id = output(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), QStringLiteral("Загружен файл")})
                           .section(u'\n', 0, 0)
                           .trimmed();
    if (id.isEmpty()) return {};
    const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&](const char* name) {
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    if (!info.contains(QStringLiteral("IsViewable"))) return {};
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

// The program's icon in the tray, a small window of its class.
QRect trayIconPlace() {
    static const QRegularExpression icon(QStringLiteral(
        R"("Zvuchar": \("zvuchar" "Zvuchar"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(\d+)\+(\d+))"));
    auto it = icon.globalMatch(
        output(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
    while (it.hasNext()) {
        const auto m = it.next();
        const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
        if (w <= 64 && h <= 64) return {m.captured(3).toInt(), m.captured(4).toInt(), w, h};
    }
    return {};
}

class TrayCloseX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
        wm_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(wm_.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return output(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            10000))
            << "no window manager";
        tray_.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"),
                     QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                     QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(tray_.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "trayer took no tray";
    }
    static void TearDownTestSuite() {
        for (QProcess* p : {&tray_, &wm_}) {
            p->terminate();
            p->waitForFinished();
        }
    }
    static QProcess wm_, tray_;
};

QProcess TrayCloseX11::wm_;
QProcess TrayCloseX11::tray_;

TEST_F(TrayCloseX11, TheCloseBoxEndsTheProgramAfterAReadingStoppedFromTheTray) {
    // A copy of the program in a folder of its own, with a settings file beside it: the
    // settings stay there.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zvuchar"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZV_PROGRAM"), program));
    {
        QFile settings(program + QStringLiteral(".INI"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    }
    const QString book = dir.filePath(QStringLiteral("book.txt"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough to be still reading when it is stopped.
        for (int i = 0; i < 40; ++i) f.write("Text that is read aloud for a long while. \r\n");
    }
    zv::test::ChildProcess app;
    ASSERT_TRUE(app.start(program, {book}));

    QRect place;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(place = mainWindowPlace()).isEmpty(); }, 20000))
        << "the window never showed the book";
    QTest::qWait(500);
    const QPoint origin = place.topLeft();
    // Places in the window's client area: the tool bar's read button, the menu
    // "Управление" and its item "Стоп".
    clickAt(origin + QPoint(99, 37));
    QTest::qWait(1500);

    const QString id = output(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), QStringLiteral("Загружен файл")})
                           .section(u'\n', 0, 0)
                           .trimmed();
    xdotool({QStringLiteral("windowminimize"), id});
    QRect icon;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return mainWindowPlace().isEmpty() && (icon = trayIconPlace()).left() > 512; }, 5000))
        << "the window did not go to the tray";
    // Resting on the icon until the balloon has shown, then the click brings it back.
    movePointer(icon.center());
    QTest::qWait(1500);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(place = mainWindowPlace()).isEmpty(); }, 5000))
        << "the click did not bring the window back";
    QTest::qWait(500);

    clickAt(place.topLeft() + QPoint(136, 9));
    QTest::qWait(700);
    clickAt(place.topLeft() + QPoint(130, 94));
    QTest::qWait(1500);  // the reading has ended and told so

    // The window manager's close box, at the right end of the title bar.
    clickAt(place.topLeft() + QPoint(place.width() - 10, -10));
    zv::test::ProcessResult ended;
    ASSERT_TRUE(app.waitFor(10000, ended))
        << "the program is still running after its window was closed";
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
}

}  // namespace
