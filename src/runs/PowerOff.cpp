#include "PowerOff.h"

#include "MessageTranslation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <optional>

namespace zv {

void sleepWait(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

namespace {

// One second of the countdown, in milliseconds.
int countdownSecondMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZV_POWER_OFF_SECOND_MS", &ok);
    return ok && ms >= 0 && ms < 1000 ? ms : 1000;
}

}  // namespace

void powerOffCountdown(ProgressOverlay& overlay, const Wait& wait) {
    const int second = countdownSecondMs();
    overlay.setCaption(Messages::tr("Авто ВЫКЛЮЧЕНИЕ Компьютера через 10 сек"));
    overlay.setProgress(0);
    overlay.setVisible(true);
    overlay.processPendingMessages();
    wait(second);
    for (int n = 9; n >= 1; --n) {
        overlay.setCaption(Messages::tr("Авто ВЫКЛЮЧЕНИЕ Компьютера через %1 сек").arg(n));
        overlay.setProgress((10 - n) * 10);
        wait(second);
        overlay.processPendingMessages();
    }
    overlay.setProgress(100);
    overlay.processPendingMessages();
}

namespace {

// Sends the call and waits for its answer with the window's event loop running, so the
// window keeps painting meanwhile; input waits until the request is over. Empty when no
// answer came before the deadline.
std::optional<QDBusMessage> callBefore(QDBusConnection& bus, const QDBusMessage& call,
                                       const QDeadlineTimer& deadline) {
    const int left = int(qMax<qint64>(deadline.remainingTime(), 1));
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, left));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // The call's own timeout ends it too; this only guards against an answer that
        // never gets delivered.
        QTimer::singleShot(left + 100, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isFinished()) return std::nullopt;
    return watcher.reply();
}

}  // namespace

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

    // One bound for the whole request: a bus or a logind that does not answer gives the
    // failure box of its step once it has run out.
    const QDeadlineTimer deadline(kPowerOffAnswerMs);
    auto busCall = [](const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                              QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), method);
    };
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << kService;
    const std::optional<QDBusMessage> owned = callBefore(bus, hasOwner, deadline);
    bool present = owned && owned->type() == QDBusMessage::ReplyMessage &&
                   owned->arguments().value(0).toBool();
    if (!present && owned) {
        const std::optional<QDBusMessage> activatable =
            callBefore(bus, busCall(QStringLiteral("ListActivatableNames")), deadline);
        present = activatable && activatable->type() == QDBusMessage::ReplyMessage &&
                  activatable->arguments().value(0).toStringList().contains(kService);
    }
    if (!present) return QStringLiteral("QDBusConnectionInterface::isServiceRegistered() Failed");

    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false;  // not interactive: no question to the user, no waiting for one
    const std::optional<QDBusMessage> reply = callBefore(bus, call, deadline);
    if (!reply || reply->type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("org.freedesktop.login1.Manager.PowerOff() Failed");
    return {};
}

}  // namespace zv
