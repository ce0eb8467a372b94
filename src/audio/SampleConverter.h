#pragma once
// The engine's audio (mono, 16-bit, at its own rate) in the rate and channels of a quality.
#include "AudioFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace zv {

class SampleConverter {
public:
    // Throws zv::Error when the rates cannot be converted.
    SampleConverter(int inputRate, const QualityInfo& quality);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Replaces out by the converted samples (interleaved); samples == nullptr flushes.
    void convert(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out);

private:
    void spread(const std::int16_t* samples, std::size_t count,
                std::vector<std::int16_t>& out) const;
    void dither(std::size_t count);  // converted_ into mono_
    std::size_t channels_;
    soxr* resampler_ = nullptr;
    double ratio_ = 1;
    std::vector<float> converted_;
    std::vector<std::int16_t> mono_;
    std::uint32_t noise_ = 0x9E3779B9u;
};

}  // namespace zv
