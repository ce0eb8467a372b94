#pragma once
// A PulseAudio server of the test's own, with a null sink, that the test may suspend,
// cut off or kill without disturbing any other test. Make it before anything in the
// process talks to a sound server: it points PULSE_SERVER at itself.
#include "Programs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace zv::test {

class PrivatePulse {
public:
    PrivatePulse() {
        if (!dir_.isValid()) return;
        socket_ = dir_.filePath(QStringLiteral("native"));
        qputenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit());
        const bool started = server_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-target=file:") + dir_.filePath(QStringLiteral("pulse.log")),
             QStringLiteral("--load=module-null-sink sink_name=zvnull"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                 .arg(socket_)},
            dir_.filePath(QStringLiteral("pulse.out")),
            {QStringLiteral("XDG_RUNTIME_DIR=") + dir_.path(),
             QStringLiteral("HOME=") + dir_.path()});
        if (!started) return;
        for (int i = 0; i < 100 && !ok_; ++i) {
            ok_ = pactl({QStringLiteral("info")});
            if (!ok_) QThread::msleep(50);
        }
        if (ok_) ok_ = pactl({QStringLiteral("set-default-sink"), QStringLiteral("zvnull")});
    }

    bool ok() const { return ok_; }

    // pactl against this server (PULSE_SERVER points at it); true when it succeeded.
    bool pactl(const QStringList& args) const {
        return runProgram(QStringLiteral("pactl"), args).exitCode == 0;
    }

    // The server dies at once, as when it crashes.
    void kill() { server_.kill(); }

    // Removes the server's folder, for a server the test never destroys (it must outlive
    // a component that is itself never destroyed); the server ends with the process.
    void removeFolder() { dir_.remove(); }

private:
    QTemporaryDir dir_;
    QString socket_;
    ChildProcess server_;
    bool ok_ = false;
};

}  // namespace zv::test
