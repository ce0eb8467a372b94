#include "Application.h"

#include "BlockedClose.h"
#include "ErrorReport.h"
#include "Form1.h"
#include "SignalPipe.h"
#include "TextToSpeech.h"
#include "Version.h"
#include "WorkerProcess.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace zv {
namespace {

// A backstop for the single guard: an exception that escapes an event handler Qt calls
// directly is reported here instead of crossing the event loop.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

}  // namespace

void openFromCommandLine(TForm1& form, const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) return;
    const QString& argument = arguments.at(1);
    const QUrl url(argument);
    const QString path =
        QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
    QTimer::singleShot(0, &form, [&form, path] { guarded([&] { form.OpenTextOrProject(path); }); });
}

QIcon programIcon() { return QIcon(QStringLiteral(":/icons/zvuchar.svg")); }

QString programCaption() { return QStringLiteral("Звучарь ") + QLatin1String(kVersion); }

bool installQtTranslation(QApplication& app) {
    // The translator lives as long as the application: it is the application's child.
    auto* qt = new QTranslator(&app);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (!qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QApplication::installTranslator(qt);
    return true;
}

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Zvuchar"));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setWindowIcon(programIcon());
    // The desktop matches the window to its menu entry (icon, name) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zvuchar"));
    // Without the translation Qt's dialogs stay English; the program works all the same.
    installQtTranslation(app);
    // A recording keeps every processor busy: the window thread and Qt's painting helpers,
    // which it starts, take the processor first when they wake.
    keepThreadResponsive();
}

int runApplication(int argc, char** argv, const std::function<void(TForm1&)>& afterMainWindow) {
    TApplication app(argc, argv);
    setUpApplication(app);  // the application title "Zvuchar" among the rest
    // SIGTERM (a session ending, a power-off) and SIGINT end the program as the close box
    // would: the window's close path, then the settings written as the window goes. The
    // handler is in place before the window, so no signal finds the default one; it acts
    // once the message loop runs.
    TForm1* window = nullptr;
    SignalPipe termination([&](int) {
        if (!window) return;
        window->close();
        // A close during a speech call completes after it; a window in the tray is not
        // visible, so its close does not end the message loop by itself.
        auto* ending = new QTimer(window);
        QObject::connect(ending, &QTimer::timeout, window, [window] {
            if (window->isVisible() || (window->Speech && window->Speech->isBusy())) return;
            QCoreApplication::quit();
        });
        ending->start(50);
    });
    int rc = 0;
    {
        TForm1 form;  // its creation runs the start-up order
        window = &form;
        // The stress editor window, created once, hidden until its command.
        if (afterMainWindow) guarded([&] { afterMainWindow(form); });
        form.show();
        closeAlsoWhenBlocked(&form);
        openFromCommandLine(form, QCoreApplication::arguments());
        rc = app.exec();
        window = nullptr;
    }
    return rc;
}

}  // namespace zv
