#include "AudioFileWriter.h"

#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "AudioFormats.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "SampleConverter.h"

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

const QualityInfo& checkedQuality(const QString& path, AudioFormat format, int quality) {
    const std::vector<QualityInfo>& list = qualitiesFor(format);
    if (quality < 0 || size_t(quality) >= list.size())
        throw Error(
            audioFileError(path, Messages::tr("качество записи %1 недоступно для формата %2")
                                     .arg(quality)
                                     .arg(audioFormatName(format))));
    return list[size_t(quality)];
}

EncoderMaker& testEncoder() {
    static EncoderMaker maker;
    return maker;
}

std::unique_ptr<AudioEncoder> makeEncoder(AudioFormat format, const QualityInfo& quality,
                                          AudioFileSink& sink) {
    if (testEncoder()) return testEncoder()(sink);
    switch (quality.codec) {
    case AudioCodec::Mp3: return makeLameEncoder(quality, sink);
    case AudioCodec::Wmav2: return makeWmaEncoder(quality, sink);
    case AudioCodec::Aac: return makeAacEncoder(quality, sink);
    default: return makeSndfileEncoder(format, quality, sink);
    }
}

}  // namespace

void setEncoderForTests(EncoderMaker maker) { testEncoder() = std::move(maker); }

struct AudioFileWriter::Impl {
    QualityInfo quality;
    // The sink outlives the encoder, which may still write into it while being torn down.
    std::unique_ptr<AudioFileSink> sink;
    std::unique_ptr<AudioEncoder> encoder;
    // Null when the engine's samples are already the quality's: mono at its rate.
    std::unique_ptr<SampleConverter> converter;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable work;   // signalled when there is something to encode or to stop
    std::condition_variable space;  // signalled when the queue has room or the encoder failed
    std::deque<std::vector<int16_t>> queue;
    size_t queued = 0;
    bool draining = false;
    bool aborting = false;
    bool held = false;
    bool encoding = true;            // the encoding thread is not waiting for work
    std::condition_variable parked;  // signalled when the encoding thread waits
    std::exception_ptr error;
    bool finished = false;
    bool committed = false;
    std::vector<ChapterMark> chapters;  // under the mutex, for the encoder at the end

    // Encoding thread only.
    std::vector<int16_t> converted;

    ~Impl() {
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                aborting = true;
            }
            work.notify_all();
            worker.join();
        }
    }

    void run() {
        // Everything the thread does is guarded: nothing may leave its loop.
        guarded([&] { loop(); });
        std::lock_guard lock(mutex);
        encoding = false;
        parked.notify_all();
    }

    void loop() {
        for (;;) {
            std::vector<int16_t> block;
            {
                std::unique_lock lock(mutex);
                encoding = false;
                parked.notify_all();
                work.wait(lock,
                          [&] { return aborting || (!held && (!queue.empty() || draining)); });
                encoding = true;
                if (aborting) break;
                if (queue.empty()) {
                    std::vector<ChapterMark> marks = std::move(chapters);
                    lock.unlock();
                    guarded([&] {
                        encoder->setChapters(marks);
                        if (converter) encode(nullptr, 0);  // what the resampler holds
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
    }

    // Runs one step of the encoding thread; a failure is kept for the producer to rethrow.
    template <class F>
    bool guarded(F&& step) {
        try {
            step();
            return true;
        } catch (...) {
            // The producer raises it as the program's own error, naming the file.
            std::exception_ptr e = std::current_exception();
            try {
                try {
                    std::rethrow_exception(e);
                } catch (const Error&) {
                } catch (...) {
                    e = std::make_exception_ptr(
                        Error(audioFileError(sink->finalPath(), errorReason(e))));
                }
            } catch (...) {
                // Short of memory even for the message: the error as it came.
            }
            {
                std::lock_guard lock(mutex);
                if (!error) error = e;
                queue.clear();
                queued = 0;
            }
            space.notify_all();
            return false;
        }
    }

    // samples == nullptr: the end, the converter gives what it still holds.
    void encode(const int16_t* samples, size_t count) {
        if (!converter) {
            if (count > 0) encoder->write(samples, count);
            return;
        }
        converter->convert(samples, count, converted);
        const size_t frames = converted.size() / size_t(quality.channels);
        if (frames > 0) encoder->write(converted.data(), frames);
    }
};

AudioFileWriter::AudioFileWriter(const QString& finalPath, AudioFormat format, int quality,
                                 int inputRate)
    : d(std::make_unique<Impl>()) {
    d->quality = checkedQuality(finalPath, format, quality);
    if (inputRate <= 0)
        throw Error(audioFileError(
            finalPath, Messages::tr("неверная частота звука (%1 Гц)").arg(inputRate)));
    d->sink = std::make_unique<AudioFileSink>(finalPath);
    d->encoder = makeEncoder(format, d->quality, *d->sink);
    if (d->quality.sampleRate != inputRate || d->quality.channels != 1) {
        try {
            d->converter = std::make_unique<SampleConverter>(inputRate, d->quality);
        } catch (const Error& e) {
            d->sink->fail(e.message());
        }
    }
    d->worker = std::thread([impl = d.get()] { impl->run(); });
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write(const int16_t* samples, size_t count) {
    if (d->finished)
        throw Error(audioFileError(d->sink->finalPath(), Messages::tr("файл уже закрыт")));
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        {
            std::unique_lock lock(d->mutex);
            d->space.wait(lock, [&] { return d->queued < kQueueLimit || d->error || d->aborting; });
            if (d->error) std::rethrow_exception(d->error);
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
    d->work.notify_all();
    d->space.notify_all();
}

void AudioFileWriter::hold(bool on) {
    std::unique_lock lock(d->mutex);
    d->held = on;
    if (on)
        d->parked.wait(lock, [&] { return !d->encoding; });
    else
        d->work.notify_all();
}

void AudioFileWriter::setChapters(std::vector<ChapterMark> chapters) {
    std::lock_guard lock(d->mutex);
    d->chapters = std::move(chapters);
}

void AudioFileWriter::complete() {
    if (d->finished) return;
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
    d->finished = true;
}

void AudioFileWriter::amend(const std::function<void(const QString& openPath)>& change) {
    if (!d->finished)
        throw Error(audioFileError(d->sink->finalPath(), Messages::tr("запись не завершена")));
    d->sink->amend(change);
}

void AudioFileWriter::commit(const std::function<void(const QString& openPath)>& beforeRename) {
    if (!d->finished)
        throw Error(audioFileError(d->sink->finalPath(), Messages::tr("запись не завершена")));
    if (d->committed) return;
    d->sink->commit(beforeRename);
    d->committed = true;
}

void AudioFileWriter::finish() {
    complete();
    commit();
}

}  // namespace zv
