#pragma once
// Sound output for reading aloud: a QAudioSink on the sound server's default output,
// fed from a bounded sample queue that the synthesis thread fills. The sink and every
// call but push() and endInput() belong to the thread that created the object.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>

class QAudioSink;

namespace zv {

class PcmQueue;

class AudioOutput : public QObject {
    Q_OBJECT
public:
    explicit AudioOutput(QObject* parent = nullptr);
    ~AudioOutput() override;

    // Opens the default output for 16-bit mono at the given rate. Throws zv::Error when
    // there is no sound server or output device.
    void start(int sampleRate);

    // From the synthesis thread. Blocks while the queue is full; false once stopped.
    bool push(const std::int16_t* samples, std::size_t count);
    // From the synthesis thread: no more speech follows.
    void endInput();

    // Samples of speech that have been heard so far; -1 before the sound has begun.
    std::int64_t playedSamples() const;
    // 0 once all speech has been heard; otherwise the samples still to come, or -1
    // while the speech is not yet all here.
    std::int64_t remainingSamples() const;

    // The sound server went away while playing.
    bool failed() const;
    // The sound server has stopped taking the audio: playing has taken longer than the
    // audio's own length plus a margin, not counting pauses and waits for the synthesis.
    // A server that suspends a stream or stalls says nothing; this is how it shows. To be
    // asked at least every few hundred milliseconds while playing.
    bool stalled();

    void pause();
    void resume();
    // Silences the output at once and drops what is queued.
    void stop();

    int sampleRate() const { return sampleRate_; }

    // std::chrono::steady_clock time (ns since its epoch) at which the latest playback handed its
    // first audio to the sink; for measuring the start-up delay.
    static std::int64_t firstAudioNsecs();

private:
    std::shared_ptr<PcmQueue> queue_;
    QAudioSink* sink_ = nullptr;
    int sampleRate_ = 22050;
    bool paused_ = false;
    bool stopped_ = false;
    std::int64_t bufferSamples_ = 0;
    std::int64_t startNs_ = 0;  // steady clock
    std::int64_t pausedAt_ = 0;
    std::int64_t pausedNs_ = 0;
    std::int64_t lastLookNs_ = 0;
    std::int64_t blindNs_ = 0;
};

}  // namespace zv
