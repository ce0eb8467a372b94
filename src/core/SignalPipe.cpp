/*
 * Carries a signal from its handler to ordinary code through a non-blocking pipe. The constructor
 * opens the pipe, watches its read end and then installs the handlers; the event loop later drains
 * the pipe, one callback per byte. Both ends are globals because a handler is given nothing but
 * the signal's number.
 */
#include "SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zv {
namespace {

int pipeEnds[2] = {-1, -1};
struct sigaction previousInt, previousTerm;

extern "C" void writeSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; a full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    // The interrupted code may be about to read errno, so the write must leave no trace in it.
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // On failure both ends stay -1 and no handler is installed, which the destructor checks.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Several signals may wait behind one activation; O_NONBLOCK makes the read fail once the
        // pipe is empty, which ends the loop.
        while (::read(pipeEnds[0], &byte, 1) == 1)
            if (onSignal_) onSignal_(byte);
    });
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

SignalPipe::~SignalPipe() {
    // The handlers go back before the pipe is closed, or a late signal would write to a closed
    // descriptor.
    if (pipeEnds[0] < 0) return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace zv
