#pragma once
// Where playback stands on a call's timeline, so that each word event fires when its word
// is heard: the sound output's position, or for an engine that makes no audio the wall
// clock, stopped while paused.
#include <QElapsedTimer>
#include <cstdint>

namespace zv {

class AudioOutput;

class PlaybackClock {
public:
    // output null: the wall clock stands in for it, from now.
    PlaybackClock(AudioOutput* output, int sampleRate);

    void pause();
    void resume();

    // Samples heard so far; -1 before the sound has begun.
    std::int64_t played() const;
    // 0 once everything up to timeline has been heard; otherwise the samples still to
    // come, or -1 while that is not known yet.
    std::int64_t remaining(std::int64_t timeline) const;

    int sampleRate() const { return sampleRate_; }
    // Milliseconds until samples more have been heard, at least 1.
    int msFor(std::int64_t samples) const;

private:
    AudioOutput* output_;
    int sampleRate_;
    QElapsedTimer timer_;
    qint64 pausedNs_ = 0;
    qint64 pausedAt_ = -1;
};

}  // namespace zv
