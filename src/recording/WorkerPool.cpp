/*
 * Holds at most one idle pipeline between recordings, handing it out through take() and accepting
 * it back through give(). The first pipeline kept starts a thread that ends it once deadline_
 * passes. All shared state is guarded by mutex_, while pipelines are moved out and destroyed after
 * unlocking, so ending one does not block other callers.
 */
#include "WorkerPool.h"

#include "Error.h"

#include <QtGlobal>

namespace zv::pipeline {

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (reaper_.joinable()) reaper_.join();
}

std::unique_ptr<Pipeline> WorkerPool::take() {
    std::lock_guard lock(mutex_);
    return std::move(kept_);
}

bool WorkerPool::keeping() {
    std::lock_guard lock(mutex_);
    return keep_.count() > 0 && !quit_;
}

void WorkerPool::give(std::unique_ptr<Pipeline> pipeline) {
    std::unique_ptr<Pipeline> old;
    {
        std::lock_guard lock(mutex_);
        if (keep_.count() <= 0 || quit_) {
            old = std::move(pipeline);
        } else {
            old = std::move(kept_);
            kept_ = std::move(pipeline);
            deadline_ = std::chrono::steady_clock::now() + keep_;
            // Started once, on first need; the new thread waits for mutex_ until this block ends.
            if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
        }
    }
    changed_.notify_all();
    // `old` is stopped and ended here, outside the lock.
}

void WorkerPool::setIdleTime(std::chrono::milliseconds time) {
    std::unique_ptr<Pipeline> old;
    {
        std::lock_guard lock(mutex_);
        keep_ = time;
        if (time.count() <= 0) old = std::move(kept_);
        // Idle time restarts from now: 5000 ms set after 3 s idle allows 8 s in total.
        deadline_ = std::chrono::steady_clock::now() + keep_;
    }
    changed_.notify_all();
}

void WorkerPool::reap() {
    // Nothing may leave the thread's loop; a pipeline it could not end goes with the pool.
    try {
        reapLoop();
    } catch (...) {
        qWarning("zvuchar: the idle synthesis workers were not ended: %s",
                 qUtf8Printable(errorMessage(std::current_exception())));
    }
}

void WorkerPool::reapLoop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!kept_) {
            changed_.wait(lock);
            continue;
        }
        // The clock is checked again because give() or setIdleTime() may move deadline_ before
        // this thread regains the lock.
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline_) {
            std::unique_ptr<Pipeline> old = std::move(kept_);
            lock.unlock();
            old.reset();
            lock.lock();
        }
    }
    // On quitting, a pipeline still kept is ended here, before the destructor's join returns.
    std::unique_ptr<Pipeline> old = std::move(kept_);
    lock.unlock();
}

}  // namespace zv::pipeline
