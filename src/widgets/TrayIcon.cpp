#include "TrayIcon.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace zv {

TCoolTrayIcon::TCoolTrayIcon(QWidget* mainWindow)
    : QObject(mainWindow), mainWindow_(mainWindow), icon_(this) {
    IconGeometry = [this] { return icon_.geometry(); };
    pointerTimer_.setInterval(20);
    connect(&pointerTimer_, &QTimer::timeout, this, &TCoolTrayIcon::checkPointer);
    // A single left click; a double click's first press already restored the window and
    // removed the icon, so it restores once.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger) emit OnClick();
    });
    mainWindow_->installEventFilter(this);
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (restoring_ && watched == mainWindow_->windowHandle() && event->type() == QEvent::Expose &&
        mainWindow_->windowHandle()->isExposed())
        restoring_ = false;
    // While the window comes back from the tray, X11 may still report the minimised state
    // it had (Qt reads the window manager's state properties, and the manager updates
    // them only as it maps the window): that is no new minimise.
    if (watched == mainWindow_ && event->type() == QEvent::WindowStateChange && MinimizeToTray &&
        !restoring_ && mainWindow_->isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
        // After the change has been handled everywhere: hiding a window inside its own
        // state change confuses the window manager's view of it.
        QMetaObject::invokeMethod(this, &TCoolTrayIcon::minimizeToTray, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TCoolTrayIcon::minimizeToTray() {
    if (restoring_ || !mainWindow_->isMinimized() || !mainWindow_->isVisible()) return;
    mainWindow_->hide();  // an unmapped window has no task-bar entry either
    SetIconVisible(true);
}

void TCoolTrayIcon::SetIconVisible(bool visible) {
    if (visible == icon_.isVisible()) return;
    icon_.setVisible(visible);
    pointerInside_ = false;
    balloonShown_ = false;
    noPlace_ = false;
    if (visible && WantEnterExitEvents)
        pointerTimer_.start();
    else
        pointerTimer_.stop();
    if (!visible) icon_.setToolTip(QString());
}

void TCoolTrayIcon::ShowMainForm() {
    // The minimised flag is cleared before the window is shown again: a window shown
    // while it is still marked minimised is mapped straight into the minimised state.
    restoring_ = true;  // until the window is on the screen again
    mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->show();
    if (QWindow* handle = mainWindow_->windowHandle()) {
        handle->removeEventFilter(this);  // once is enough
        handle->installEventFilter(this);
    } else {
        restoring_ = false;
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void TCoolTrayIcon::ShowBalloonHint(const QString& title, const QString& text,
                                    QSystemTrayIcon::MessageIcon kind, int timeoutSeconds) {
    icon_.showMessage(title.left(63), text.left(255), kind, timeoutSeconds * 1000);
    balloonShown_ = icon_.isVisible();
}

void TCoolTrayIcon::HideBalloonHint() {
    // Qt has no call for it: a message with neither title nor text removes the balloon
    // and shows none. Sent only when a balloon was shown, as a tray over D-Bus would
    // show an empty notification.
    if (!balloonShown_) return;
    balloonShown_ = false;
    icon_.showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
}

void TCoolTrayIcon::SetFallbackHint(const QString& text) {
    fallbackHint_ = text;
    if (icon_.isVisible()) applyToolTip();
}

void TCoolTrayIcon::applyToolTip() {
    const QString wanted = noPlace_ ? fallbackHint_ : QString();
    if (icon_.toolTip() != wanted) icon_.setToolTip(wanted);
}

void TCoolTrayIcon::checkPointer() {
    const QRect place = IconGeometry();
    // The place is unknown for a moment after the icon is shown, until the tray has
    // taken it in, and for good on a tray over D-Bus.
    if (noPlace_ != !place.isValid()) {
        noPlace_ = !place.isValid();
        applyToolTip();
    }
    const bool inside = !noPlace_ && place.contains(QCursor::pos());
    if (inside == pointerInside_) return;
    pointerInside_ = inside;
    if (inside)
        emit OnMouseEnter();
    else
        emit OnMouseExit();
}

}  // namespace zv
