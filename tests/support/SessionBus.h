#pragma once
// Private D-Bus daemons for tests: a session bus (dbus-daemon --session) or a bus of a
// configuration of the test's own, and python3-dbusmock's templates on them, logging the
// calls they take.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zv::test {

// Starts dbus-daemon with `arguments` (which bus it is); its address, or empty when it did
// not start.
inline QString startBusDaemon(QProcess& daemon, const QStringList& arguments) {
    daemon.start(QStringLiteral("dbus-daemon"),
                 arguments +
                     QStringList{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return {};
    for (int i = 0; i < 100 && !daemon.canReadLine(); ++i) daemon.waitForReadyRead(100);
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

inline QString startSessionBus(QProcess& daemon) {
    return startBusDaemon(daemon, {QStringLiteral("--session")});
}

// Starts python3-dbusmock's template on the bus at `address`, which the environment
// variable `busVariable` names for it (DBUS_SESSION_BUS_ADDRESS or
// DBUS_SYSTEM_BUS_ADDRESS), logging into `log`; `options` go before the log's.
inline bool startDbusMock(QProcess& mock, const char* busVariable, const QString& address,
                          const QString& templateName, const QStringList& options,
                          const QString& log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(busVariable), address);
    mock.setProcessEnvironment(env);
    mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                           QStringLiteral("--template"), templateName} +
                   options + QStringList{QStringLiteral("-l"), log});
    return mock.waitForStarted(5000);
}

// The notification daemon's mock on the session bus at `address`.
inline bool startNotificationMock(QProcess& mock, const QString& address, const QString& log) {
    return startDbusMock(mock, "DBUS_SESSION_BUS_ADDRESS", address,
                         QStringLiteral("notification_daemon"), {}, log);
}

inline QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace zv::test
