#pragma once
// Audio measured as a listener's meter reads it, with libebur128: the integrated loudness,
// the true peak and the highest sample of 16-bit mono samples.
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zv::test {

struct Loudness {
    double lufs = 0;
    double truePeakDb = 0;
    int samplePeak = 0;
};

inline Loudness measureLoudness(const std::vector<std::int16_t>& s, int rate) {
    ebur128_state* st =
        ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_short(st, s.data(), s.size());
    Loudness m;
    double peak = 0;
    ebur128_loudness_global(st, &m.lufs);
    ebur128_true_peak(st, 0, &peak);
    ebur128_destroy(&st);
    m.truePeakDb = 20 * std::log10(peak);
    for (std::int16_t v : s) m.samplePeak = std::max(m.samplePeak, std::abs(int(v)));
    return m;
}

}  // namespace zv::test
