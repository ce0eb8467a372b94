#pragma once
// A parallel recording's pipeline: its worker processes and their threads (WorkerSlot.h),
// the schedule of the pieces they make (PieceSchedule.h), and the joining thread's side,
// which writes the pieces in order.
#include "AudioFormats.h"
#include "ParallelRecording.h"
#include "PieceSchedule.h"
#include "WorkerSlot.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv {

class SynthesisProcess;

namespace pipeline {

// The worker processes and their threads, with the pieces they make: those of the
// recording in progress and, while it ends, those of the next one (the next fragment of a
// book), so that the processors do not wait while a fragment is finished and the next one
// begins. It outlives a recording that announced the next, or for a while to serve one.
class Pipeline {
public:
    explicit Pipeline(const Setup& s);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    const Setup setup;
    const QualityInfo quality;
    const bool mp3;
    const bool aac;  // M4B: like MP3, encoded on the workers' threads and joined

    // Cuts the request's text into pieces for the workers, after those already there.
    // series: other texts follow it (the fragments of a book).
    Job& add(const SynthesisRequest& request, bool series) {
        return schedule_.add(request, series);
    }
    // The requests of the recordings after the one in progress (see PieceSchedule::queue).
    void queue(const std::vector<SynthesisRequest>& requests) { schedule_.queue(requests); }
    // The job kept for the request (see PieceSchedule::adopt).
    Job* adopt(const SynthesisRequest& request, int& prepared) {
        return schedule_.adopt(request, prepared);
    }

    // Starts the workers; throws zv::Error when a process cannot be started.
    void start();
    bool started() const { return !threads.empty(); }
    // Every worker still runs (one may have been ended while the pipeline was kept).
    bool allAlive() const;
    // Nothing to do and nothing gone wrong: it takes a new request, whatever its parameters.
    bool idle() { return schedule_.idle(); }
    int workerCount() const { return int(processes.size()); }

    // Ends the workers and their threads; safe to call more than once.
    void stop();

    void hold(bool on) { schedule_.hold(on); }
    void wake() { schedule_.wake(); }

    // The calling thread: writes the job's pieces in order and reports their words. Returns
    // the samples written, at the engine's rate.
    std::int64_t join(Job& job, const RecordingHooks& hooks,
              const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
              const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
              const std::function<void(aac::EncodedPiece&, bool last)>& writeAac);

    // Word marks held for pieces: the most at once, and all made so far.
    std::size_t marksHeldPeak() { return schedule_.marksHeldPeak(); }
    std::size_t marksMade() { return schedule_.marksMade(); }

    double encodingCpu = 0;  // of the threads that have ended
    long workerPeakKb = 0;
    long workersPeakTotalKb = 0;
    long workersPrivateKb = 0;

private:
    // Writes piece k, which the joining thread is at, as its worker makes it: its words
    // reported at their place in the file, which begins `offset` samples into the job; its
    // audio written. False when the recording was cancelled meanwhile.
    bool joinPiece(std::size_t k, bool last, std::int64_t offset, const RecordingHooks& hooks,
                   const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
                   const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
                   const std::function<void(aac::EncodedPiece&, bool last)>& writeAac);

    PieceSchedule schedule_;
    std::vector<std::unique_ptr<SynthesisProcess>> processes;
    std::vector<std::thread> threads;
    std::mutex cpuMutex_;  // encodingCpu, from the workers' threads as they end
};

}  // namespace pipeline
}  // namespace zv
