#include "AudioOutput.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace zv {

namespace {
std::atomic<std::int64_t> firstAudioAt{0};

// What the sound server holds ahead of playback. Small enough that Pause and the word
// events stay close to what is heard, large enough to ride out a busy window thread.
constexpr int kSinkBufferMs = 120;
// The queue between the synthesiser and the sink. It bounds how far synthesis runs
// ahead of the sound, and so how soon a new rate, volume or pitch is heard.
constexpr int kQueueSeconds = 2;
// How much longer than the audio itself a playback may take before the sound server is
// taken to have stopped taking it: start-up, the server's buffers, a busy machine.
constexpr std::int64_t kStallMarginNs = 2'000'000'000;
constexpr double kStallMarginShare = 0.1;
// Looks at the output further apart than this mean the thread was busy elsewhere.
constexpr std::int64_t kBlindNs = 1'000'000'000;

std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// A ring of samples: the synthesis thread writes, the sink reads on the window thread.
class PcmQueue : public QIODevice {
public:
    explicit PcmQueue(size_t capacity) : ring_(capacity), starvedSince_(monotonicNs()) {}

    bool isSequential() const override { return true; }

    bool atEnd() const override {
        std::lock_guard lock(mutex_);
        return ended_ && size_ == 0;
    }

    qint64 bytesAvailable() const override {
        std::lock_guard lock(mutex_);
        return qint64(size_ * 2) + QIODevice::bytesAvailable();
    }

    bool push(const std::int16_t* samples, size_t count) {
        bool wake = false;
        while (count > 0) {
            std::unique_lock lock(mutex_);
            space_.wait(lock, [&] { return aborted_ || size_ < ring_.size(); });
            if (aborted_) return false;
            const size_t n = std::min(count, ring_.size() - size_);
            for (size_t i = 0; i < n; ++i)
                ring_[(head_ + size_ + i) % ring_.size()] = samples ? samples[i] : 0;
            size_ += n;
            pushed_ += n;
            samples = samples ? samples + n : nullptr;
            count -= n;
            wake = wake || starved_;
            starved_ = false;
            endStarving();
        }
        // The sink stops asking once it found the queue empty; tell it there is more.
        if (wake) emit readyRead();
        return true;
    }

    void end(size_t padding) {
        const std::vector<std::int16_t> silence(padding, 0);
        {
            std::lock_guard lock(mutex_);
            speech_ = pushed_;
        }
        push(silence.data(), silence.size());
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            endStarving();
        }
        emit readyRead();
    }

    void abort() {
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
            size_ = 0;
        }
        space_.notify_all();
    }

    // -1 until the end of the speech is known.
    std::int64_t speechSamples() const {
        std::lock_guard lock(mutex_);
        return ended_ ? std::int64_t(speech_) : -1;
    }

    // Samples handed to the sink so far.
    std::int64_t handed() const { return handed_.load(); }

    // Samples the synthesis has put in so far.
    std::int64_t pushed() const {
        std::lock_guard lock(mutex_);
        return std::int64_t(pushed_);
    }

    // Time the sink waited for the synthesis: when the queue was found empty before the
    // end, and the start before the first audio.
    std::int64_t starvedNs(std::int64_t now) const {
        std::lock_guard lock(mutex_);
        return starvedNs_ + (starvedSince_ >= 0 ? now - starvedSince_ : 0);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        size_t n;
        {
            std::lock_guard lock(mutex_);
            n = std::min(size_, size_t(maxSize / 2));
            for (size_t i = 0; i < n; ++i) {
                const std::int16_t s = ring_[(head_ + i) % ring_.size()];
                std::memcpy(data + 2 * i, &s, 2);
            }
            head_ = (head_ + n) % ring_.size();
            size_ -= n;
            handed_ += n;
            if (n == 0 && !ended_) {
                starved_ = true;
                if (starvedSince_ < 0) starvedSince_ = monotonicNs();
            }
            if (n > 0 && !handedFirst_) {
                handedFirst_ = true;
                firstAudioAt.store(monotonicNs());
            }
        }
        if (n > 0) space_.notify_all();
        return qint64(n * 2);
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Under the mutex.
    void endStarving() {
        if (starvedSince_ >= 0) {
            starvedNs_ += monotonicNs() - starvedSince_;
            starvedSince_ = -1;
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::vector<std::int16_t> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t pushed_ = 0;
    size_t speech_ = 0;
    bool ended_ = false;
    bool aborted_ = false;
    bool starved_ = true;
    bool handedFirst_ = false;
    std::atomic<std::int64_t> handed_{0};
    std::int64_t starvedSince_;  // -1 while the queue has audio
    std::int64_t starvedNs_ = 0;
};

AudioOutput::AudioOutput(QObject* parent) : QObject(parent) {}

AudioOutput::~AudioOutput() {
    stop();
    // Not deleteLater: the sink's destructor runs the event loop once, which would
    // then delete it a second time.
    delete sink_;
}

void AudioOutput::start(int sampleRate) {
    sampleRate_ = sampleRate;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        throw Error(Messages::tr(
            "Нет устройства вывода звука: звуковой сервер не найден или не отвечает"));
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    queue_ = std::make_shared<PcmQueue>(size_t(sampleRate) * kQueueSeconds);
    queue_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_ = new QAudioSink(device, format);
    sink_->setBufferSize(qsizetype(sampleRate) * 2 * kSinkBufferMs / 1000);
    sink_->start(queue_.get());
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
        stop();
        throw Error(Messages::tr("Не удалось открыть устройство вывода звука"));
    }
    bufferSamples_ = std::int64_t(sink_->bufferSize() / 2);
    paused_ = false;
    startNs_ = monotonicNs();
}

bool AudioOutput::push(const std::int16_t* samples, std::size_t count) {
    return queue_ && queue_->push(samples, count);
}

void AudioOutput::endInput() {
    // Silence after the speech fills the server's start-up buffer, so that even a
    // single short word is played.
    if (queue_) queue_->end(size_t(sampleRate_) * (kSinkBufferMs + 30) / 1000);
}

std::int64_t AudioOutput::playedSamples() const {
    // The sink asks for more as the server plays and keeps the server's buffer full, so
    // what was heard is what was handed over less that buffer. Unlike the server's own
    // latency reports this cannot run ahead of the sound, and it stands still while the
    // output is starved or suspended.
    if (!queue_) return -1;
    const std::int64_t handed = queue_->handed();
    return handed > bufferSamples_ ? handed - bufferSamples_ : -1;
}

bool AudioOutput::stalled() {
    if (!queue_ || stopped_) return false;
    const std::int64_t now = monotonicNs();
    // The sink is fed on this thread: while the thread was kept from looking, the sound
    // could not be fed either, and that time is not the server's fault.
    if (lastLookNs_ > 0 && now - lastLookNs_ > kBlindNs) blindNs_ += now - lastLookNs_;
    lastLookNs_ = now;
    const std::int64_t paused = pausedNs_ + (paused_ ? now - pausedAt_ : 0);
    const std::int64_t busy = now - startNs_ - paused - blindNs_ - queue_->starvedNs(now);
    const double audioNs = double(queue_->pushed()) * 1e9 / sampleRate_;
    return double(busy) > audioNs * (1 + kStallMarginShare) + double(kStallMarginNs);
}

bool AudioOutput::failed() const {
    return sink_ && !stopped_ &&
           (sink_->state() == QAudio::StoppedState || sink_->error() == QAudio::FatalError);
}

std::int64_t AudioOutput::remainingSamples() const {
    if (!queue_ || failed()) return 0;
    const std::int64_t speech = queue_->speechSamples();
    if (speech < 0) return -1;
    return std::max<std::int64_t>(0, speech - playedSamples());
}

void AudioOutput::pause() {
    if (sink_ && !paused_) {
        sink_->suspend();
        paused_ = true;
        pausedAt_ = monotonicNs();
    }
}

void AudioOutput::resume() {
    if (sink_ && paused_) {
        sink_->resume();
        paused_ = false;
        pausedNs_ += monotonicNs() - pausedAt_;
    }
}

void AudioOutput::stop() {
    if (queue_) queue_->abort();
    stopped_ = true;
    if (sink_) sink_->stop();
}

std::int64_t AudioOutput::firstAudioNsecs() { return firstAudioAt.load(); }

}  // namespace zv
