/*
 * Trims or pads a piece's last samples to whole frames, then picks the audio the next join starts
 * from; the caller carries `shift` and `tail` from piece to piece.
 */
#include "FrameGrid.h"

#include <algorithm>
#include <cstdlib>

namespace zv {

std::vector<std::int16_t> onFrameGrid(std::vector<std::int16_t> tail, std::int64_t samples,
                                      int frameSize, std::size_t channels, std::int64_t& shift,
                                      std::int64_t& length) {
    const std::int64_t r = samples % frameSize;
    length = samples;
    if (r == 0) return tail;
    const std::size_t drop = std::size_t(r) * channels;
    // Silent within the dither of a resampled stream (-72 dB).
    constexpr int kSilence = 8;
    // A remainder that has sound in it, or is longer than the tail, is padded whatever that does
    // to `shift`.
    const bool silent = tail.size() >= drop &&
                        std::all_of(tail.end() - std::ptrdiff_t(drop), tail.end(),
                                    [](std::int16_t s) { return std::abs(int(s)) <= kSilence; });
    // With 1024-sample frames, 2500 samples leave r = 452: at shift 0 dropping wins (-452 against
    // +572), at shift -300 padding does (-752 against +272).
    const std::int64_t ifDropped = shift - r, ifPadded = shift + (frameSize - r);
    if (silent && std::llabs(ifDropped) <= std::llabs(ifPadded)) {
        tail.resize(tail.size() - drop);
        length -= r;
        shift = ifDropped;
    } else {
        tail.resize(tail.size() + std::size_t(frameSize - r) * channels, 0);
        length += frameSize - r;
        shift = ifPadded;
    }
    return tail;
}

void keepBeforeNextJoin(std::vector<std::int16_t>& tail, std::vector<std::int16_t>&& end,
                        bool pieceIsLong, std::size_t keepSamples) {
    // Built apart from `tail`, since assign() must not read from the vector it replaces.
    std::vector<std::int16_t> timeline;
    if (pieceIsLong) {
        timeline = std::move(end);
    } else {
        timeline = std::move(tail);
        timeline.insert(timeline.end(), end.begin(), end.end());
    }
    const std::size_t keep = std::min(timeline.size(), keepSamples);
    tail.assign(timeline.end() - std::ptrdiff_t(keep), timeline.end());
}

}  // namespace zv
