#pragma once
// One loudness for every voice: each voice's speech is raised or lowered by a gain of its
// own, so that it lands at kTargetLufs integrated (EBU R128), and held under a true-peak
// ceiling. The gain comes from a measurement of the voice speaking a reference text, kept
// in the cache folder so that it is made once per voice.
#include "SpeechEngine.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv {

inline constexpr double kTargetLufs = -18.0;
// The ceiling the limiter holds the estimated true peak under: half a decibel below the
// promised -1 dBTP, as room for the difference between this estimate and a meter's.
inline constexpr double kPeakCeilingDbtp = -1.5;

// The text a voice is measured on: a few sentences of ordinary narration, Russian for the
// Russian voices, English for the others.
const char* loudnessReferenceText(bool russian);

// The integrated loudness of 16-bit mono samples in LUFS; nullopt for audio too short or
// too quiet to have one (silence).
std::optional<double> integratedLoudness(const std::int16_t* samples, std::size_t count,
                                         int sampleRate);

// The gain in decibels that brings speech measured at `lufs` to the target.
inline double gainDbFor(double lufs) { return kTargetLufs - lufs; }

// A fixed gain followed by a look-ahead limiter of the true peak (estimated by 4-times
// oversampling). The limiter's gain at a sample depends only on the audio a few
// milliseconds around it, so two pieces of a text spoken apart and joined at a pause are
// limited as the whole would be. Its output lags its input by latency() samples; finish()
// gives the rest, so that the count of samples out equals the count in.
class PeakLimiter {
public:
    PeakLimiter(double gainDb, int sampleRate);

    // Appends the processed samples that are ready to out.
    void process(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);
    std::size_t latency() const { return latency_; }

private:
    void push(double x, std::vector<std::int16_t>& out);

    // A sliding extreme over a window of samples: its candidates, by sample index, in a
    // ring of fixed size (no allocation per sample).
    template <typename T>
    struct Extremes {
        struct Entry {
            std::int64_t index;
            T value;
        };
        std::vector<Entry> ring;
        std::size_t head = 0, tail = 0;
    };

    double gain_;
    int attack_;  // samples over which the gain falls before a peak
    int hold_;    // samples the lowest gain of a peak is held for
    std::size_t latency_;
    std::int64_t in_ = 0;    // samples taken
    std::int64_t out_ = 0;   // samples given
    std::int64_t due_ = -1;  // samples to give in all, once finished
    std::vector<double> x_;  // the gained input, a ring by sample index
    std::size_t xMask_ = 0;
    Extremes<double> loudest_;  // the largest magnitude among the interpolator's taps
    // The gain each interval needs, in fixed point so that sums are exact wherever a piece
    // begins, as a sliding minimum.
    Extremes<std::int32_t> minima_;
    std::vector<std::int32_t> window_;  // the minima the next output's gain averages, a ring
    std::int64_t windowSum_ = 0;
    std::int64_t needed_ = 0;  // intervals whose needed gain is known
};

// The limiter between a voice and the sink its audio goes to. Marks, cancelling and
// parameter changes pass straight through; the audio is delayed by the limiter's latency,
// which finish() gives out at the end of the synthesis.
class LoudnessSink : public SynthesisSink {
public:
    LoudnessSink(SynthesisSink& next, double gainDb, int sampleRate);
    bool audio(const std::int16_t* samples, std::size_t count) override;
    void mark(const WordMark& mark) override { next_.mark(mark); }
    bool cancelled() const override { return next_.cancelled(); }
    bool changedParams(EngineParams& params) override { return next_.changedParams(params); }
    // Gives the held samples; false when the sink stopped.
    bool finish();

private:
    SynthesisSink& next_;
    PeakLimiter limiter_;
    std::vector<std::int16_t> out_;
    std::vector<std::int16_t> silence_;
};

// The measured loudness of each voice, kept in the cache folder, one small file per voice
// so that processes measuring different voices at once never overwrite each other. A file
// that cannot be read, is damaged, or belongs to another voice counts as no measurement.
namespace loudnesscache {
// The file a voice's measurement lives in; `key` names the voice, its engine's version and
// what it was measured on.
QString fileFor(const QString& key);
std::optional<double> read(const QString& key);
// Quietly does nothing when the cache folder cannot be written: the next use measures
// again.
void write(const QString& key, double lufs);
}  // namespace loudnesscache

}  // namespace zv
