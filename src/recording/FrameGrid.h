#pragma once
// Pieces encoded apart are joined on the codec's frame grid (MP3 and AAC alike).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

// The tail of a piece of `samples` frames, made a whole number of `frameSize` frames. The
// piece ends in the pause after a sentence: the part of a frame beyond the grid is dropped
// when it is silent, or silence is added up to the next frame, so that the next piece begins
// on the grid. Of the two, the one that keeps the joins' running `shift` nearer zero: the
// shifts of many joins must not add up. `length` becomes the piece's length on the grid.
std::vector<std::int16_t> onFrameGrid(std::vector<std::int16_t> tail, std::int64_t samples,
                                      int frameSize, std::size_t channels, std::int64_t& shift,
                                      std::int64_t& length);

// The true audio before the next join, kept after a piece: the piece's `end`, or, when the
// piece is shorter than a bridge, the audio kept before it as well; at most `keepSamples`
// samples of it, the latest. Replaces `tail`.
void keepBeforeNextJoin(std::vector<std::int16_t>& tail, std::vector<std::int16_t>&& end,
                        bool pieceIsLong, std::size_t keepSamples);

}  // namespace zv
