#include "ParallelRecording.h"

#include "AudioFileSink.h"
#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "Error.h"
#include "SpeechText.h"
#include "StreamJoin.h"
#include "SynthesisWorker.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <time.h>

namespace zv {

namespace {

std::atomic<int> configuredWorkers{0};
std::mutex costsMutex;
RecordingCosts costs;

// Below this a text is spoken before the workers would have started.
constexpr std::size_t kMinimumText = 2000;
constexpr std::size_t kMinimumPiece = 600;
// Each piece held waiting for its turn costs memory (its encoded audio); every join is a
// place where the joined file may differ slightly from a single pass.
constexpr std::size_t kMaximumPiece = 1500;
// Audio held for pieces that wait for their turn to be written; beyond it the workers of
// later pieces are held back until the file has caught up.
constexpr std::size_t kBufferBudget = std::size_t(64) << 20;

int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool isBlank(unsigned char c) { return c <= 32; }
bool isSentenceEnd(unsigned char c) { return c == '.' || c == '!' || c == '?' || c == 0x85; }
// Closing quotes and brackets that belong to the sentence before them.
bool closesSentence(unsigned char c) {
    return isSentenceEnd(c) || c == '"' || c == 0xBB || c == ')' || c == 0x94;
}

// The first place in [from, to) just past a sentence end and the blanks after it; 0 if none.
std::size_t sentenceCut(const std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (!isSentenceEnd(static_cast<unsigned char>(text[i]))) continue;
        std::size_t j = i + 1;
        while (j < text.size() && closesSentence(static_cast<unsigned char>(text[j]))) ++j;
        if (j >= text.size() || !isBlank(static_cast<unsigned char>(text[j]))) continue;
        while (j < text.size() && isBlank(static_cast<unsigned char>(text[j]))) ++j;
        return j;
    }
    return 0;
}

// Mono 16-bit at the engine's rate into the quality's rate and channels.
class Converter {
public:
    Converter(int inputRate, const QualityInfo& quality)
        : channels_(std::size_t(quality.channels)) {
        if (quality.sampleRate == inputRate) return;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t err = nullptr;
        resampler_ = soxr_create(inputRate, quality.sampleRate, 1, &err, &io, &q, nullptr);
        if (err)
            throw Error(
                QStringLiteral("Ошибка преобразования частоты (%1)").arg(QString::fromUtf8(err)));
        ratio_ = double(quality.sampleRate) / inputRate;
    }
    ~Converter() {
        if (resampler_) soxr_delete(resampler_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Replaces out by the converted samples (interleaved); samples == nullptr flushes.
    void convert(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out) {
        out.clear();
        if (!resampler_) {
            spread(samples, count, out);
            return;
        }
        mono_.resize(std::size_t(double(count) * ratio_) + 4096);
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            const soxr_error_t err =
                soxr_process(resampler_, samples, count, &used, mono_.data(), mono_.size(), &made);
            if (err)
                throw Error(QStringLiteral("Ошибка преобразования частоты (%1)")
                                .arg(QString::fromUtf8(err)));
            spread(mono_.data(), made, out);
            if (samples) {
                samples += used;
                count -= used;
                if (count == 0) return;
            } else if (made == 0) {
                return;
            }
        }
    }

private:
    void spread(const std::int16_t* samples, std::size_t count,
                std::vector<std::int16_t>& out) const {
        const std::size_t at = out.size();
        out.resize(at + count * channels_);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < channels_; ++c) out[at + i * channels_ + c] = samples[i];
    }
    std::size_t channels_;
    soxr_t resampler_ = nullptr;
    double ratio_ = 1;
    std::vector<std::int16_t> mono_;
};

struct Piece {
    std::size_t start = 0;  // in its recording's text
    std::size_t length = 0;
    EngineParams params;  // as it was synthesised
    std::vector<WordMark> marks;
    std::size_t marksPosted = 0;
    std::deque<std::vector<std::int16_t>> pcm;  // single-encoder formats: audio not yet written
    mp3::EncodedPiece encoded;                  // MP3: the piece's frames, once done
    std::size_t held = 0;                       // bytes of audio this piece holds
    bool done = false;
};

// One text to record: a run of the pipeline's pieces.
struct Job {
    std::string text;
    std::size_t first = 0;  // the number of its first piece
    std::size_t count = 0;
    bool recording = false;  // a call is recording it
    bool failed = false;     // a piece could not be made before its call began
};

// What a pipeline is made for: a recording takes a kept one only when all of this is the
// same, the number of workers aside (a kept pipeline keeps its own).
struct Setup {
    QString program;
    AudioFormat format = AudioFormat::Wav;
    int quality = 0;
    int inputRate = 0;
    int workers = 0;
    int voice = 0;
    QString dictionary;
    bool serves(const Setup& o) const {
        return program == o.program && format == o.format && quality == o.quality &&
               inputRate == o.inputRate && voice == o.voice && dictionary == o.dictionary;
    }
};

}  // namespace

// The worker processes and their threads, with the pieces they make: those of the
// recording in progress and, while it ends, those of the next one (the next fragment of a
// book), so that the processors do not wait while a fragment is finished and the next one
// begins. It outlives a recording that announced the next, or for a while to serve one.
class Pipeline {
public:
    explicit Pipeline(const Setup& s, const EngineParams& initial)
        : setup(s), quality(qualitiesFor(s.format).at(std::size_t(s.quality))),
          mp3(quality.codec == AudioCodec::Mp3), params(initial) {}
    ~Pipeline() { stop(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    const Setup setup;
    const QualityInfo quality;
    const bool mp3;

    // Cuts the text into pieces for the workers, after those already there.
    Job& add(const std::string& text) {
        std::lock_guard lock(mutex);
        Job job;
        job.text = text;
        job.first = base + pieces.size();
        // The cut depends on the text and the number of workers alone.
        const std::size_t target = std::clamp(text.size() / (std::size_t(setup.workers) * 3),
                                              kMinimumPiece, kMaximumPiece);
        for (const auto& [start, length] : cutAtSentences(job.text, target)) {
            Piece p;
            p.start = start;
            p.length = length;
            pieces.push_back(std::move(p));
        }
        job.count = base + pieces.size() - job.first;
        jobs.push_back(std::move(job));
        changed.notify_all();
        return jobs.back();
    }

    // The job kept for the text, when it is the first one held and was begun with these
    // parameters; marked as recorded from now on, with `prepared` its pieces already begun.
    // Else none.
    Job* adopt(const std::string& text, const EngineParams& now, int& prepared) {
        std::lock_guard lock(mutex);
        if (jobs.empty() || jobs.front().text != text || jobs.front().failed || !error.isEmpty() ||
            stopping || !(params == now))
            return nullptr;
        Job& job = jobs.front();
        const std::size_t begun = std::min(next, job.first + job.count);
        for (std::size_t k = job.first; k < begun; ++k)
            if (!(at(k).params == now)) return nullptr;
        prepared = int(begun - job.first);
        job.recording = true;
        return &job;
    }

    // Starts the workers; throws zv::Error when a process cannot be started.
    void start() {
        std::size_t count;
        {
            std::lock_guard lock(mutex);
            count = std::min(pieces.size(), std::size_t(setup.workers));
        }
        for (std::size_t i = 0; i < count; ++i)
            processes.push_back(std::make_unique<SynthesisProcess>(setup.program));
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([this, p = processes[i].get()] { slot(*p); });
    }
    bool started() const { return !threads.empty(); }
    // Every worker still runs (one may have been ended while the pipeline was kept).
    bool allAlive() const {
        return std::all_of(processes.begin(), processes.end(),
                           [](const auto& p) { return p->alive(); });
    }
    // With nothing to do and nothing gone wrong, it takes a new text, whatever the parameters.
    bool idle(const EngineParams& now) {
        std::lock_guard lock(mutex);
        if (!jobs.empty() || !error.isEmpty() || stopping) return false;
        params = now;
        return true;
    }
    int workerCount() const { return int(processes.size()); }

    // Ends the workers and their threads; safe to call more than once.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (auto& p : processes) {
            workerPeakKb = std::max(workerPeakKb, p->peakKb());
            workersPrivateKb += p->privateKb();
            p->kill();
        }
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
        processes.clear();  // reaps
    }

    void hold(bool on) {
        {
            std::lock_guard lock(mutex);
            paused = on;
        }
        changed.notify_all();
    }

    void wake() { changed.notify_all(); }

    // The calling thread: writes the job's pieces in order and reports their words.
    void join(Job& job, const RecordingHooks& hooks,
              const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
              const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3) {
        for (std::size_t k = job.first; k < job.first + job.count; ++k) {
            Piece* piece = nullptr;
            {
                std::lock_guard lock(mutex);
                piece = &at(k);
            }
            for (;;) {
                EngineParams fresh;
                if (hooks.changedParams(fresh)) {
                    std::lock_guard lock(mutex);
                    params = fresh;
                }
                std::vector<WordMark> marks;
                std::deque<std::vector<std::int16_t>> pcm;
                bool done = false;
                {
                    std::unique_lock lock(mutex);
                    // Polled: stopping and pausing are flags of the caller's, not of this lock.
                    changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
                        return !error.isEmpty() || piece->done ||
                               piece->marks.size() > piece->marksPosted || !piece->pcm.empty();
                    });
                    if (!error.isEmpty()) throw Error(error);
                    marks.assign(piece->marks.begin() + std::ptrdiff_t(piece->marksPosted),
                                 piece->marks.end());
                    piece->marksPosted = piece->marks.size();
                    pcm.swap(piece->pcm);
                    done = piece->done;
                    for (const auto& block : pcm) {
                        held -= block.size() * sizeof(std::int16_t);
                        piece->held -= block.size() * sizeof(std::int16_t);
                    }
                }
                changed.notify_all();
                // Each word waits out a pause, so that a pause holds the events at once.
                for (const WordMark& m : marks) {
                    hooks.holdWhilePaused();
                    if (hooks.cancelled()) return;
                    hooks.mark(m);
                }
                hooks.holdWhilePaused();
                if (hooks.cancelled()) return;
                for (const auto& block : pcm) writePcm(block);
                if (done) break;
            }
            if (mp3) {
                writeMp3(piece->encoded, k + 1 == job.first + job.count);
                if (hooks.cancelled()) return;
                piece->encoded = {};
            }
            {
                std::lock_guard lock(mutex);
                held -= piece->held;
                piece->held = 0;
                head = k + 1;
            }
            changed.notify_all();
        }
        // The job is written: its pieces go.
        std::lock_guard lock(mutex);
        while (!pieces.empty() && base < job.first + job.count) {
            pieces.pop_front();
            ++base;
        }
        jobs.pop_front();
    }

    double encodingCpu = 0;  // of the threads that have ended
    long workerPeakKb = 0;
    long workersPrivateKb = 0;

private:
    Piece& at(std::size_t k) { return pieces[k - base]; }
    // The job a piece belongs to; there are only the one being written and the next.
    Job& jobOf(std::size_t k) {
        for (Job& j : jobs)
            if (k < j.first + j.count) return j;
        return jobs.back();
    }

    void fail(const QString& message) {
        {
            std::lock_guard lock(mutex);
            if (error.isEmpty() && !stopping) error = message;
        }
        changed.notify_all();
    }

    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping || !error.isEmpty();
    }

    // One worker process and the thread that feeds it pieces and encodes what it says.
    void slot(SynthesisProcess& process) {
        try {
            const int rate = process.waitReady();
            if (rate != setup.inputRate)
                throw Error(
                    QStringLiteral("Процесс синтеза речи работает с частотой %1 Гц вместо %2 Гц")
                        .arg(rate)
                        .arg(setup.inputRate));
            for (;;) {
                std::size_t k = 0;
                EngineParams p;
                {
                    std::unique_lock lock(mutex);
                    // Pieces far ahead of the file would only pile up in memory; the next
                    // recording's pieces wait while a piece of theirs could not be made.
                    const auto canTake = [&] {
                        return !paused && next < base + pieces.size() &&
                               next < head + std::size_t(setup.workers) + 2 && !jobOf(next).failed;
                    };
                    changed.wait(lock, [&] { return stopping || !error.isEmpty() || canTake(); });
                    if (stopping || !error.isEmpty()) break;
                    k = next++;
                    p = params;
                    at(k).params = p;
                }
                try {
                    synthesize(process, k, p);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    Job& job = jobOf(k);
                    if (job.recording) throw;
                    // Only an early start is lost: its recording begins with workers anew.
                    job.failed = true;
                    break;
                }
            }
        } catch (const Error& e) {
            fail(e.message());
        } catch (const std::exception& e) {
            fail(QString::fromLocal8Bit(e.what()));
        }
        const double cpu = threadCpuSeconds();
        std::lock_guard lock(mutex);
        encodingCpu += cpu;
    }

    void synthesize(SynthesisProcess& process, std::size_t k, const EngineParams& p) {
        Piece* piecePtr = nullptr;
        const Job* job = nullptr;
        {
            std::lock_guard lock(mutex);
            piecePtr = &at(k);
            job = &jobOf(k);
        }
        Piece& piece = *piecePtr;
        const bool first = k == job->first, last = k + 1 == job->first + job->count;
        process.request(setup.voice, p, !last, setup.dictionary,
                        engineText(std::string_view(job->text).substr(piece.start, piece.length)));
        std::optional<Converter> converter;
        std::optional<mp3::PieceEncoder> encoder;
        std::vector<std::int16_t> converted;
        if (mp3) {
            converter.emplace(setup.inputRate, quality);
            encoder.emplace(quality, first);
        }
        const std::size_t ch = std::size_t(quality.channels);
        const std::size_t edge = mp3 ? mp3::Mp3Joiner::edgeFor(encoder->frameSize()) * ch : 0;
        const std::size_t tailKeep = mp3 ? edge + std::size_t(encoder->frameSize()) * ch : 0;
        mp3::EncodedPiece& out = piece.encoded;
        auto encode = [&](const std::int16_t* samples, std::size_t count) {
            converter->convert(samples, count, converted);
            if (converted.empty()) return;
            encoder->write(converted.data(), converted.size() / ch);
            out.samples += std::int64_t(converted.size() / ch);
            if (out.head.size() < edge)
                out.head.insert(out.head.end(), converted.begin(),
                                converted.begin() + std::ptrdiff_t(std::min(
                                                        converted.size(), edge - out.head.size())));
            out.tail.insert(out.tail.end(), converted.begin(), converted.end());
            if (out.tail.size() > 2 * tailKeep)
                out.tail.erase(out.tail.begin(), out.tail.end() - std::ptrdiff_t(tailKeep));
        };

        synthesis::Header h;
        std::string body;
        std::size_t encodedBefore = 0;
        for (;;) {
            if (!process.next(h, body)) {
                if (isStopping()) return;
                throw Error(QStringLiteral("Процесс синтеза речи прервал работу (%1)")
                                .arg(process.exitReason()));
            }
            if (h.type == synthesis::Done) break;
            if (h.type == synthesis::Failure)
                throw Error(QString::fromUtf8(body.data(), int(body.size())));
            if (h.type == synthesis::Mark && body.size() == sizeof(synthesis::MarkBody)) {
                synthesis::MarkBody m;
                std::memcpy(&m, body.data(), sizeof m);
                WordMark mark;
                mark.kind = m.kind == int(WordMark::Sentence) ? WordMark::Sentence : WordMark::Word;
                mark.start = int(piece.start) + m.start;
                mark.length = m.length;
                mark.sample = m.sample;
                {
                    std::lock_guard lock(mutex);
                    piece.marks.push_back(mark);
                }
                changed.notify_all();
            } else if (h.type == synthesis::Audio) {
                {
                    // A pause holds the workers too.
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return !paused || stopping || !error.isEmpty(); });
                }
                const auto* samples = reinterpret_cast<const std::int16_t*>(body.data());
                const std::size_t count = body.size() / sizeof(std::int16_t);
                std::size_t grown = 0;
                std::unique_lock lock(mutex, std::defer_lock);
                if (mp3) {
                    encode(samples, count);
                    lock.lock();
                    grown = encoder->bytes().size() - encodedBefore;
                    encodedBefore = encoder->bytes().size();
                } else {
                    lock.lock();
                    piece.pcm.emplace_back(samples, samples + count);
                    grown = count * sizeof(std::int16_t);
                }
                piece.held += grown;
                held += grown;
                changed.notify_all();
                changed.wait(lock, [&] {
                    return held < kBufferBudget || k == head || stopping || !error.isEmpty();
                });
            }
        }
        if (mp3) {
            encode(nullptr, 0);
            encoder->finish();
            out.bytes = std::move(encoder->bytes());
            out.bytes.shrink_to_fit();  // it waits for its turn: only what it holds
        }
        {
            std::lock_guard lock(mutex);
            piece.done = true;
        }
        changed.notify_all();
    }

    std::vector<std::unique_ptr<SynthesisProcess>> processes;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;  // from piece number `base` on
    std::size_t base = 0;
    std::deque<Job> jobs;  // the job being written (or to be) first
    std::size_t next = 0;  // the piece a free worker takes next
    std::size_t head = 0;  // the piece being written into the file
    std::size_t held = 0;
    bool stopping = false;
    bool paused = false;
    QString error;
    EngineParams params;  // for the pieces begun from now on
};

namespace {

// A pipeline whose recording ended well, kept for the next recording for a while: a book
// recorded in fragments would otherwise wait at every fragment for the engines to load,
// and for the last pieces of a fragment to be made before the first ones of the next are
// begun. A thread of its own ends it when it has been idle long enough.
class WorkerPool {
public:
    static WorkerPool& instance() {
        static WorkerPool pool;
        return pool;
    }
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        if (reaper_.joinable()) reaper_.join();
    }

    std::unique_ptr<Pipeline> take() {
        std::lock_guard lock(mutex_);
        return std::move(kept_);
    }

    bool keeping() {
        std::lock_guard lock(mutex_);
        return keep_.count() > 0 && !quit_;
    }

    void give(std::unique_ptr<Pipeline> pipeline) {
        std::unique_ptr<Pipeline> old;
        {
            std::lock_guard lock(mutex_);
            if (keep_.count() <= 0 || quit_) {
                old = std::move(pipeline);
            } else {
                old = std::move(kept_);
                kept_ = std::move(pipeline);
                deadline_ = std::chrono::steady_clock::now() + keep_;
                if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
            }
        }
        changed_.notify_all();
        // `old` is stopped and ended here, outside the lock.
    }

    void setIdleTime(std::chrono::milliseconds time) {
        std::unique_ptr<Pipeline> old;
        {
            std::lock_guard lock(mutex_);
            keep_ = time;
            if (time.count() <= 0) old = std::move(kept_);
            deadline_ = std::chrono::steady_clock::now() + keep_;
        }
        changed_.notify_all();
    }

private:
    void reap() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!kept_) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::unique_ptr<Pipeline> old = std::move(kept_);
                lock.unlock();
                old.reset();
                lock.lock();
            }
        }
        std::unique_ptr<Pipeline> old = std::move(kept_);
        lock.unlock();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Pipeline> kept_;
    std::chrono::milliseconds keep_{20000};
    std::chrono::steady_clock::time_point deadline_;
    std::thread reaper_;
    bool quit_ = false;
};

}  // namespace

struct ParallelRecording::Impl {
    QualityInfo quality;
    AudioFormat format = AudioFormat::Wav;
    int qualityIndex = 0;
    int inputRate = 0;
    int workers = 0;
    bool mp3 = false;
    std::unique_ptr<AudioFileSink> sink;      // MP3: the joined stream goes straight into it
    std::unique_ptr<AudioFileWriter> writer;  // other formats: one encoder for the file
    std::unique_ptr<mp3::Mp3Joiner> joiner;

    std::mutex writeMutex;
    std::condition_variable unheld;
    bool fileHeld = false;

    // The pipeline of the recording in progress, for hold() and cancel() from other threads.
    std::mutex activeMutex;
    Pipeline* active = nullptr;

    // The joining thread's right to write into the MP3 file: waits while the file is held.
    std::unique_lock<std::mutex> waitUnheld(const RecordingHooks& hooks) {
        std::unique_lock lock(writeMutex);
        while (fileHeld && !hooks.cancelled()) unheld.wait_for(lock, std::chrono::milliseconds(50));
        return lock;
    }

    void setActive(Pipeline* p) {
        std::lock_guard lock(activeMutex);
        active = p;
    }
};

int ParallelRecording::workersFor(std::size_t textBytes, AudioFormat format, int quality) {
    const std::vector<QualityInfo>& list = qualitiesFor(format);
    if (quality < 0 || std::size_t(quality) >= list.size() || textBytes < kMinimumText) return 0;
    const int configured = configuredWorkers.load();
    const int workers = configured > 0 ? configured : processors() - 1;
    if (workers < 2 || synthesisWorkerProgram().isEmpty()) return 0;
    return int(std::min<std::size_t>(std::size_t(workers), textBytes / kMinimumPiece));
}

ParallelRecording::ParallelRecording(const QString& finalPath, AudioFormat format, int quality,
                                     int inputRate, int workers)
    : d(std::make_unique<Impl>()) {
    d->quality = qualitiesFor(format).at(std::size_t(quality));
    d->format = format;
    d->qualityIndex = quality;
    d->inputRate = inputRate;
    d->workers = std::max(1, workers);
    d->mp3 = d->quality.codec == AudioCodec::Mp3;
    if (d->mp3) {
        d->sink = std::make_unique<AudioFileSink>(finalPath);
        d->joiner = std::make_unique<mp3::Mp3Joiner>(d->quality, *d->sink);
    } else {
        d->writer = std::make_unique<AudioFileWriter>(finalPath, format, quality, inputRate);
    }
}

ParallelRecording::~ParallelRecording() = default;

void ParallelRecording::record(const std::string& text, int voice, const QString& dictionary,
                               EngineParams params, const RecordingHooks& hooks,
                               const std::string& upcoming) {
    // The pieces' audio is held in blocks of hundreds of KB on many threads. glibc's sliding
    // threshold would soon put such blocks in each thread's own arena, where they stay after
    // they are freed; a fixed one gives them back to the system as soon as a piece is written.
    static std::once_flag mallocTuned;
    std::call_once(mallocTuned, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
    Impl& m = *d;
    const double joinStart = threadCpuSeconds();
    const QString program = synthesisWorkerProgram();
    if (program.isEmpty())
        throw Error(QStringLiteral("Не найдена программа синтеза речи zvuchar-synth"));
    const Setup setup{program, m.format, m.qualityIndex, m.inputRate, m.workers, voice, dictionary};

    // The pipeline the recording before left, when it has begun on this text for all of
    // this; else one of its own.
    std::unique_ptr<Pipeline> pipe = WorkerPool::instance().take();
    Job* job = nullptr;
    int prepared = 0;
    if (pipe && pipe->setup.serves(setup) && pipe->allAlive()) {
        job = pipe->adopt(text, params, prepared);
        if (!job && pipe->idle(params)) {
            pipe->add(text);
            job = pipe->adopt(text, params, prepared);
        }
    }
    if (!job) {
        pipe = std::make_unique<Pipeline>(setup, params);
        job = &pipe->add(text);
        pipe->adopt(text, params, prepared);
    }
    if (!upcoming.empty()) pipe->add(upcoming);
    m.setActive(pipe.get());
    struct Inactive {
        Impl& m;
        ~Inactive() { m.setActive(nullptr); }
    } inactive{m};
    const std::size_t pieces = job->count;
    try {
        if (!pipe->started()) pipe->start();
        pipe->join(
            *job, hooks,
            [&](const std::vector<std::int16_t>& block) {
                m.writer->write(block.data(), block.size());
            },
            [&](mp3::EncodedPiece& piece, bool last) {
                const std::unique_lock write = m.waitUnheld(hooks);
                if (!hooks.cancelled()) m.joiner->add(piece, last);
            });
    } catch (...) {
        m.setActive(nullptr);
        pipe.reset();  // ends the workers at once
        throw;
    }
    m.setActive(nullptr);
    const int workers = pipe->workerCount();
    if (hooks.cancelled()) {
        pipe.reset();  // workers may be in the middle of a piece
    } else if (!upcoming.empty() || WorkerPool::instance().keeping()) {
        // The workers go on with the next recording's first pieces meanwhile, or wait for one.
        WorkerPool::instance().give(std::move(pipe));
    } else {
        pipe->stop();
    }
    {
        std::lock_guard lock(costsMutex);
        costs = {};
        costs.workers = workers;
        costs.pieces = int(pieces);
        costs.prepared = prepared;
        if (pipe) {  // ended: what its threads and workers used is known
            costs.encoding = pipe->encodingCpu;
            costs.workerPeakKb = pipe->workerPeakKb;
            costs.workersPrivateKb = pipe->workersPrivateKb;
        }
    }
    pipe.reset();
    if (hooks.cancelled()) return;  // the destructor removes the temporary file
    if (m.mp3) {
        const std::unique_lock write = m.waitUnheld(hooks);
        m.joiner->finish();
        m.sink->complete();
    } else {
        m.writer->complete();
    }
    std::lock_guard lock(costsMutex);
    costs.joining = threadCpuSeconds() - joinStart;
}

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

void ParallelRecording::commit(const std::function<void(const QString& openPath)>& beforeRename) {
    if (d->mp3)
        d->sink->commit(beforeRename);
    else
        d->writer->commit(beforeRename);
}

RecordingCosts ParallelRecording::lastCosts() {
    std::lock_guard lock(costsMutex);
    return costs;
}

void setRecordingWorkers(int count) { configuredWorkers = std::max(0, count); }

void setRecordingWorkersIdleTime(std::chrono::milliseconds time) {
    WorkerPool::instance().setIdleTime(time);
}

std::vector<std::pair<std::size_t, std::size_t>> cutAtSentences(const std::string& text,
                                                                std::size_t target) {
    target = std::max<std::size_t>(target, 1);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t n = text.size();
    std::size_t start = 0;
    // The last piece takes what is left when that is less than half a piece more.
    while (n - start > target + target / 2) {
        const std::size_t aim = start + target;
        std::size_t cut = sentenceCut(text, aim, std::min(n, aim + target));
        if (cut == 0) cut = sentenceCut(text, start + target / 2, aim);
        if (cut == 0) {
            // No sentence end near: the next blank will do, else the aim itself.
            cut = aim;
            while (cut < n && !isBlank(static_cast<unsigned char>(text[cut]))) ++cut;
            while (cut < n && isBlank(static_cast<unsigned char>(text[cut]))) ++cut;
        }
        if (cut >= n || n - cut < target / 2) break;  // too little left for a piece of its own
        out.emplace_back(start, cut - start);
        start = cut;
    }
    out.emplace_back(start, n - start);
    return out;
}

}  // namespace zv
