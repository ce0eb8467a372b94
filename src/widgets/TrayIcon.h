#pragma once
// The tray-icon component: an icon in the desktop's notification area over
// QSystemTrayIcon, with minimise-to-tray for its main window, a click event, pointer
// enter and exit events and balloon tips.
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QWidget;

namespace zv {

class TCoolTrayIcon : public QObject {
    Q_OBJECT
public:
    // mainWindow is the window that minimising sends to the tray; it owns the component.
    explicit TCoolTrayIcon(QWidget* mainWindow);

    void setIcon(const QIcon& icon) { icon_.setIcon(icon); }
    QIcon icon() const { return icon_.icon(); }

    // Minimising the main window in any way hides it and its task-bar entry and shows the
    // icon. Only where the desktop has a tray: without one the window stays minimised,
    // as the icon would be its only way back.
    bool MinimizeToTray = true;
    // Pointer enter and exit events: the pointer is checked against the icon's place
    // every 20 ms while the icon is shown.
    bool WantEnterExitEvents = true;

    bool IconVisible() const { return icon_.isVisible(); }
    void SetIconVisible(bool visible);

    // Restores the main window from the tray: back to the state it had before it was
    // minimised (a maximised window returns maximised), shown, raised and active.
    void ShowMainForm();

    // Replaces any balloon of this icon; the text is cut to 255 characters, the title to 63.
    void ShowBalloonHint(const QString& title, const QString& text,
                         QSystemTrayIcon::MessageIcon kind, int timeoutSeconds);
    void HideBalloonHint();

    // Where the desktop's tray tells nothing of the icon's place (a tray over D-Bus), the
    // pointer cannot be followed; the tray then shows this text as the icon's own tooltip,
    // kept in step with every call. Elsewhere the icon has no tooltip.
    void SetFallbackHint(const QString& text);
    QString toolTip() const { return icon_.toolTip(); }

    // The icon's place on the screen, empty when the tray does not tell it.
    QRect geometry() const { return IconGeometry(); }
    // Where the pointer checks take the icon's place from. Tests replace it to stand for a
    // tray that gives none.
    std::function<QRect()> IconGeometry;

    bool pointerTimerActive() const { return pointerTimer_.isActive(); }

signals:
    void OnClick();
    void OnMouseEnter();
    void OnMouseExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void minimizeToTray();
    void checkPointer();
    void applyToolTip();

    QWidget* mainWindow_;
    QSystemTrayIcon icon_;
    QTimer pointerTimer_;
    bool pointerInside_ = false;
    bool balloonShown_ = false;
    bool restoring_ = false;  // shown again, not yet on the screen
    bool noPlace_ = false;    // the tray tells nothing of the icon's place
    QString fallbackHint_;
};

}  // namespace zv
