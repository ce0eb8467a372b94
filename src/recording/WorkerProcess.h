#pragma once
// The program's end of a synthesis worker process (zvuchar-synth): starts it, sends it
// texts and reads what it answers (see WorkerProtocol.h).
#include "SpokenSegments.h"
#include "WorkerProtocol.h"

#include <QString>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zv {

// The workers and the threads that encode what they say run at this niceness: a recording
// takes every processor, but the window (and whatever else the user does) comes first.
inline constexpr int kWorkerNiceness = 10;
// The time slice a background thread asks for, in nanoseconds.
inline constexpr unsigned long long kBackgroundSliceNs = 300'000;
// The shortest slice, for the window thread and the threads it starts (Qt's painting
// helpers among them): a thread that wakes with a shorter slice than the running one's
// takes the processor at once.
inline constexpr unsigned long long kResponsiveSliceNs = 100'000;

// The argument of the sched_setattr and sched_getattr system calls, version 1 (48 bytes).
struct SchedulingAttributes {
    std::uint32_t size, sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime, sched_deadline, sched_period;
    std::uint32_t sched_util_min, sched_util_max;
};

// Lowers the calling thread to kWorkerNiceness (Linux gives each thread its own).
void lowerThreadPriority();
// The calling thread, and the threads it starts from now on, get the shortest time slice
// (see kResponsiveSliceNs); on kernels without slices of choice, nothing changes.
void keepThreadResponsive();

// A worker that sends nothing for this long while it is asked for something (or takes
// that long to read a request) is taken for hung, stopped by a signal or stuck, and is
// killed: the recording then fails instead of waiting for ever. Tests shorten it with
// ZV_WORKER_SILENCE_MS.
inline constexpr int kWorkerSilenceLimitMs = 60000;
int workerSilenceLimitMs();

// The parent's end of one worker process.
class SynthesisProcess {
public:
    // Starts the program; throws zv::Error when it cannot be started.
    explicit SynthesisProcess(const QString& program);
    ~SynthesisProcess();  // kills the process if it is still running, and reaps it

    SynthesisProcess(const SynthesisProcess&) = delete;
    SynthesisProcess& operator=(const SynthesisProcess&) = delete;

    // Waits for the worker's greeting (once); returns the sample rate of a voice of its
    // list (the program's own). Throws zv::Error, also for a voice the worker has not.
    int waitReady(int voice = 0);
    // True while the process runs (it has not exited or been killed).
    bool alive() const;
    pid_t pid() const { return pid_; }
    // Sends one text to speak, with the dictionary entries it can use (the lines of a
    // dictionary file), and the parts of it spoken with voices and values of their own
    // (none: the whole text with these); loudness: each voice brought to one loudness.
    // Throws zv::Error when the worker is gone.
    void request(int voice, const EngineParams& params, bool endPause,
                 const std::string& dictionaryEntries, const std::string& utf8,
                 const std::vector<SpokenSegment>& segments = {}, bool loudness = false);
    // Reads the next message; false when the worker has gone (end of stream). Throws
    // zv::Error for a message larger than any the worker sends.
    bool next(synthesis::Header& header, std::string& body);
    // Bytes the worker has sent that next() has read but not yet handed out: 0 when the
    // next call waits for the worker.
    std::size_t buffered() const { return inEnd_ - inAt_; }
    // Ends the process at once (safe from any thread while another one reads).
    void kill();

    // Memory of the running process, in KB, from /proc: its peak resident size, and what
    // of it is its own (not shared with other processes); 0 when gone.
    long peakKb() const;
    long privateKb() const;

    // Why the worker is gone, in words, after next() returned false.
    QString exitReason();

private:
    bool readAll(void* data, size_t size);
    // After a read or write that failed: a worker silent for too long is killed as hung.
    void noteSilence();
    QString program_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool hung_ = false;
    // What the worker wrote and next() has not taken yet: read in large blocks, since its
    // messages are many and small (a mark for each word).
    std::vector<char> in_;
    std::size_t inAt_ = 0, inEnd_ = 0;
    std::vector<std::int32_t> rates_;  // per voice, from the greeting
};

// The worker program: $ZV_SYNTH_WORKER when set, else zvuchar-synth beside the running
// executable, else in ../libexec/zvuchar/ from it (an installation); empty when there is
// none to run.
QString synthesisWorkerProgram();

}  // namespace zv
