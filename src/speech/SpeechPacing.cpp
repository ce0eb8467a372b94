/*
 * Answers position questions from the sound output when there is one, otherwise by turning elapsed
 * nanoseconds, less the paused ones, into samples.
 */
#include "SpeechPacing.h"

#include "AudioOutput.h"

#include <algorithm>

namespace zv {

PlaybackClock::PlaybackClock(AudioOutput* output, int sampleRate)
    : output_(output), sampleRate_(sampleRate) {
    timer_.start();
}

void PlaybackClock::pause() {
    if (pausedAt_ < 0) pausedAt_ = timer_.nsecsElapsed();
}

void PlaybackClock::resume() {
    if (pausedAt_ >= 0) {
        pausedNs_ += timer_.nsecsElapsed() - pausedAt_;
        pausedAt_ = -1;
    }
}

std::int64_t PlaybackClock::played() const {
    if (output_) return output_->playedSamples();
    // During a pause the reading stays at pausedAt_. With 3 s elapsed, 1 s of it paused, 16000 Hz
    // gives 32000 samples.
    const qint64 now = pausedAt_ >= 0 ? pausedAt_ : timer_.nsecsElapsed();
    return std::int64_t(double(now - pausedNs_) * sampleRate_ / 1e9);
}

std::int64_t PlaybackClock::remaining(std::int64_t timeline) const {
    if (output_) return output_->remainingSamples();
    return std::max<std::int64_t>(0, timeline - played());
}

int PlaybackClock::msFor(std::int64_t samples) const {
    // Rounds up so a wait does not end early: 100 samples at 22050 Hz are 4.54 ms, giving 5.
    const std::int64_t ms =
        std::max<std::int64_t>(1, (samples * 1000 + sampleRate_ - 1) / sampleRate_);
    return int(std::min<std::int64_t>(ms, 60000));
}

}  // namespace zv
