#pragma once
// The pool that keeps a pipeline between the recordings of one book.
#include "RecordingPipeline.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zv::pipeline {

// A pipeline whose recording ended well, kept for the next recording for a while: a book
// recorded in fragments would otherwise wait at every fragment for the engines to load,
// and for the last pieces of a fragment to be made before the first ones of the next are
// begun. A thread of its own ends it when it has been idle long enough.
class WorkerPool {
public:
    explicit WorkerPool(std::chrono::milliseconds idleTime) : keep_(idleTime) {}
    ~WorkerPool();  // ends the pipeline kept
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::unique_ptr<Pipeline> take();
    bool keeping();
    void give(std::unique_ptr<Pipeline> pipeline);
    void setIdleTime(std::chrono::milliseconds time);

private:
    void reap();
    void reapLoop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Pipeline> kept_;
    std::chrono::milliseconds keep_;
    std::chrono::steady_clock::time_point deadline_;
    std::thread reaper_;
    bool quit_ = false;
};

}  // namespace zv::pipeline
