/*
 * Runs a recording across several worker processes and puts their pieces back in order. The
 * schedule is filled before the workers start, as their number depends on its pieces; each process
 * then gets one thread that serves it, while the caller's thread joins a job piece by piece. The
 * two sides meet only in the schedule, whose stop comes first when everything is ended.
 */
#include "RecordingPipeline.h"

#include "RecordingTimeline.h"
#include "WorkerProcess.h"

#include <algorithm>

namespace zv::pipeline {

// The codec flags are read from `quality`, so it must stay declared before them in the class.
Pipeline::Pipeline(const Setup& s)
    : setup(s), quality(qualitiesFor(s.format).at(std::size_t(s.quality))),
      mp3(quality.codec == AudioCodec::Mp3), aac(quality.codec == AudioCodec::Aac),
      schedule_(s.workers) {}

Pipeline::~Pipeline() { stop(); }

void Pipeline::start() {
    // No more workers than pieces: 3 pieces with 8 workers allowed start 3, and an empty schedule
    // starts none.
    const std::size_t count = std::min(schedule_.pieceCount(), std::size_t(setup.workers));
    for (std::size_t i = 0; i < count; ++i) {
        processes.push_back(std::make_unique<SynthesisProcess>(setup.program));
        timeline::watch(processes.back()->pid(), int(i));
    }
    // Threads begin only once every process exists, so a process that fails to start leaves no
    // thread running.
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([this, p = processes[i].get(), i] {
            const double cpu = serveWorker(schedule_, *p, setup, quality, int(i));
            std::lock_guard lock(cpuMutex_);
            encodingCpu += cpu;
        });
}

bool Pipeline::allAlive() const {
    return std::all_of(processes.begin(), processes.end(),
                       [](const auto& p) { return p->alive(); });
}

void Pipeline::stop() {
    schedule_.stop();
    for (auto& p : processes) {
        const long peak = p->peakKb();
        workerPeakKb = std::max(workerPeakKb, peak);
        workersPeakTotalKb += peak;
        workersPrivateKb += p->privateKb();
        timeline::forget(p->pid());
        p->kill();
    }
    // The threads use the processes through plain pointers, so they are joined before the
    // processes are destroyed.
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    // With both lists empty, a second call adds nothing to the totals above.
    threads.clear();
    processes.clear();  // reaps
}

std::int64_t Pipeline::join(Job& job, const RecordingHooks& hooks,
                    const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
                    const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
                    const std::function<void(aac::EncodedPiece&, bool last)>& writeAac) {
    // Marks come with their place in their piece's audio; the file's place is after the
    // pieces before.
    std::int64_t offset = 0;
    const std::size_t end = job.first + job.count;
    for (std::size_t k = job.first; k < end; ++k) {
        // When cancelled, the samples of the pieces wholly written so far are returned, and the
        // job stays in the schedule.
        if (!joinPiece(k, k + 1 == end, offset, hooks, writePcm, writeMp3, writeAac))
            return offset;
        // After pieces of 48000 and 36000 samples, the third one's marks are moved by 84000.
        offset += schedule_.written(k);
    }
    schedule_.jobWritten(job);
    return offset;
}

bool Pipeline::joinPiece(std::size_t k, bool last, std::int64_t offset, const RecordingHooks& hooks,
                         const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
                         const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
                         const std::function<void(aac::EncodedPiece&, bool last)>& writeAac) {
    // A round may bring nothing, as collect waits only briefly; cancelling is therefore noticed
    // even while the worker is silent.
    for (bool done = false; !done;) {
        std::vector<WordMark> marks;
        std::deque<std::vector<std::int16_t>> pcm;
        timeline::enter(timeline::State::Waiting);
        schedule_.collect(k, marks, pcm, done);
        timeline::enter(timeline::State::Joining);
        // Each word waits out a pause, so that a pause holds the events at once.
        for (WordMark& m : marks) {
            hooks.holdWhilePaused();
            if (hooks.cancelled()) return false;
            m.sample += offset;
            hooks.mark(m);
        }
        hooks.holdWhilePaused();
        if (hooks.cancelled()) return false;
        for (const auto& block : pcm) writePcm(block);
    }
    // Done: its worker has let go of it, and its encoded audio is this thread's alone.
    Piece& piece = schedule_.piece(k);
    // Encoded formats are written once here, when the piece is whole; samples were already written
    // block by block in the loop.
    if (mp3) {
        writeMp3(piece.encoded, last);
        if (hooks.cancelled()) return false;
        piece.encoded = {};
    } else if (aac) {
        writeAac(piece.aacEncoded, last);
        if (hooks.cancelled()) return false;
        piece.aacEncoded = {};
    }
    return true;
}

}  // namespace zv::pipeline
