/*
 * A filter on the raw X11 events picks out the window manager's close request for the main window
 * while another window is modal. It keeps that request from Qt and queues a close of the modal
 * windows and then the main one; other events go on to Qt untouched.
 */
#include "BlockedClose.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace zv {
namespace {

// This waits for the server's answer, so the filter asks for its two atoms once, in its
// constructor. The 0 has the server create a missing atom; the reply belongs to the caller and
// must be freed.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// A child of the main window; its end removes it from the application.
class BlockedCloseFilter : public QObject, public QAbstractNativeEventFilter {
public:
    BlockedCloseFilter(QWidget* mainWindow, xcb_connection_t* c)
        : QObject(mainWindow), main_(mainWindow), protocols_(internAtom(c, "WM_PROTOCOLS")),
          deleteWindow_(internAtom(c, "WM_DELETE_WINDOW")) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !main_) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client, as a window manager's request
        // is: 161 & 0x7f gives 33, the client message code.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_)
            return false;
        const QWindow* handle = main_->windowHandle();
        if (!handle || m->window != handle->winId()) return false;
        // Not blocked: Qt delivers the close itself.
        const QWindow* modal = QGuiApplication::modalWindow();
        if (!modal || modal == handle) return false;
        // The close waits for the event loop, so no window closes inside the filter. The lambda
        // holds a QPointer, which is null if the window has gone by then.
        QTimer::singleShot(0, main_, [w = main_] {
            if (w) closeThroughModalWindows(w);
        });
        return true;
    }

private:
    QPointer<QWidget> main_;
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
};

}  // namespace

bool closeThroughModalWindows(QWidget* mainWindow) {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == mainWindow) break;
        modal->close();
        // A box still visible has refused; going on would ask the same box again without end.
        if (modal->isVisible()) return false;
    }
    return mainWindow->close();
}

void closeAlsoWhenBlocked(QWidget* mainWindow) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    QCoreApplication::instance()->installNativeEventFilter(
        new BlockedCloseFilter(mainWindow, x11->connection()));
}

}  // namespace zv
