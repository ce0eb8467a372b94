#pragma once
// A private session bus (dbus-daemon --session) and python3-dbusmock's notification daemon
// on it, logging the calls it takes.
#include <QFile>
#include <QProcess>
#include <QString>

namespace zv::test {

// Starts the daemon; its address, or empty when it did not start.
inline QString startSessionBus(QProcess& daemon) {
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return {};
    for (int i = 0; i < 100 && !daemon.canReadLine(); ++i) daemon.waitForReadyRead(100);
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

// Starts the notification daemon's mock on the bus at `address`, logging into `log`.
inline bool startNotificationMock(QProcess& mock, const QString& address, const QString& log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    mock.setProcessEnvironment(env);
    mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral("notification_daemon"), QStringLiteral("-l"), log});
    return mock.waitForStarted(5000);
}

inline QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace zv::test
