#pragma once
// Joining AAC streams that were encoded apart into the M4B one encoder would make.
//
// Each piece of a recording is encoded on its own, from its first sample. Pieces start on
// the 1024-sample frame grid of the whole recording (a piece's length is made whole frames
// within the pause that ends it), so that packet j of a piece's encoder stands where packet
// j of the stream's own encoder would. That is not enough at a join: AAC frames overlap
// (each sample is decoded from two packets), a fresh encoder starts cold with a priming
// frame of silence, and the last packets before a piece's end hear silence instead of the
// next piece. Around each join a short bridge is encoded from the true audio on both sides,
// and packets are taken from the piece, the bridge and the next piece where each encoder
// has run for a while on the same audio. Only the first piece's priming packet stays; the
// file's edit list hides it as it does the single pass's.
#include "AacPieces.h"
#include "AudioFormats.h"
#include "AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

class AudioFileSink;

namespace aac {

// One piece as its encoder left it.
struct EncodedPiece {
    Packets packets;
    std::int64_t samples = 0;        // sample frames fed to the encoder
    std::vector<std::int16_t> head;  // its first samples (interleaved), up to AacJoiner::edge()
    std::vector<std::int16_t> tail;  // its last samples, up to AacJoiner::edge() + one frame
};

// Writes the joined stream into the sink, piece by piece in order.
class AacJoiner {
public:
    AacJoiner(const QualityInfo& quality, AudioFileSink& sink);  // throws zv::Error
    // Samples a piece must keep at each end for the join (per channel).
    std::size_t edge() const { return edgeFor(frameSize_); }
    static std::size_t edgeFor(int frameSize);
    void add(EncodedPiece& piece, bool last);  // throws zv::Error
    // Completes the file with its chapter marks; throws zv::Error.
    void finish(const std::vector<ChapterMark>& chapters);
    double bridgeSeconds() const { return bridgeSeconds_; }

private:
    std::vector<std::int16_t> rounded(const EncodedPiece& piece, std::int64_t& length);

    QualityInfo quality_;
    PacketWriter writer_;
    int frameSize_ = 1024;
    std::vector<std::int16_t> tail_;  // true audio before the next join, from tailOrigin_
    std::int64_t tailOrigin_ = 0;     // frame of the whole stream where tail_ begins
    std::int64_t written_ = 0;        // packets written (the priming packet is packet 0)
    std::int64_t samples_ = 0;        // sample frames of the whole recording so far
    double bridgeSeconds_ = 0;
    std::int64_t shift_ = 0;  // samples the joins have added (less those dropped) so far
};

}  // namespace aac
}  // namespace zv
