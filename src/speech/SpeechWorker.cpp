#include "SpeechWorker.h"

#include "Error.h"

#include <QtGlobal>

namespace zv {

SpeechWorker::SpeechWorker() : thread_([this] { loop(); }) {}

SpeechWorker::~SpeechWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SpeechWorker::run(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !job_; });
    job_ = std::move(job);
    lock.unlock();
    wake_.notify_all();
}

bool SpeechWorker::tryRun(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    if (job_) return false;
    job_ = std::move(job);
    lock.unlock();
    wake_.notify_all();
    return true;
}

void SpeechWorker::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !job_; });
}

void SpeechWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || job_; });
        if (!job_) return;
        std::function<void()> job = job_;  // job_ stays set: the thread is busy until it returns
        lock.unlock();
        // A job reports its own errors; one that still escapes must not end the program.
        try {
            job();
        } catch (...) {
            qWarning("zvuchar: a speech job ended with an error it did not report: %s",
                     qUtf8Printable(errorMessage(std::current_exception())));
        }
        job = nullptr;  // what the job holds is released before the thread reports idle
        lock.lock();
        job_ = nullptr;
        idle_.notify_all();
    }
}

}  // namespace zv
