#pragma once
// SIGINT and SIGTERM turned into a call on the thread's event loop: the handler only
// writes the signal's number into a pipe, and a socket notifier on the pipe's other end
// calls back where any code may run. One instance at a time.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace zv {

class SignalPipe : public QObject {
public:
    // Installs the handlers for SIGINT and SIGTERM; `onSignal` gets the signal's number.
    explicit SignalPipe(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~SignalPipe() override;

private:
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zv
