/*
 * Turns mono 16-bit blocks into interleaved 16-bit samples at another rate and channel count. With
 * equal rates the samples go straight to spread(); otherwise soxr makes floats, dither() rounds
 * them to 16 bits and spread() copies each to the channels. The resampler and the noise state last
 * from one convert() to the next, so blocks must come in order and end with a flush, which brings
 * out what soxr still holds.
 */
#include "SampleConverter.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

Error conversionError(soxr_error_t err) {
    return Error(Messages::tr("Ошибка преобразования частоты (%1)").arg(QString::fromUtf8(err)));
}

}  // namespace

SampleConverter::SampleConverter(int inputRate, const QualityInfo& quality)
    : channels_(std::size_t(quality.channels)) {
    if (quality.sampleRate == inputRate) return;
    // Floating-point out, dithered to 16 bits here: soxr's own dither is seeded from the
    // clock, so the same audio would become other samples each time it is converted.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = nullptr;
    resampler_ = soxr_create(inputRate, quality.sampleRate, 1, &err, &io, &q, nullptr);
    if (err) throw conversionError(err);
    ratio_ = double(quality.sampleRate) / inputRate;
}

SampleConverter::~SampleConverter() {
    if (resampler_) soxr_delete(resampler_);
}

// A flush passes nullptr with a count of 0. `samples` must not point into `out`, which is cleared
// and may be reallocated.
void SampleConverter::convert(const std::int16_t* samples, std::size_t count,
                              std::vector<std::int16_t>& out) {
    out.clear();
    if (!resampler_) {
        spread(samples, count, out);
        return;
    }
    // An estimate, not a bound: output that does not fit stays in soxr for the next round or call.
    // 1000 samples from 24000 to 48000 Hz get room for 2000 + 4096.
    converted_.resize(std::size_t(double(count) * ratio_) + 4096);
    for (;;) {
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t err = soxr_process(resampler_, samples, count, &used, converted_.data(),
                                              converted_.size(), &made);
        if (err) throw conversionError(err);
        dither(made);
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

void SampleConverter::dither(std::size_t count) {
    // Triangular dither of one step either way, from a generator that starts alike for
    // every conversion.
    auto next = [this] {
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        return float(noise_) * (1.0f / 4294967296.0f);
    };
    mono_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float v = std::nearbyint(converted_[i] * 32768.0f + next() - next());
        // Clamped before the cast, as a full-scale 1.0 gives 32768 even without noise.
        mono_[i] = std::int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

void SampleConverter::spread(const std::int16_t* samples, std::size_t count,
                             std::vector<std::int16_t>& out) const {
    // Appends, because one convert() may come here several times. Two channels turn a, b into a,
    // a, b, b.
    const std::size_t at = out.size();
    out.resize(at + count * channels_);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < channels_; ++c) out[at + i * channels_ + c] = samples[i];
}

}  // namespace zv
