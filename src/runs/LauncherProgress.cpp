/*
 * Sends a progress value over D-Bus, leaving out repeats and values that come too soon after the
 * last signal.
 */
#include "LauncherProgress.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace zv {

LauncherProgress::LauncherProgress(QDBusConnection bus) : bus_(std::move(bus)) {}

void LauncherProgress::show(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (shown_ && *shown_ == fraction) return;
    // A value dropped here leaves shown_ as it was, so passing the same value again later still
    // sends it.
    if (sinceLast_.isValid() && sinceLast_.elapsed() < kMinIntervalMs) return;
    send(fraction, true);
    shown_ = fraction;
}

void LauncherProgress::hide() {
    if (!shown_) return;
    // Hiding skips the interval check, but send restarts the timer, so a show right after it is
    // held back.
    send(*shown_, false);
    shown_.reset();
}

void LauncherProgress::send(double fraction, bool visible) {
    sinceLast_.start();
    if (!bus_.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/io/github/zvuchar/Launcher"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << QString::fromLatin1(kAppUri) << properties;
    bus_.send(signal);
}

}  // namespace zv
