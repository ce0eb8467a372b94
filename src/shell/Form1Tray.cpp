// The tray icon: minimising the main window hides it and shows the icon; a click brings
// the window back; resting the pointer on the icon shows the reading progress.
#include "Form1.h"

#include "Application.h"
#include "ErrorReport.h"
#include "StatusBar.h"
#include "TrayIcon.h"

namespace zv {

void TForm1::createTrayIcon() {
    TrayIcon1 = new TCoolTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(programIcon());
    TrayIcon1->MinimizeToTray = true;
    TrayIcon1->WantEnterExitEvents = true;
    TrayIcon1->SetIconVisible(false);

    connect(TrayIcon1, &TCoolTrayIcon::OnClick, this,
            [this] { guarded([this] { TrayIcon1Click(TrayIcon1); }); });
    connect(TrayIcon1, &TCoolTrayIcon::OnMouseEnter, this,
            [this] { guarded([this] { TrayIcon1MouseEnter(TrayIcon1); }); });
    connect(TrayIcon1, &TCoolTrayIcon::OnMouseExit, this,
            [this] { guarded([this] { TrayIcon1MouseExit(TrayIcon1); }); });

    // A tray that cannot follow the pointer shows the same progress as the icon's tooltip,
    // brought up to date with every word.
    TrayIcon1->SetFallbackHint(trayHint());
    connect(StatusBar1, &TStatusBar::panelTextChanged, this, [this](int panel) {
        if (panel == 2 || panel == 4) TrayIcon1->SetFallbackHint(trayHint());
    });
}

QString TForm1::trayHint() const {
    return StatusBar1->panelText(2) + u' ' + StatusBar1->panelText(4);
}

void TForm1::TrayIcon1Click(QObject*) {
    TrayIcon1->ShowMainForm();
    TrayIcon1->SetIconVisible(false);
    raise();
    activateWindow();
}

void TForm1::TrayIcon1MouseEnter(QObject*) {
    TrayIcon1->ShowBalloonHint(QString(), trayHint(), QSystemTrayIcon::Information, 10);
}

void TForm1::TrayIcon1MouseExit(QObject*) { TrayIcon1->HideBalloonHint(); }

}  // namespace zv
