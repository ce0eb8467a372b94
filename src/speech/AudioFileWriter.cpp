/*
 * Accepts mono 16-bit samples from a producer, queues them in bounded pieces and encodes them into
 * a sink on a second thread, changing the sample rate and duplicating the channel where the chosen
 * quality asks for it. write() fills the queue, and run() empties it through encode() and output()
 * into the encoder. One mutex guards the queue, its count, the stored error and the draining,
 * aborting, held and encoding flags; finished and committed stay outside it. The order is write()
 * as often as needed, then complete(), which drains the queue and joins the thread, then commit();
 * finish() does the last two.
 */
#include "AudioFileWriter.h"

#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "AudioFormats.h"
#include "Error.h"

#include <soxr.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {
namespace {

// About twelve seconds of speech at the engine's rate: enough to ride out the encoder's
// uneven pace, small enough that a whole book never piles up in memory.
constexpr size_t kQueueLimit = size_t(1) << 18;
// Large writes are queued in pieces, so the limit holds whatever the caller hands in.
constexpr size_t kPiece = 16384;

// The sign is tested before the cast, since a negative value turned into size_t would become huge.
// A list of three entries accepts 0 to 2, and an empty list rejects every quality.
const QualityInfo& checkedQuality(const QString& path, AudioFormat format, int quality) {
    const std::vector<QualityInfo>& list = qualitiesFor(format);
    if (quality < 0 || size_t(quality) >= list.size())
        throw Error(
            audioFileError(path, QStringLiteral("качество записи %1 недоступно для формата %2")
                                     .arg(quality)
                                     .arg(audioFormatName(format))));
    return list[size_t(quality)];
}

std::unique_ptr<AudioEncoder> makeEncoder(AudioFormat format, const QualityInfo& quality,
                                          AudioFileSink& sink) {
    switch (quality.codec) {
    case AudioCodec::Mp3: return makeLameEncoder(quality, sink);
    case AudioCodec::Wmav2: return makeWmaEncoder(quality, sink);
    default: return makeSndfileEncoder(format, quality, sink);
    }
}

}  // namespace

struct AudioFileWriter::Impl {
    QualityInfo quality;
    // The sink outlives the encoder, which may still write into it while being torn down.
    std::unique_ptr<AudioFileSink> sink;
    std::unique_ptr<AudioEncoder> encoder;
    // Stays null when the input rate equals the quality's rate; encode() and flushResampler() take
    // that as "pass the samples through".
    soxr_t resampler = nullptr;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable work;   // signalled when there is something to encode or to stop
    std::condition_variable space;  // signalled when the queue has room or the encoder failed
    std::deque<std::vector<int16_t>> queue;
    // Counts samples, not blocks, and must change together with the queue under the mutex, because
    // write() measures the limit against it.
    size_t queued = 0;
    bool draining = false;
    bool aborting = false;
    bool held = false;
    bool encoding = true;            // the encoding thread is not waiting for work
    std::condition_variable parked;  // signalled when the encoding thread waits
    // Set under the mutex by the encoding thread. complete() reads it without the lock, which is
    // sound because the join comes first.
    std::exception_ptr error;
    bool finished = false;
    bool committed = false;

    // Encoding thread only.
    std::vector<int16_t> resampled;
    std::vector<int16_t> interleaved;

    // The join must come before anything is freed: the thread uses the resampler, the encoder and
    // the queue through a raw pointer to this object. Blocks still queued are dropped. If the
    // constructor threw before starting the thread, there is nothing to join.
    ~Impl() {
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                aborting = true;
            }
            work.notify_all();
            worker.join();
        }
        if (resampler) soxr_delete(resampler);
    }

    // Takes one block per turn and encodes it with the mutex released, so the producer can keep
    // queueing meanwhile. Leaves on abort, after a failed step, or once a drained queue has been
    // flushed.
    void run() {
        for (;;) {
            std::vector<int16_t> block;
            {
                std::unique_lock lock(mutex);
                encoding = false;
                parked.notify_all();
                // A hold also keeps back draining, so complete() waits until the hold is lifted;
                // an abort gets through even while held.
                work.wait(lock,
                          [&] { return aborting || (!held && (!queue.empty() || draining)); });
                encoding = true;
                if (aborting) break;
                // With no abort, an empty queue can pass the wait only when draining is set, so
                // this is the end of the input.
                if (queue.empty()) {
                    // guarded() locks the same mutex when a step fails, and a std::mutex must not
                    // be locked twice by one thread.
                    lock.unlock();
                    guarded([&] {
                        flushResampler();
                        encoder->finish();
                    });
                    break;
                }
                block = std::move(queue.front());
                queue.pop_front();
                queued -= block.size();
            }
            space.notify_all();
            if (!guarded([&] { encode(block.data(), block.size()); })) break;
        }
        std::lock_guard lock(mutex);
        // Without this, a hold() that comes after the thread has ended would wait forever for it
        // to park.
        encoding = false;
        parked.notify_all();
    }

    // Runs one step of the encoding thread; a failure is kept for the producer to rethrow.
    template <class F>
    bool guarded(F&& step) {
        // An exception leaving the thread's function would terminate the process, so it is stored
        // here. Clearing the queue and waking the producer lets a blocked write() see the error.
        try {
            step();
            return true;
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                error = std::current_exception();
                queue.clear();
                queued = 0;
            }
            space.notify_all();
            return false;
        }
    }

    void encode(const int16_t* samples, size_t count) {
        if (!resampler) {
            output(samples, count);
            return;
        }
        // One call may use only part of the input or give no output yet, so both counts are
        // followed until the input is used up.
        while (count > 0) {
            size_t used = 0;
            size_t made = 0;
            const char* err = soxr_process(resampler, samples, count, &used, resampled.data(),
                                           resampled.size(), &made);
            if (err)
                sink->fail(QStringLiteral("ошибка преобразования частоты (%1)")
                               .arg(QString::fromUtf8(err)));
            output(resampled.data(), made);
            samples += used;
            count -= used;
        }
    }

    void flushResampler() {
        if (!resampler) return;
        for (;;) {
            size_t made = 0;
            // A null input tells soxr that no more samples follow; it then gives out what its
            // filter still holds, and a call that yields nothing marks the end.
            const char* err = soxr_process(resampler, nullptr, 0, nullptr, resampled.data(),
                                           resampled.size(), &made);
            if (err)
                sink->fail(QStringLiteral("ошибка преобразования частоты (%1)")
                               .arg(QString::fromUtf8(err)));
            if (made == 0) return;
            output(resampled.data(), made);
        }
    }

    // Mono in; the quality's channel count out, stereo by duplicating the one channel.
    void output(const int16_t* samples, size_t count) {
        if (count == 0) return;
        if (quality.channels == 1) {
            encoder->write(samples, count);
            return;
        }
        // The encoder's count is in frames, not samples: for two channels, samples 5, 7 become 5,
        // 5, 7, 7 and are written with a count of 2.
        interleaved.resize(count * size_t(quality.channels));
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < quality.channels; ++c)
                interleaved[i * size_t(quality.channels) + size_t(c)] = samples[i];
        encoder->write(interleaved.data(), count);
    }
};

AudioFileWriter::AudioFileWriter(const QString& finalPath, AudioFormat format, int quality,
                                 int inputRate)
    : d(std::make_unique<Impl>()) {
    // Quality and rate are checked before the sink is created, so a bad argument throws before any
    // file is touched. The rate check also protects the division below.
    d->quality = checkedQuality(finalPath, format, quality);
    if (inputRate <= 0)
        throw Error(audioFileError(
            finalPath, QStringLiteral("неверная частота звука (%1 Гц)").arg(inputRate)));
    d->sink = std::make_unique<AudioFileSink>(finalPath);
    d->encoder = makeEncoder(format, d->quality, *d->sink);
    if (d->quality.sampleRate != inputRate) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t err = nullptr;
        d->resampler = soxr_create(inputRate, d->quality.sampleRate, 1, &err, &io, &q, nullptr);
        if (err)
            d->sink->fail(
                QStringLiteral("ошибка преобразования частоты (%1)").arg(QString::fromUtf8(err)));
        // Room for one piece at the highest ratio, so each call can take all of its input.
        d->resampled.resize(kPiece * size_t(d->quality.sampleRate) / size_t(inputRate) + 4096);
    }
    // Started last, because run() uses the encoder, the resampler and its buffer without further
    // checks.
    d->worker = std::thread([impl = d.get()] { impl->run(); });
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write(const int16_t* samples, size_t count) {
    if (d->finished)
        throw Error(audioFileError(d->sink->finalPath(), QStringLiteral("файл уже закрыт")));
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        {
            std::unique_lock lock(d->mutex);
            // The limit is tested before a piece is added, so the queue can pass it by almost one
            // piece: 262143 queued samples still admit 16384 more, 278527 in all.
            d->space.wait(lock, [&] { return d->queued < kQueueLimit || d->error || d->aborting; });
            if (d->error) std::rethrow_exception(d->error);
            // After cancel() the rest of the samples is dropped silently; the caller gets no
            // exception.
            if (d->aborting) return;
            d->queue.emplace_back(samples, samples + n);
            d->queued += n;
        }
        d->work.notify_one();
        samples += n;
        count -= n;
    }
}

void AudioFileWriter::cancel() {
    {
        std::lock_guard lock(d->mutex);
        d->aborting = true;
    }
    // Both sides may be asleep, the encoding thread on work and the producer on space, so both are
    // woken.
    d->work.notify_all();
    d->space.notify_all();
}

// Turning the hold on returns once the encoding thread has finished its current block and parked.
// Writes are still accepted until the queue is full, and then block.
void AudioFileWriter::hold(bool on) {
    std::unique_lock lock(d->mutex);
    d->held = on;
    if (on)
        d->parked.wait(lock, [&] { return !d->encoding; });
    else
        d->work.notify_all();
}

void AudioFileWriter::complete() {
    if (d->finished) return;
    // After a failed attempt the thread is already joined, so a repeated call skips this and
    // rethrows the stored error.
    if (d->worker.joinable()) {
        {
            std::lock_guard lock(d->mutex);
            d->draining = true;
        }
        d->work.notify_one();
        d->worker.join();
    }
    if (d->error) std::rethrow_exception(d->error);
    d->encoder.reset();
    d->sink->complete();
    // Reached only when every step above succeeded; commit() refuses to run without it.
    d->finished = true;
}

void AudioFileWriter::commit(const std::function<void(const QString& openPath)>& beforeRename) {
    if (!d->finished)
        throw Error(audioFileError(d->sink->finalPath(), QStringLiteral("запись не завершена")));
    if (d->committed) return;
    d->sink->commit(beforeRename);
    d->committed = true;
}

void AudioFileWriter::finish() {
    complete();
    commit();
}

}  // namespace zv
