#pragma once
// The one thread that runs the speech engine, one job at a time. espeak-ng keeps global
// state, so every synthesis of the process goes through this thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zv {

class SpeechWorker {
public:
    SpeechWorker();
    ~SpeechWorker();  // waits for the job in hand, then ends the thread

    SpeechWorker(const SpeechWorker&) = delete;
    SpeechWorker& operator=(const SpeechWorker&) = delete;

    // Hands a job to the thread; waits first while another one is running.
    void run(std::function<void()> job);
    // Hands a job to the thread only when it is idle; false (the job dropped) otherwise.
    bool tryRun(std::function<void()> job);
    // Returns once no job is running.
    void waitIdle();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::function<void()> job_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace zv
