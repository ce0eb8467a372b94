#include "SampleConverter.h"

#include "Error.h"

#include <soxr.h>

namespace zv {

namespace {

Error conversionError(soxr_error_t err) {
    return Error(QStringLiteral("Ошибка преобразования частоты (%1)").arg(QString::fromUtf8(err)));
}

}  // namespace

SampleConverter::SampleConverter(int inputRate, const QualityInfo& quality)
    : channels_(std::size_t(quality.channels)) {
    if (quality.sampleRate == inputRate) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = nullptr;
    resampler_ = soxr_create(inputRate, quality.sampleRate, 1, &err, &io, &q, nullptr);
    if (err) throw conversionError(err);
    ratio_ = double(quality.sampleRate) / inputRate;
}

SampleConverter::~SampleConverter() {
    if (resampler_) soxr_delete(resampler_);
}

void SampleConverter::convert(const std::int16_t* samples, std::size_t count,
                              std::vector<std::int16_t>& out) {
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
        if (err) throw conversionError(err);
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

void SampleConverter::spread(const std::int16_t* samples, std::size_t count,
                             std::vector<std::int16_t>& out) const {
    const std::size_t at = out.size();
    out.resize(at + count * channels_);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < channels_; ++c) out[at + i * channels_ + c] = samples[i];
}

}  // namespace zv
