#include "ParallelRecording.h"

#include "AacJoin.h"
#include "AudioFileSink.h"
#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "RecordingPipeline.h"
#include "RecordingTimeline.h"
#include "StreamJoin.h"
#include "WorkerPool.h"
#include "WorkerProcess.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <sched.h>
#include <thread>

namespace zv {

using pipeline::Pipeline;
using pipeline::threadCpuSeconds;
using pipeline::WorkerPool;
namespace timeline = pipeline::timeline;

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

RecordingWorkers::RecordingWorkers(std::chrono::milliseconds idleTime)
    : pool_(std::make_unique<WorkerPool>(idleTime)) {}

RecordingWorkers::~RecordingWorkers() = default;

void RecordingWorkers::setCount(int count) { count_ = std::max(0, count); }

void RecordingWorkers::setIdleTime(std::chrono::milliseconds time) { pool_->setIdleTime(time); }

RecordingCosts RecordingWorkers::lastCosts() const {
    std::lock_guard lock(costsMutex_);
    return costs_;
}

int RecordingWorkers::countFor(std::size_t textBytes, AudioFormat format, int quality) const {
    const std::vector<QualityInfo>& list = qualitiesFor(format);
    if (quality < 0 || std::size_t(quality) >= list.size() || synthesisWorkerProgram().isEmpty())
        return 0;
    // Even a short text goes to a worker: only a worker speaks each text from the same
    // state of the engine, so that the same text always gives the same samples.
    if (textBytes < pipeline::kMinimumText) return 1;
    const int configured = count_.load();
    const int workers = configured > 0 ? configured : availableProcessors() - 1;
    return int(std::clamp<std::size_t>(textBytes / pipeline::kMinimumPiece, 1,
                                       std::size_t(std::max(workers, 1))));
}

struct ParallelRecording::Impl {
    std::shared_ptr<RecordingWorkers> shared;
    QualityInfo quality;
    AudioFormat format = AudioFormat::Wav;
    int qualityIndex = 0;
    int inputRate = 0;
    int workers = 0;
    bool mp3 = false;
    bool aac = false;
    std::unique_ptr<AudioFileSink> sink;      // MP3, M4B: the joined stream goes straight into it
    std::unique_ptr<AudioFileWriter> writer;  // other formats: one encoder for the file
    std::unique_ptr<mp3::Mp3Joiner> joiner;
    std::unique_ptr<aac::AacJoiner> aacJoiner;
    std::int64_t samples = 0;  // of the recorded audio, at the engine's rate

    std::mutex writeMutex;
    std::condition_variable unheld;
    bool fileHeld = false;

    // The pipeline of the recording in progress, for hold() and cancel() from other threads.
    std::mutex activeMutex;
    Pipeline* active = nullptr;

    // The joining thread's right to write into the joined file: waits while the file is held.
    std::unique_lock<std::mutex> waitUnheld(const RecordingHooks& hooks) {
        std::unique_lock lock(writeMutex);
        while (fileHeld && !hooks.cancelled()) unheld.wait_for(lock, std::chrono::milliseconds(50));
        return lock;
    }

    void setActive(Pipeline* p) {
        std::lock_guard lock(activeMutex);
        active = p;
    }

    // Starts the workers when they are not yet, and writes the job's pieces into the file
    // in order, the pipeline active meanwhile. Gives the samples written.
    std::int64_t writePieces(Pipeline& pipe, pipeline::Job& job, const RecordingHooks& hooks);
    // Ends the file's stream and completes it under its temporary name.
    void complete(const RecordingHooks& hooks);
};

ParallelRecording::ParallelRecording(const QString& finalPath, AudioFormat format, int quality,
                                     int inputRate, int workers,
                                     std::shared_ptr<RecordingWorkers> shared)
    : d(std::make_unique<Impl>()) {
    d->shared = std::move(shared);
    d->quality = qualitiesFor(format).at(std::size_t(quality));
    d->format = format;
    d->qualityIndex = quality;
    d->inputRate = inputRate;
    d->workers = std::max(1, workers);
    d->mp3 = d->quality.codec == AudioCodec::Mp3;
    d->aac = d->quality.codec == AudioCodec::Aac;
    if (d->mp3) {
        d->sink = std::make_unique<AudioFileSink>(finalPath);
        d->joiner = std::make_unique<mp3::Mp3Joiner>(d->quality, *d->sink);
    } else if (d->aac) {
        d->sink = std::make_unique<AudioFileSink>(finalPath);
        d->aacJoiner = std::make_unique<aac::AacJoiner>(d->quality, *d->sink);
    } else {
        d->writer = std::make_unique<AudioFileWriter>(finalPath, format, quality, inputRate);
    }
}

ParallelRecording::~ParallelRecording() = default;

namespace {

// The pipeline the recording before left, when it has begun on this request for all of
// `setup`; else one of its own. job: the request's job in it, with `prepared` of its
// pieces begun before.
std::unique_ptr<Pipeline> pipelineFor(WorkerPool& pool, const pipeline::Setup& setup,
                                      const SynthesisRequest& request, bool series,
                                      pipeline::Job*& job, int& prepared) {
    std::unique_ptr<Pipeline> pipe = pool.take();
    job = nullptr;
    prepared = 0;
    if (pipe && pipe->setup.serves(setup) && pipe->allAlive()) {
        job = pipe->adopt(request, prepared);
        if (!job && pipe->idle()) {
            pipe->add(request, series);
            job = pipe->adopt(request, prepared);
        }
    }
    if (!job) {
        pipe = std::make_unique<Pipeline>(setup);
        job = &pipe->add(request, series);
        pipe->adopt(request, prepared);
    }
    return pipe;
}

// Where the recording's time went. ended: its pipeline once ended, whose threads' and
// workers' use is then known; null when it was kept for the next recording.
RecordingCosts costsOf(Pipeline* ended, int workers, std::size_t pieces, int prepared) {
    RecordingCosts costs;
    costs.workers = workers;
    costs.pieces = int(pieces);
    costs.prepared = prepared;
    if (ended) {
        costs.marksHeldPeak = ended->marksHeldPeak();
        costs.marks = ended->marksMade();
        costs.encoding = ended->encodingCpu;
        costs.workerPeakKb = ended->workerPeakKb;
        costs.workersPrivateKb = ended->workersPrivateKb;
        costs.workersPeakTotalKb = ended->workersPeakTotalKb;
    }
    return costs;
}

}  // namespace

std::int64_t ParallelRecording::Impl::writePieces(Pipeline& pipe, pipeline::Job& job,
                                                  const RecordingHooks& hooks) {
    setActive(&pipe);
    try {
        if (!pipe.started()) pipe.start();
        const std::int64_t written = pipe.join(
            job, hooks,
            [&](const std::vector<std::int16_t>& block) {
                writer->write(block.data(), block.size());
            },
            [&](mp3::EncodedPiece& piece, bool last) {
                const std::unique_lock write = waitUnheld(hooks);
                if (!hooks.cancelled()) joiner->add(piece, last);
            },
            [&](aac::EncodedPiece& piece, bool last) {
                const std::unique_lock write = waitUnheld(hooks);
                if (!hooks.cancelled()) aacJoiner->add(piece, last);
            });
        setActive(nullptr);
        return written;
    } catch (...) {
        setActive(nullptr);
        throw;
    }
}

void ParallelRecording::Impl::complete(const RecordingHooks& hooks) {
    if (mp3) {
        const std::unique_lock write = waitUnheld(hooks);
        joiner->finish();
        sink->complete();
    } else if (aac) {
        const std::unique_lock write = waitUnheld(hooks);
        aacJoiner->finish(hooks.chapters ? hooks.chapters() : std::vector<ChapterMark>{});
        sink->complete();
    } else {
        if (hooks.chapters) writer->setChapters(hooks.chapters());
        writer->complete();
    }
}

void ParallelRecording::record(const SynthesisRequest& request, int voice,
                               const QString& dictionary, const RecordingHooks& hooks,
                               const std::vector<SynthesisRequest>& upcoming) {
    // The pieces' audio is held in blocks of hundreds of KB on many threads. glibc's sliding
    // threshold would soon put such blocks in each thread's own arena, where they stay after
    // they are freed; a fixed one gives them back to the system as soon as a piece is written.
    static std::once_flag mallocTuned;
    std::call_once(mallocTuned, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
    Impl& m = *d;
    const double joinStart = threadCpuSeconds();
    // The timeline, when asked for, covers the call; written however it ends.
    timeline::begin();
    timeline::enter("join", -1, timeline::State::SetUp);
    const auto timelineEnd = qScopeGuard([] { timeline::end(); });
    const QString program = synthesisWorkerProgram();
    if (program.isEmpty())
        throw Error(Messages::tr("Не найдена программа синтеза речи zvuchar-synth"));
    const pipeline::Setup setup{program,   m.format, m.qualityIndex, m.inputRate,
                                m.workers, voice,    dictionary};

    WorkerPool& pool = *m.shared->pool_;
    const bool series = !upcoming.empty();
    pipeline::Job* job = nullptr;
    int prepared = 0;
    std::unique_ptr<Pipeline> pipe = pipelineFor(pool, setup, request, series, job, prepared);
    pipe->queue(upcoming);
    const std::size_t pieces = job->count;
    m.samples = m.writePieces(*pipe, *job, hooks);  // on an error, pipe's end ends the workers

    const int workers = pipe->workerCount();
    if (hooks.cancelled()) {
        pipe.reset();  // workers may be in the middle of a piece
    } else if (series || pool.keeping()) {
        // The workers go on with the next recording's first pieces meanwhile, or wait for one.
        pool.give(std::move(pipe));
    } else {
        pipe->stop();
    }
    {
        std::lock_guard lock(m.shared->costsMutex_);
        m.shared->costs_ = costsOf(pipe.get(), workers, pieces, prepared);
    }
    pipe.reset();
    if (hooks.cancelled()) return;  // the destructor removes the temporary file
    m.complete(hooks);
    std::lock_guard lock(m.shared->costsMutex_);
    m.shared->costs_.joining = threadCpuSeconds() - joinStart;
}

std::int64_t ParallelRecording::samples() const { return d->samples; }

void ParallelRecording::cancel() {
    if (d->writer) d->writer->cancel();
    {
        std::lock_guard lock(d->activeMutex);
        if (d->active) d->active->wake();
    }
    d->unheld.notify_all();
}

void ParallelRecording::hold(bool on) {
    {
        // A pause holds the workers too.
        std::lock_guard lock(d->activeMutex);
        if (d->active) d->active->hold(on);
    }
    if (d->writer) {
        d->writer->hold(on);
        return;
    }
    // Taken while the joining thread writes: on return it has finished its write.
    {
        std::lock_guard lock(d->writeMutex);
        d->fileHeld = on;
    }
    d->unheld.notify_all();
}

void ParallelRecording::amend(const std::function<void(const QString& openPath)>& change) {
    if (d->sink)
        d->sink->amend(change);
    else
        d->writer->amend(change);
}

void ParallelRecording::commit(const std::function<void(const QString& openPath)>& beforeRename) {
    if (d->sink)
        d->sink->commit(beforeRename);
    else
        d->writer->commit(beforeRename);
}

}  // namespace zv
