// The tray icon on a real X11 tray (trayer) in a private X server: minimising sends the
// window to the tray, a click at the icon's place brings it back, the pointer over the
// icon shows the progress balloon.
#include "FormFixture.h"
#include "StatusBar.h"
#include "TrayIcon.h"
#include "WindowRecording.h"
#include "XServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

// Before the application object: the test main creates it after static objects.
const zv::test::XvfbServer xserver;

using zv::test::clickAt;
using zv::test::movePointer;
using zv::test::xdotool;

QPoint centreOf(const QRect& r) { return r.center(); }

// The X server's own view of the window: "IsViewable" while mapped, "IsUnMapped" when
// withdrawn (then it has no task-bar entry either).
QString mapState(QWidget* w) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())});
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const int at = out.indexOf(QStringLiteral("Map State: "));
    return at < 0 ? out : out.mid(at + 11).section(u'\n', 0, 0).trimmed();
}

bool windowManagerRuns() {
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    p.waitForFinished();
    return p.readAllStandardOutput().contains("window id");
}

// The balloon Qt draws next to an X11 tray icon; empty while none is shown.
QStringList balloonTexts() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->inherits("QBalloonTip") || !w->isVisible()) continue;
        QStringList texts;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) texts << l->text();
        return texts;
    }
    return {};
}

class TrayX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
        // A window manager, as on every desktop with a tray: it iconifies on request and
        // keeps the window states that Qt reads back.
        wm_ = new QProcess;
        wm_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(wm_->waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([] { return windowManagerRuns(); }, 10000))
            << "no window manager";
        tray_ = new QProcess;
        tray_->start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"),
                      QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                      QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(tray_->waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "trayer took no tray";
    }
    static void TearDownTestSuite() {
        for (QProcess** p : {&tray_, &wm_}) {
            if (!*p) continue;
            (*p)->terminate();
            (*p)->waitForFinished();
            delete *p;
            *p = nullptr;
        }
    }

    void SetUp() override {
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
        fx_ = std::make_unique<FormFixture>();
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        movePointer({10, 700});  // away from where the icon will be
    }
    void TearDown() override { fx_.reset(); }

    TForm1& form() { return *fx_->form; }
    TCoolTrayIcon& tray() { return *form().TrayIcon1; }

    // Minimises as the given call does and waits for the icon to take the window's place.
    void minimiseToTray(const std::function<void()>& minimise) {
        minimise();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !form().isVisible() && tray().IconVisible(); }, 5000));
        // Until the tray has taken the icon in, Qt gives its place as the screen's corner;
        // this tray lies at the top right.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray().geometry().left() > 512; }, 5000))
            << "the tray never took the icon in";
        ASSERT_TRUE(QTest::qWaitFor([&] { return mapState(&form()) == "IsUnMapped"; }, 5000))
            << mapState(&form()).toStdString();
    }

    std::unique_ptr<FormFixture> fx_;
    static QProcess* wm_;
    static QProcess* tray_;
};

QProcess* TrayX11::wm_ = nullptr;
QProcess* TrayX11::tray_ = nullptr;

TEST_F(TrayX11, StartsHiddenWithTheProgramIconAndNoTooltip) {
    EXPECT_EQ(tray().objectName(), QStringLiteral("TrayIcon1"));
    EXPECT_FALSE(tray().IconVisible());
    EXPECT_FALSE(tray().icon().pixmap(22, 22).isNull());
    EXPECT_TRUE(tray().toolTip().isEmpty());
    EXPECT_FALSE(tray().pointerTimerActive());  // no pointer checks while hidden
}

TEST_F(TrayX11, AMinimiseFromCodeShowsTheIconAndAClickOnItBringsTheWindowBack) {
    minimiseToTray([&] { form().showMinimized(); });
    EXPECT_TRUE(tray().pointerTimerActive());
    EXPECT_TRUE(tray().toolTip().isEmpty());  // this tray tells the place: a balloon, no tooltip

    int clicks = 0;
    QObject::connect(&tray(), &TCoolTrayIcon::OnClick, [&] { ++clicks; });
    clickAt(centreOf(tray().geometry()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().isVisible() && !tray().IconVisible(); }, 5000));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(form().isMinimized());
    EXPECT_FALSE(form().isMaximized());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form()));
    EXPECT_EQ(mapState(&form()), QStringLiteral("IsViewable"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));  // in front, taking the input
    EXPECT_FALSE(tray().pointerTimerActive());
}

TEST_F(TrayX11, AMaximisedWindowIconifiedByTheWindowManagerReturnsMaximisedOnADoubleClick) {
    form().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().isMaximized(); }, 5000));
    // Iconified by the window manager, as its title-bar button and its keys do.
    minimiseToTray([&] {
        xdotool({QStringLiteral("windowminimize"), QString::number(form().winId())});
    });

    int clicks = 0;
    QObject::connect(&tray(), &TCoolTrayIcon::OnClick, [&] { ++clicks; });
    clickAt(centreOf(tray().geometry()), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().isVisible(); }, 5000));
    QTest::qWait(300);  // the second click, and anything it might still cause
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(tray().IconVisible());
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(form().isMaximized());
    EXPECT_FALSE(form().isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
}

TEST_F(TrayX11, PointerOverTheIconShowsTheProgressBalloonAndAwayRemovesIt) {
    minimiseToTray([&] { form().showMinimized(); });
    const QRect place = tray().geometry();

    // Before any run: the start texts, panel 2 with its two trailing spaces, one space
    // between the panels.
    movePointer(centreOf(place));
    ASSERT_TRUE(QTest::qWaitFor([] { return !balloonTexts().isEmpty(); }, 3000));
    EXPECT_EQ(balloonTexts(), QStringList{QStringLiteral("Прочитано: 00 %   Осталось 00 ч 00 м")});

    movePointer({place.left() - 200, place.bottom() + 300});
    ASSERT_TRUE(QTest::qWaitFor([] { return balloonTexts().isEmpty(); }, 3000));

    // The texts as they stand at the moment the pointer comes back.
    form().StatusBar1->setPanelText(2, QStringLiteral("Прочитано: 42 %  "));
    form().StatusBar1->setPanelText(4, QStringLiteral("Осталось 01 ч 05 м"));
    movePointer(centreOf(place));
    ASSERT_TRUE(QTest::qWaitFor([] { return !balloonTexts().isEmpty(); }, 3000));
    EXPECT_EQ(balloonTexts(), QStringList{QStringLiteral("Прочитано: 42 %   Осталось 01 ч 05 м")});
    EXPECT_TRUE(tray().toolTip().isEmpty());
}

// Icons embedded in the tray, as the X server sees them.
int iconsInTray() {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished();
    const QString tree = QString::fromUtf8(p.readAllStandardOutput());
    // Qt's icon window bears the application's name as its title and its class.
    static const QRegularExpression icon(QStringLiteral(R"("Zvuchar": \("[^"]*" "Zvuchar"\))"));
    return int(tree.count(icon));
}

TEST_F(TrayX11, TheIconLeavesTheTrayWhenTheProgramEnds) {
    minimiseToTray([&] { form().showMinimized(); });
    ASSERT_EQ(iconsInTray(), 1);
    fx_.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return iconsInTray() == 0; }, 3000));
}

TEST_F(TrayX11, ARunGoesOnWhileTheWindowIsInTheTray) {
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "reading");
        fx_.reset();
        ScriptedEngine::Options o;
        o.wordMs = 40;
        o.realTime = true;
        fx_ = std::make_unique<FormFixture>(o);
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        std::string text;
        for (int i = 0; i < 30; ++i) text += "word ";
        form().MemoMane->setText(text + "\r\nend\r\n");
        form().MemoMane->Select(0, 0);
        QTemporaryDir dir;
        form().SourceFileName = dir.filePath(QStringLiteral("book.txt"));
        form().CheckBoxFileCut->setChecked(false);
        zv::test::chooseFormat(form(), 0, 0);
        zv::test::chooseFirstVoice(form());

        int wordsInTray = 0;
        QObject::connect(form().Speech, &TCTextToSpeech::OnTTSWord, [&](int, int) {
            if (tray().IconVisible() && !form().isVisible()) ++wordsInTray;
        });
        QTimer::singleShot(100, &form(), [&] { form().showMinimized(); });
        // Each returns when the whole text has been read or recorded.
        if (recording)
            form().TTS_Read_FileExecute();
        else
            form().TTS_ReadExecute();

        EXPECT_GT(wordsInTray, 10);
        EXPECT_EQ(fx_->messageTexts(), QStringList{recording ? QStringLiteral("Запись завершена")
                                                             : QStringLiteral("Чтение завершено")});
        if (recording) {
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.WAV")}, QDir::Files).size(), 1);
        }
        EXPECT_TRUE(tray().IconVisible());  // the window stays in the tray until clicked
        EXPECT_FALSE(form().isVisible());
    }
}

}  // namespace
