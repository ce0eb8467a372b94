// `zvuchar --record BOOK --notify`: the recording's end reaches the desktop's notification
// daemon (python3-dbusmock's, on a private session bus); without --notify nothing does.
#include "CliRun.h"
#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zv::test;

namespace {

// The run without --notify comes first because it searches the whole log, which must not yet hold
// a notice from the other runs.
TEST(CliNotify, TheEndOfTheRecordingIsToldOnlyWhenAsked) {
    QTemporaryDir dir;
    QProcess daemon, mock;
    const QString address = startSessionBus(daemon);
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    const QString log = dir.filePath(QStringLiteral("notifications.log"));
    ASSERT_TRUE(startNotificationMock(mock, address, log));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("cli-notify"));
        bool up = false;
        // The mock may have started without having taken its name on the bus yet. Up to 200 tries
        // with 50 ms between them give it about ten seconds; a notice sent earlier could be lost.
        for (int i = 0; i < 200 && !up; ++i) {
            up = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
            if (!up) QThread::msleep(50);
        }
        ASSERT_TRUE(up) << "the notification daemon mock did not appear";
    }
    // Qt keeps a named connection open until it is told to drop it, and the block above ends first
    // so that no QDBusConnection object still uses it.
    QDBusConnection::disconnectFromBus(QStringLiteral("cli-notify"));
    const auto logged = [&] { return fileText(log); };

    const QString program = programCopy(dir);
    const QString bus = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address;
    const QString quiet = bookIn(dir.filePath(QStringLiteral("quiet")), 3);
    ProcessResult r = runCli(program, recordArgs(quiet), {bus});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(logged().contains(QStringLiteral("Notify"))) << logged().toStdString();

    // The notice speaks the command line's language, as its other messages do.
    const struct {
        const char* locale;
        const char* done;
        // The count is 1 because this short book is expected to make a single file.
        const char* files;
    } cases[] = {{"LANG=ru_RU.UTF-8", "Запись завершена", "Файлов: 1"},
                 {"LANG=en_US.UTF-8", "Recording finished", "Files: 1"}};
    for (const auto& c : cases) {
        const qsizetype before = logged().size();  // the mock keeps its log open: read what is new
        // Skipping the five characters of "LANG=" gives a folder such as told-ru_RU.UTF-8. Each
        // run has its own, so finding the path in the notice shows that it is about this
        // recording.
        const QString folder = dir.filePath(QStringLiteral("told-") + QString::fromLatin1(c.locale + 5));
        const QString told = bookIn(folder, 3);
        r = runCli(program, recordArgs(told) << QStringLiteral("--notify"),
                   {bus, QString::fromLatin1(c.locale)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Only what was logged since this run began is searched, so the Russian notice cannot pass
        // for the English one.
        const QString call = logged().mid(before);
        EXPECT_TRUE(call.contains(QStringLiteral("Notify"))) << c.locale << call.toStdString();
        EXPECT_TRUE(call.contains(QString::fromUtf8(c.done))) << c.locale << call.toStdString();
        EXPECT_TRUE(call.contains(QString::fromUtf8(c.files))) << c.locale << call.toStdString();
        EXPECT_TRUE(call.contains(folder)) << c.locale << call.toStdString();
    }

    // The mock goes first, while its bus is still there, and each process is waited for up to five
    // seconds.
    mock.terminate();
    mock.waitForFinished(5000);
    daemon.kill();
    daemon.waitForFinished(5000);
}

}  // namespace
