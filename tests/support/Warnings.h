/*
 * Installs a static Qt message handler that finds the live recorder through one shared pointer, so
 * recorders must not overlap in lifetime.
 */
#pragma once
// The warnings Qt's message handler receives while this recorder lives, from any thread.
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace zv::test {

class WarningRecorder {
public:
    WarningRecorder() : previous_(qInstallMessageHandler(&WarningRecorder::handle)) {
        current() = this;
    }
    ~WarningRecorder() {
        // Puts back the handler that was active before construction, so later messages go there
        // again.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    QStringList warnings() {
        // The handler may append from another thread, so the list is copied under the same mutex.
        QMutexLocker lock(&mutex_);
        return warnings_;
    }

private:
    static WarningRecorder*& current() {
        static WarningRecorder* recorder = nullptr;
        return recorder;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        WarningRecorder* r = current();
        // Other message types are dropped, not passed on to the previous handler.
        if (!r || type != QtWarningMsg) return;
        QMutexLocker lock(&r->mutex_);
        r->warnings_ << text;
    }

    QtMessageHandler previous_;
    QMutex mutex_;
    QStringList warnings_;
};

}  // namespace zv::test
