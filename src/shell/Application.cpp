#include "Application.h"

#include "ErrorReport.h"
#include "Form1.h"

#include <QApplication>
#include <QIcon>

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

} // namespace

int runApplication(int argc, char** argv) {
    TApplication app(argc, argv);                       // 1.
    QApplication::setApplicationName(QStringLiteral("Zvuchar"));  // 2.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zvuchar.svg")));
    int rc = 0;
    {
        TForm1 form;                                    // 3.
        // 4. The stress editor window is created here once it exists.
        form.show();                                    // 5.
        rc = app.exec();
    }
    return rc;                                          // 6.
}

} // namespace zv
