#pragma once
// A private X server for tests that need a real one (the tray, window-manager paths).
// Xvfb picks a free display itself and names it through -displayfd, so no two tests ever
// share or collide on a display number. Create it before the application object (a
// static object in the test file does) so that Qt connects to it.
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::test {

class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-dpi", "96", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The tray over D-Bus would take the place of the X11 tray under test.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    QString display() const { return QString::fromStdString(display_); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The pointer and clicks on the X server, as a user gives them (xdotool).
inline void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

inline void movePointer(QPoint p) {
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

inline void clickAt(QPoint p, int clicks = 1) {
    movePointer(p);
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

}  // namespace zv::test
