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

// Worker processes of a recording that ended well, kept for the next one for a while: a
// book recorded in fragments would otherwise wait at every fragment for the engines to
// load (about a tenth of a second for each fragment of 10,000 characters). A thread of its
// own ends them when they have been idle long enough.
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

    // A kept worker of this program that can take a request, or none.
    std::unique_ptr<SynthesisProcess> take(const QString& program) {
        std::vector<std::unique_ptr<SynthesisProcess>> spoilt;
        std::unique_ptr<SynthesisProcess> found;
        {
            std::lock_guard lock(mutex_);
            while (!found && !idle_.empty()) {
                std::unique_ptr<SynthesisProcess> p = std::move(idle_.back());
                idle_.pop_back();
                if (program == program_ && p->idle())
                    found = std::move(p);
                else
                    spoilt.push_back(std::move(p));
            }
        }
        return found;  // the spoilt ones are killed and reaped outside the lock
    }

    void give(std::vector<std::unique_ptr<SynthesisProcess>>& processes, const QString& program) {
        std::vector<std::unique_ptr<SynthesisProcess>> old;
        {
            std::lock_guard lock(mutex_);
            if (keep_.count() <= 0 || quit_) return;  // the caller's vector ends them
            if (program != program_) old.swap(idle_);
            program_ = program;
            for (auto& p : processes) idle_.push_back(std::move(p));
            processes.clear();
            deadline_ = std::chrono::steady_clock::now() + keep_;
            if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
        }
        changed_.notify_all();
    }

    void setIdleTime(std::chrono::milliseconds time) {
        std::vector<std::unique_ptr<SynthesisProcess>> old;
        {
            std::lock_guard lock(mutex_);
            keep_ = time;
            if (time.count() <= 0) old.swap(idle_);
            deadline_ = std::chrono::steady_clock::now() + keep_;
        }
        changed_.notify_all();
    }

private:
    void reap() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (idle_.empty()) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::vector<std::unique_ptr<SynthesisProcess>> old;
                old.swap(idle_);
                lock.unlock();
                old.clear();
                lock.lock();
            }
        }
        std::vector<std::unique_ptr<SynthesisProcess>> old;
        old.swap(idle_);
        lock.unlock();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<SynthesisProcess>> idle_;
    QString program_;
    std::chrono::milliseconds keep_{20000};
    std::chrono::steady_clock::time_point deadline_;
    std::thread reaper_;
    bool quit_ = false;
};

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
    std::size_t start = 0;
    std::size_t length = 0;
    std::vector<WordMark> marks;
    std::size_t marksPosted = 0;
    std::deque<std::vector<std::int16_t>> pcm;  // single-encoder formats: audio not yet written
    mp3::EncodedPiece encoded;                  // MP3: the piece's frames, once done
    std::size_t held = 0;                       // bytes of audio this piece holds
    bool done = false;
};

}  // namespace

struct ParallelRecording::Impl {
    QualityInfo quality;
    int inputRate = 0;
    int workers = 0;
    bool mp3 = false;
    std::unique_ptr<AudioFileSink> sink;      // MP3: the joined stream goes straight into it
    std::unique_ptr<AudioFileWriter> writer;  // other formats: one encoder for the file
    std::unique_ptr<mp3::Mp3Joiner> joiner;

    std::vector<std::unique_ptr<SynthesisProcess>> processes;
    std::vector<std::thread> threads;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Piece> pieces;
    std::size_t next = 0;  // the piece a free worker takes next
    std::size_t head = 0;  // the piece being written into the file
    std::size_t held = 0;
    bool stopping = false;
    QString error;
    EngineParams params;
    int voice = 0;
    QString dictionary;
    double encodingCpu = 0;
    std::mutex writeMutex;
    std::condition_variable unheld;
    bool fileHeld = false;
    long workerPeakKb = 0;
    long workersPrivateKb = 0;

    ~Impl() { stop(); }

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

    // After a recording that ended well: the workers, idle now, are kept for the next one.
    void release(const QString& program) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        // Every piece is done: the threads have left their loops or are about to.
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
        for (auto& p : processes) {
            workerPeakKb = std::max(workerPeakKb, p->peakKb());
            workersPrivateKb += p->privateKb();
        }
        WorkerPool::instance().give(processes, program);
        processes.clear();
    }

    void fail(const QString& message) {
        {
            std::lock_guard lock(mutex);
            if (error.isEmpty() && !stopping) error = message;
        }
        changed.notify_all();
    }

    // One worker process and the thread that feeds it pieces and encodes what it says.
    void slot(SynthesisProcess& process, const RecordingHooks& hooks) {
        try {
            const int rate = process.waitReady();
            if (rate != inputRate)
                throw Error(
                    QStringLiteral("Процесс синтеза речи работает с частотой %1 Гц вместо %2 Гц")
                        .arg(rate)
                        .arg(inputRate));
            for (;;) {
                std::size_t k = 0;
                EngineParams p;
                {
                    std::unique_lock lock(mutex);
                    // Pieces far ahead of the file would only pile up in memory.
                    changed.wait(lock, [&] {
                        return stopping || !error.isEmpty() || next >= pieces.size() ||
                               next < head + std::size_t(workers) + 2;
                    });
                    if (stopping || !error.isEmpty() || next >= pieces.size()) break;
                    k = next++;
                    EngineParams fresh;
                    if (hooks.changedParams(fresh)) params = fresh;
                    p = params;
                }
                synthesize(process, k, p, hooks);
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

    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping || !error.isEmpty();
    }

    void synthesize(SynthesisProcess& process, std::size_t k, const EngineParams& p,
                    const RecordingHooks& hooks) {
        Piece& piece = pieces[k];
        process.request(voice, p, k + 1 < pieces.size(), dictionary,
                        engineText(std::string_view(text).substr(piece.start, piece.length)));
        std::optional<Converter> converter;
        std::optional<mp3::PieceEncoder> encoder;
        std::vector<std::int16_t> converted;
        if (mp3) {
            converter.emplace(inputRate, quality);
            encoder.emplace(quality, k == 0);
        }
        const std::size_t ch = std::size_t(quality.channels);
        const std::size_t edge = mp3 ? joiner->edge() * ch : 0;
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
                hooks.holdWhilePaused();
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

    // The joining thread's right to write into the MP3 file: waits while the file is held.
    std::unique_lock<std::mutex> waitUnheld(const RecordingHooks& hooks) {
        std::unique_lock lock(writeMutex);
        while (fileHeld && !hooks.cancelled()) unheld.wait_for(lock, std::chrono::milliseconds(50));
        return lock;
    }

    // The calling thread: writes the pieces in order and reports their words.
    void join(const RecordingHooks& hooks) {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            Piece& piece = pieces[k];
            for (;;) {
                std::vector<WordMark> marks;
                std::deque<std::vector<std::int16_t>> pcm;
                bool done = false;
                {
                    std::unique_lock lock(mutex);
                    // Polled: stopping and pausing are flags of the caller's, not of this lock.
                    changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
                        return !error.isEmpty() || piece.done ||
                               piece.marks.size() > piece.marksPosted || !piece.pcm.empty();
                    });
                    if (!error.isEmpty()) throw Error(error);
                    marks.assign(piece.marks.begin() + std::ptrdiff_t(piece.marksPosted),
                                 piece.marks.end());
                    piece.marksPosted = piece.marks.size();
                    pcm.swap(piece.pcm);
                    done = piece.done;
                    for (const auto& block : pcm) {
                        held -= block.size() * sizeof(std::int16_t);
                        piece.held -= block.size() * sizeof(std::int16_t);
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
                for (const auto& block : pcm) writer->write(block.data(), block.size());
                if (done) break;
            }
            if (mp3) {
                std::unique_lock write = waitUnheld(hooks);
                if (hooks.cancelled()) return;
                joiner->add(piece.encoded, k + 1 == pieces.size());
                piece.encoded = {};
            }
            {
                std::lock_guard lock(mutex);
                held -= piece.held;
                piece.held = 0;
                head = k + 1;
            }
            changed.notify_all();
        }
    }

    std::string text;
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
                               EngineParams params, const RecordingHooks& hooks) {
    // The pieces' audio is held in blocks of hundreds of KB on many threads. glibc's sliding
    // threshold would soon put such blocks in each thread's own arena, where they stay after
    // they are freed; a fixed one gives them back to the system as soon as a piece is written.
    static std::once_flag mallocTuned;
    std::call_once(mallocTuned, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
    Impl& m = *d;
    m.dictionary = dictionary;
    const double joinStart = threadCpuSeconds();
    m.text = text;
    m.voice = voice;
    m.params = params;
    const std::size_t target =
        std::clamp(text.size() / (std::size_t(m.workers) * 3), kMinimumPiece, kMaximumPiece);
    for (const auto& [start, length] : cutAtSentences(text, target)) {
        Piece p;
        p.start = start;
        p.length = length;
        m.pieces.push_back(std::move(p));
    }
    const std::size_t count = std::min(m.pieces.size(), std::size_t(m.workers));
    const QString program = synthesisWorkerProgram();
    if (program.isEmpty())
        throw Error(QStringLiteral("Не найдена программа синтеза речи zvuchar-synth"));
    try {
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<SynthesisProcess> kept = WorkerPool::instance().take(program);
            m.processes.push_back(kept ? std::move(kept)
                                       : std::make_unique<SynthesisProcess>(program));
        }
        for (std::size_t i = 0; i < count; ++i)
            m.threads.emplace_back([&m, &hooks, p = m.processes[i].get()] { m.slot(*p, hooks); });
        m.join(hooks);
    } catch (...) {
        m.stop();
        throw;
    }
    if (hooks.cancelled())
        m.stop();  // workers may be in the middle of a piece
    else
        m.release(program);
    {
        std::lock_guard lock(costsMutex);
        costs.encoding = m.encodingCpu;
        costs.workers = int(count);
        costs.pieces = int(m.pieces.size());
        costs.workerPeakKb = m.workerPeakKb;
        costs.workersPrivateKb = m.workersPrivateKb;
    }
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
    d->changed.notify_all();
    d->unheld.notify_all();
}

void ParallelRecording::hold(bool on) {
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
