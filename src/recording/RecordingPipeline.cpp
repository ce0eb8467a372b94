#include "RecordingPipeline.h"

#include "Error.h"
#include "SampleConverter.h"
#include "SentenceCut.h"
#include "SpeechText.h"
#include "WorkerProcess.h"

#include <QList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <time.h>

namespace zv::pipeline {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Pipeline::Pipeline(const Setup& s, const EngineParams& initial)
    : setup(s), quality(qualitiesFor(s.format).at(std::size_t(s.quality))),
      mp3(quality.codec == AudioCodec::Mp3), aac(quality.codec == AudioCodec::Aac),
      params(initial) {}

Pipeline::~Pipeline() { stop(); }

Job& Pipeline::add(const std::string& text, bool series) {
    std::lock_guard lock(mutex);
    return addLocked(text, series);
}

void Pipeline::queue(const std::vector<std::string>& texts) {
    std::lock_guard lock(mutex);
    // Those queued by the recording before come first in the list, unless the book went
    // otherwise; then nothing more is begun that could be of no use.
    const std::size_t queued = jobs.empty() ? 0 : jobs.size() - 1;
    if (queued > texts.size()) return;
    for (std::size_t i = 0; i < queued; ++i)
        if (jobs[i + 1].text != texts[i]) return;
    for (std::size_t i = queued; i < texts.size(); ++i) addLocked(texts[i], true);
}

Job& Pipeline::addLocked(const std::string& text, bool series) {
    Job job;
    job.text = text;
    job.first = base + pieces.size();
    // A text alone is cut so that every worker has pieces of it till near its end. The
    // texts of a series need no more pieces than they are long, since workers go on with
    // the texts after (each piece costs an engine start and a join); the cut depends on the
    // text and the number of workers alone.
    // A short text alone is one piece, spoken as a single pass would speak it.
    const std::size_t target = series ? kMaximumPiece
                               : text.size() < kMinimumText
                                   ? text.size()
                                   : std::clamp(text.size() / (std::size_t(setup.workers) * 3),
                                                kMinimumPiece, kMaximumPiece);
    std::vector<std::pair<std::size_t, std::size_t>> cut = cutAtSentences(job.text, target);
    if (!series && target > kMinimumPiece) {
        // The last pieces of a text alone are the smallest: the workers then end close
        // together, instead of all but one waiting for a full piece at the end.
        const std::size_t tail = std::min(text.size() / 3, std::size_t(setup.workers) * kMinimumPiece);
        // From the piece where the tail begins, cut again.
        std::size_t i = cut.size() - 1;
        while (i > 0 && cut[i].first > text.size() - tail) --i;
        const std::size_t at = cut[i].first;
        cut.resize(i);
        for (const auto& [start, length] : cutAtSentences(text.substr(at), kMinimumPiece))
            cut.emplace_back(at + start, length);
    }
    for (const auto& [start, length] : cut) {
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

Job* Pipeline::adopt(const std::string& text, const EngineParams& now, int& prepared) {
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

void Pipeline::start() {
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

bool Pipeline::allAlive() const {
    return std::all_of(processes.begin(), processes.end(),
                       [](const auto& p) { return p->alive(); });
}

bool Pipeline::idle(const EngineParams& now) {
    std::lock_guard lock(mutex);
    if (!jobs.empty() || !error.isEmpty() || stopping) return false;
    params = now;
    return true;
}

void Pipeline::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (auto& p : processes) {
        const long peak = p->peakKb();
        workerPeakKb = std::max(workerPeakKb, peak);
        workersPeakTotalKb += peak;
        workersPrivateKb += p->privateKb();
        p->kill();
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    threads.clear();
    processes.clear();  // reaps
}

void Pipeline::hold(bool on) {
    {
        std::lock_guard lock(mutex);
        paused = on;
    }
    changed.notify_all();
}

void Pipeline::join(Job& job, const RecordingHooks& hooks,
                    const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
                    const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
                    const std::function<void(aac::EncodedPiece&, bool last)>& writeAac) {
    // Marks come with their place in their piece's audio; the file's place is after the
    // pieces before.
    std::int64_t offset = 0;
    for (std::size_t k = job.first; k < job.first + job.count; ++k) {
        Piece* piece = nullptr;
        {
            std::lock_guard lock(mutex);
            piece = &at(k);
        }
        for (;;) {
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
            for (WordMark& m : marks) {
                hooks.holdWhilePaused();
                if (hooks.cancelled()) return;
                m.sample += offset;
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
        } else if (aac) {
            writeAac(piece->aacEncoded, k + 1 == job.first + job.count);
            if (hooks.cancelled()) return;
            piece->aacEncoded = {};
        }
        {
            std::lock_guard lock(mutex);
            offset += piece->samples;
            held -= piece->held;
            piece->held = 0;
            head = k + 1;
            // Its words are reported: they go now, not with the whole text.
            marksHeld -= piece->marks.size();
            std::vector<WordMark>().swap(piece->marks);
            piece->marksPosted = 0;
        }
        changed.notify_all();
    }
    // The job is written: its pieces go.
    std::lock_guard lock(mutex);
    while (!pieces.empty() && base < job.first + job.count) {
        marksHeld -= pieces.front().marks.size();
        pieces.pop_front();
        ++base;
    }
    jobs.pop_front();
}

std::size_t Pipeline::marksHeldPeak() {
    std::lock_guard lock(mutex);
    return marksPeak;
}

std::size_t Pipeline::marksMade() {
    std::lock_guard lock(mutex);
    return marksTotal;
}

Job& Pipeline::jobOf(std::size_t k) {
    for (Job& j : jobs)
        if (k < j.first + j.count) return j;
    return jobs.back();
}

void Pipeline::fail(const QString& message) {
    {
        std::lock_guard lock(mutex);
        if (error.isEmpty() && !stopping) error = message;
    }
    changed.notify_all();
}

bool Pipeline::isStopping() {
    std::lock_guard lock(mutex);
    return stopping || !error.isEmpty();
}

void Pipeline::slot(SynthesisProcess& process) {
    LexiconFile dictionary;  // one for the process, shared by every slot
    lowerThreadPriority();
    // Pieces asked of the worker and not yet received, in order. The next one is asked for
    // while the worker still speaks the one before, so that it begins at once when that one
    // is done, not after the thread has taken in the last of its audio.
    std::deque<std::size_t> asked;
    try {
        const int rate = process.waitReady(setup.voice);
        if (rate != setup.inputRate)
            throw Error(
                QStringLiteral("Процесс синтеза речи работает с частотой %1 Гц вместо %2 Гц")
                    .arg(rate)
                    .arg(setup.inputRate));
        // Takes the next piece when one may be begun; waits for one when `wait`.
        const auto take = [&](bool wait) -> std::optional<std::size_t> {
            std::unique_lock lock(mutex);
            // Pieces far ahead of the file would only pile up in memory; the next
            // recording's pieces wait while a piece of theirs could not be made.
            const auto canTake = [&] {
                return !paused && next < base + pieces.size() &&
                       next < head + 2 * std::size_t(setup.workers) + 2 && !jobOf(next).failed;
            };
            const auto over = [&] { return stopping || !error.isEmpty(); };
            if (wait) changed.wait(lock, [&] { return over() || canTake(); });
            if (over() || !canTake()) return std::nullopt;
            const std::size_t k = next++;
            at(k).params = params;
            return k;
        };
        std::optional<std::size_t> deferred;  // taken, to be asked for after the one before
        for (;;) {
            try {
                if (asked.empty()) {
                    const std::optional<std::size_t> k = take(true);
                    if (!k) break;
                    asked.push_back(*k);
                    ask(process, *k, dictionary);
                }
                // One more, unless its request could fill the socket while the worker speaks
                // (the worker reads it only then): both ends would wait for each other.
                if (asked.size() == 1) {
                    if (const std::optional<std::size_t> k = take(false)) {
                        if (ask(process, *k, dictionary, kAheadRequestLimit))
                            asked.push_back(*k);
                        else
                            deferred = k;
                    }
                }
                receive(process, asked.front());
                asked.pop_front();
                if (deferred) {
                    asked.push_back(*std::exchange(deferred, std::nullopt));
                    ask(process, asked.back(), dictionary);
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                if (deferred) asked.push_back(*deferred);
                for (std::size_t k : asked) {
                    Job& job = jobOf(k);
                    if (job.recording) throw;
                    // Only an early start is lost: its recording begins with workers anew.
                    job.failed = true;
                }
                break;
            }
        }
    } catch (...) {
        // Nothing leaves the worker's thread: the recording ends with the error.
        fail(errorMessage(std::current_exception()));
    }
    const double cpu = threadCpuSeconds();
    std::lock_guard lock(mutex);
    encodingCpu += cpu;
}

bool Pipeline::ask(SynthesisProcess& process, std::size_t k, LexiconFile& dictionary,
                   std::size_t limit) {
    Piece* piece = nullptr;
    const Job* job = nullptr;
    EngineParams p;
    {
        std::lock_guard lock(mutex);
        piece = &at(k);
        job = &jobOf(k);
        p = piece->params;
    }
    const bool last = k + 1 == job->first + job->count;
    const std::string utf8 =
        engineText(std::string_view(job->text).substr(piece->start, piece->length));
    // The worker gets only the dictionary's entries this piece can use: the whole of a
    // large dictionary held by every worker would be many times the file.
    std::string entries;
    if (!setup.dictionary.isEmpty()) {
        const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
        entries = dictionary.current(setup.dictionary)
                      .entriesFor(std::u32string(ucs4.begin(), ucs4.end()));
    }
    if (entries.size() + utf8.size() > limit) return false;
    process.request(setup.voice, p, !last, entries, utf8);
    return true;
}

void Pipeline::receive(SynthesisProcess& process, std::size_t k) {
    Piece* piecePtr = nullptr;
    const Job* job = nullptr;
    {
        std::lock_guard lock(mutex);
        piecePtr = &at(k);
        job = &jobOf(k);
    }
    Piece& piece = *piecePtr;
    const bool first = k == job->first;
    std::optional<SampleConverter> converter;
    std::optional<mp3::PieceEncoder> encoder;
    std::optional<aac::PieceEncoder> aacEncoder;
    std::vector<std::int16_t> converted;
    const bool apart = mp3 || aac;  // encoded here, not by the file's one encoder
    if (apart) converter.emplace(setup.inputRate, quality);
    if (mp3) encoder.emplace(quality, first);
    if (aac) aacEncoder.emplace(quality);
    const std::size_t ch = std::size_t(quality.channels);
    const std::size_t frameSize = mp3   ? std::size_t(encoder->frameSize())
                                  : aac ? std::size_t(aacEncoder->frameSize())
                                        : 0;
    const std::size_t edge = mp3   ? mp3::Mp3Joiner::edgeFor(int(frameSize)) * ch
                             : aac ? aac::AacJoiner::edgeFor(int(frameSize)) * ch
                                   : 0;
    const std::size_t tailKeep = apart ? edge + frameSize * ch : 0;
    std::int64_t& outSamples = aac ? piece.aacEncoded.samples : piece.encoded.samples;
    std::vector<std::int16_t>& outHead = aac ? piece.aacEncoded.head : piece.encoded.head;
    std::vector<std::int16_t>& outTail = aac ? piece.aacEncoded.tail : piece.encoded.tail;
    const auto encodedBytes = [&] {
        return mp3 ? encoder->bytes().size() : aacEncoder->packets().bytes.size();
    };
    auto encode = [&](const std::int16_t* samples, std::size_t count) {
        converter->convert(samples, count, converted);
        if (converted.empty()) return;
        if (mp3)
            encoder->write(converted.data(), converted.size() / ch);
        else
            aacEncoder->write(converted.data(), converted.size() / ch);
        outSamples += std::int64_t(converted.size() / ch);
        if (outHead.size() < edge)
            outHead.insert(outHead.end(), converted.begin(),
                           converted.begin() +
                               std::ptrdiff_t(std::min(converted.size(), edge - outHead.size())));
        outTail.insert(outTail.end(), converted.begin(), converted.end());
        if (outTail.size() > 2 * tailKeep)
            outTail.erase(outTail.begin(), outTail.end() - std::ptrdiff_t(tailKeep));
    };

    // Word marks not yet handed to the joining thread; under the lock.
    std::vector<WordMark> newMarks;
    const auto handOverMarks = [&] {
        piece.marks.insert(piece.marks.end(), newMarks.begin(), newMarks.end());
        marksTotal += newMarks.size();
        marksHeld += newMarks.size();
        marksPeak = std::max(marksPeak, marksHeld);
        newMarks.clear();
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
            // Handed over with the audio that follows: a lock and a wake-up for each word
            // kept every thread of the recording waiting on the others.
            newMarks.push_back(mark);
        } else if (h.type == synthesis::Audio) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(body.data());
            const std::size_t count = body.size() / sizeof(std::int16_t);
            if (apart) encode(samples, count);
            std::unique_lock lock(mutex);
            // A pause holds the workers too.
            changed.wait(lock, [&] { return !paused || stopping || !error.isEmpty(); });
            std::size_t grown = 0;
            if (apart) {
                grown = encodedBytes() - encodedBefore;
                encodedBefore = encodedBytes();
            } else {
                piece.pcm.emplace_back(samples, samples + count);
                grown = count * sizeof(std::int16_t);
            }
            handOverMarks();
            piece.held += grown;
            piece.samples += std::int64_t(count);
            held += grown;
            // Only the joining thread waits for a piece's audio, and only for the piece
            // it is at.
            if (k == head) changed.notify_all();
            changed.wait(lock, [&] {
                return held < kBufferBudget || k == head || stopping || !error.isEmpty();
            });
        }
    }
    if (mp3) {
        encode(nullptr, 0);
        encoder->finish();
        piece.encoded.bytes = std::move(encoder->bytes());
        piece.encoded.bytes.shrink_to_fit();  // it waits for its turn: only what it holds
    } else if (aac) {
        encode(nullptr, 0);
        aacEncoder->finish();
        aac::Packets& packets = piece.aacEncoded.packets;
        packets = std::move(aacEncoder->packets());
        packets.bytes.shrink_to_fit();
    }
    {
        std::lock_guard lock(mutex);
        handOverMarks();
        piece.done = true;
    }
    changed.notify_all();
}

}  // namespace zv::pipeline
