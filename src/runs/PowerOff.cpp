#include "PowerOff.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

namespace zv {

void sleepWait(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

void powerOffCountdown(ProgressOverlay& overlay, const Wait& wait) {
    overlay.setCaption(QStringLiteral("Авто ВЫКЛЮЧЕНИЕ Компьютера через 10 сек"));
    overlay.setProgress(0);
    overlay.setVisible(true);
    overlay.processPendingMessages();
    wait(1000);
    for (int n = 9; n >= 1; --n) {
        overlay.setCaption(QStringLiteral("Авто ВЫКЛЮЧЕНИЕ Компьютера через %1 сек").arg(n));
        overlay.setProgress((10 - n) * 10);
        wait(1000);
        overlay.processPendingMessages();
    }
    overlay.setProgress(100);
    overlay.processPendingMessages();
}

QString requestPowerOff() {
    static const QString kService = QStringLiteral("org.freedesktop.login1");
    // The system bus as libdbus finds it (DBUS_SYSTEM_BUS_ADDRESS, or the standard
    // socket), read afresh: a connection of its own, closed again after the request.
    const QString address = qEnvironmentVariable(
        "DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
    const QString name = QStringLiteral("zvuchar-power-off");
    struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{name};
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) return QStringLiteral("QDBusConnection::connectToBus() Failed");

    QDBusConnectionInterface* names = bus.interface();
    const bool present = names && (names->isServiceRegistered(kService).value() ||
                                   names->activatableServiceNames().value().contains(kService));
    if (!present) return QStringLiteral("QDBusConnectionInterface::isServiceRegistered() Failed");

    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false;  // not interactive: no question to the user, no waiting for one
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("org.freedesktop.login1.Manager.PowerOff() Failed");
    return {};
}

}  // namespace zv
