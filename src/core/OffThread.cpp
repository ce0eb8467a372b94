/*
 * Runs a function on a new QThread while a nested event loop keeps the caller responsive, then
 * hands any exception back to the caller.
 */
#include "OffThread.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace zv {

void runOffThread(const std::function<void()>& work, const std::function<void()>& onQuit) {
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop may have ended early, by the application quitting.
    if (onQuit && !thread->isFinished()) onQuit();
    // The thread uses this function's locals by reference, so it must end before they go and
    // before error is read.
    thread->wait();
    if (error) std::rethrow_exception(error);
}

}  // namespace zv
