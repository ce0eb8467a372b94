// The power-off request at the end of a recording, against python3-dbusmock's logind on
// a private system bus of the test's own. The tests refuse to run unless
// DBUS_SYSTEM_BUS_ADDRESS points at that bus: they must never reach the real logind.
#include "EspeakVoice.h"
#include "FormFixture.h"
#include "Programs.h"
#include "RunRig.h"
#include "SessionBus.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::RunRig;

namespace {

const char* const kLogind = "org.freedesktop.login1";
const char* const kLogindPath = "/org/freedesktop/login1";

// A dbus-daemon with a private configuration, and DBUS_SYSTEM_BUS_ADDRESS pointing at it
// for as long as it runs.
class PrivateSystemBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        socket_ = dir_.filePath(QStringLiteral("system_bus_socket"));
        const QString config = dir_.filePath(QStringLiteral("system.conf"));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow "
                "eavesdrop=\"true\"/></policy>\n"
                "</busconfig>\n")
                .arg(socket_)
                .toUtf8());
        f.close();
        address_ = zv::test::startBusDaemon(daemon_, {QStringLiteral("--config-file=") + config});
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(address_.contains(socket_)) << address_.toStdString();
        previous_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
        requireOwnBus();
    }

    void TearDown() override {
        if (mock_.state() != QProcess::NotRunning) {
            mock_.terminate();
            mock_.waitForFinished(5000);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("zv-test-private"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(5000);
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous_);
    }

    // Refuses to go on unless the system bus address is this test's own bus and the
    // daemon answering there is the test's own process.
    void requireOwnBus() {
        ASSERT_EQ(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"), address_.toUtf8())
            << "DBUS_SYSTEM_BUS_ADDRESS is not the test's private bus: refusing to run";
        ASSERT_TRUE(address_.startsWith(QStringLiteral("unix:path=") + dir_.path()));
        QDBusMessage pid = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        pid << QStringLiteral("org.freedesktop.DBus");
        const QDBusMessage reply = bus().call(pid);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << "cannot reach the private bus: refusing to run";
        ASSERT_EQ(reply.arguments().value(0).toLongLong(), daemon_.processId())
            << "the system bus is not the test's own daemon: refusing to run";
    }

    QDBusConnection bus() {
        return QDBusConnection::connectToBus(address_, QStringLiteral("zv-test-private"));
    }

    // python3-dbusmock's logind on the private bus, logging its calls with timestamps.
    void startLogind() {
        logFile_ = dir_.filePath(QStringLiteral("logind.log"));
        ASSERT_TRUE(zv::test::startDbusMock(mock_, "DBUS_SYSTEM_BUS_ADDRESS", address_,
                                            QStringLiteral("logind"), {QStringLiteral("--system")},
                                            logFile_));
        for (int i = 0; i < 100; ++i) {
            if (bus().interface()->isServiceRegistered(QString::fromLatin1(kLogind)).value())
                return;
            QThread::msleep(50);
        }
        FAIL() << "the logind mock did not appear on the private bus";
    }

    // Makes the mock's PowerOff refuse, as logind does for a user without the right.
    void refusePowerOff() {
        QDBusMessage add = QDBusMessage::createMethodCall(
            QString::fromLatin1(kLogind), QString::fromLatin1(kLogindPath),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PowerOff")
            << QStringLiteral("b") << QString()
            << QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                              "name='org.freedesktop.DBus.Error.AccessDenied')");
        const QDBusMessage reply = bus().call(add);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Makes the mock's PowerOff take the call and never answer within the test: the mock
    // sleeps in it, as a logind stuck on a lock would.
    void hangPowerOff() {
        QDBusMessage add = QDBusMessage::createMethodCall(
            QString::fromLatin1(kLogind), QString::fromLatin1(kLogindPath),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PowerOff")
            << QStringLiteral("b") << QString() << QStringLiteral("time.sleep(60)");
        const QDBusMessage reply = bus().call(add);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The mock's PowerOff calls: when (seconds since the epoch) and with which argument.
    std::vector<std::pair<double, QString>> powerOffCalls() const {
        std::vector<std::pair<double, QString>> calls;
        QFile f(logFile_);
        if (!f.open(QIODevice::ReadOnly)) return calls;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // "<time> PowerOff False"; a refusal adds a line "<time> PowerOff raised: ...".
            if (parts.size() == 3 && parts[1] == "PowerOff")
                calls.push_back({parts[0].toDouble(), QString::fromUtf8(parts.value(2))});
        }
        return calls;
    }

    QTemporaryDir dir_;
    QString socket_, address_, logFile_;
    QByteArray previous_;
    QProcess daemon_, mock_;
};

// A recording of a short text with the power-off option on; the real waits unless told.
struct Recording {
    QTemporaryDir dir;
    RunRig rig;
    explicit Recording(bool realWaits) {
        rig.setText("ab\r\ncd\r\n");
        rig.source = dir.filePath(QStringLiteral("t.txt"));
        rig.autoOff = true;
        rig.run->powerOff = requestPowerOff;
        if (realWaits) rig.run->wait = sleepWait;
    }
};

TEST_F(PrivateSystemBus, PowerOffIsRequestedTenSecondsAfterTheRecordingWithoutAskingTheUser) {
    startLogind();
    requireOwnBus();
    Recording r(true);
    const double started = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    r.rig.run->recordToFile();
    const auto calls = powerOffCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, QStringLiteral("False"));  // interactive = false
    EXPECT_GE(calls[0].first - started, 9.9);
    EXPECT_LT(calls[0].first - started, 11.5);
    EXPECT_TRUE(r.rig.logOf({"failure:", "info:"}).isEmpty());
}

// `zvuchar --record --power-off` asks as the window's option does, after the same
// countdown (its seconds shortened to 50 ms here); a refused request is an error of the
// command.
TEST_F(PrivateSystemBus, TheCommandLinesPowerOffAsksAsTheWindowsOptionDoes) {
    startLogind();
    requireOwnBus();
    QTemporaryDir books;
    const QString book = books.filePath(QStringLiteral("t.txt"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("One short line.\r\n");
    }
    auto record = [&] {
        return zv::test::runProgram(
            qEnvironmentVariable("ZV_PROGRAM"),
            {QStringLiteral("--record"), book, QStringLiteral("--single"), QStringLiteral("--voice"),
             QStringLiteral("Русский"), QStringLiteral("--format"), QStringLiteral("WAV"),
             QStringLiteral("--quality"), QStringLiteral("0"), QStringLiteral("--power-off")},
            {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + address_,
             QStringLiteral("ZV_POWER_OFF_SECOND_MS=50"), QStringLiteral("DISPLAY"),
             QStringLiteral("WAYLAND_DISPLAY"),
             // The countdown's Russian words, as the window's option says them.
             QStringLiteral("LANG=ru_RU.UTF-8"), QStringLiteral("LC_ALL"),
             QStringLiteral("LC_MESSAGES")});
    };
    const double started = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const zv::test::ProcessResult done = record();
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    const auto calls = powerOffCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, QStringLiteral("False"));
    EXPECT_GE(calls[0].first - started, 0.49);
    // The whole countdown was told, in the locale's language, only its seconds shorter.
    const QString captions = QString::fromUtf8(done.err);
    EXPECT_TRUE(captions.contains(QRegularExpression(QStringLiteral("(через|in) 10 (сек|s)"))) &&
                captions.contains(QRegularExpression(QStringLiteral("(через|in) 1 (сек|s)"))))
        << done.err.toStdString();
    EXPECT_TRUE(QFile::exists(books.filePath(QStringLiteral("t.WAV"))));

    refusePowerOff();
    const zv::test::ProcessResult refused = record();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Exit Error")) << refused.err.toStdString();
}

TEST_F(PrivateSystemBus, EachFailingStepShowsItsBox) {
    struct Step {
        const char* name;
        std::function<void()> prepare;
        const char* title;
    };
    const Step steps[] = {
        {"no system bus",
         [&] {
             qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                     (QStringLiteral("unix:path=") + dir_.filePath("none")).toUtf8());
         },
         "QDBusConnection::connectToBus() Failed"},
        {"no logind", [] {}, "QDBusConnectionInterface::isServiceRegistered() Failed"},
        {"logind refuses",
         [&] {
             startLogind();
             refusePowerOff();
         },
         "org.freedesktop.login1.Manager.PowerOff() Failed"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
        requireOwnBus();
        s.prepare();
        Recording r(false);
        r.rig.run->recordToFile();
        EXPECT_EQ(r.rig.logOf({"failure:", "info:"}),
                  QStringList{QStringLiteral("failure:") + s.title});
    }
    EXPECT_EQ(powerOffCalls().size(), 1u);  // the refused one
}

TEST_F(PrivateSystemBus, ALogindThatNeverAnswersGivesItsBoxAfterTheBoundWhileTheLoopRuns) {
    startLogind();
    hangPowerOff();
    requireOwnBus();
    Recording r(false);
    // A timer of the window thread: its longest gap shows whether the loop kept running.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QElapsedTimer request;
    qint64 requestMs = -1;
    r.rig.run->powerOff = [&] {
        sinceTick.start();
        ticks.start();
        request.start();
        const QString failed = requestPowerOff();
        requestMs = request.elapsed();
        ticks.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        return failed;
    };
    r.rig.run->recordToFile();
    EXPECT_EQ(
        r.rig.logOf({"failure:", "info:"}),
        QStringList{QStringLiteral("failure:org.freedesktop.login1.Manager.PowerOff() Failed")});
    EXPECT_GE(requestMs, kPowerOffAnswerMs - 500);
    EXPECT_LE(requestMs, kPowerOffAnswerMs + 1500);  // far from the bus's own 25 s
    EXPECT_LT(longestGap, 200) << "the window's loop stood still while logind was awaited";
    EXPECT_EQ(powerOffCalls().size(), 1u);  // the call reached logind
}

TEST_F(PrivateSystemBus, TheWindowsFailureBoxHasNoOwnerAndNoIcon) {
    zv::test::FormFixture fx;
    TForm1& f = *fx.form;
    f.Runs->wait = [](int) {};
    f.MemoMane->setText("ab\r\n");
    f.SourceFileName = dir_.filePath(QStringLiteral("t.txt"));
    f.CheckBoxFileCut->setChecked(false);
    f.ComboBoxFormat->setCurrentIndex(0);
    f.Speech->setFileFormat(0);
    f.Speech->setVoice(zv::test::espeakRussian(*f.Speech));
    f.Auto_off_PC->setChecked(true);
    f.TTS_Read_FileExecute();
    ASSERT_EQ(fx.messages.size(), 1u);
    const MessageRecord& m = fx.messages[0];
    EXPECT_EQ(m.icon, QMessageBox::NoIcon);
    EXPECT_FALSE(m.owned);
    EXPECT_EQ(m.title, QStringLiteral("QDBusConnectionInterface::isServiceRegistered() Failed"));
    EXPECT_EQ(m.text, QStringLiteral("Exit Error"));
}

}  // namespace
