#pragma once
// Joining MP3 streams that were encoded apart into the stream one encoder would make.
//
// Each piece of a recording is encoded on its own, from its first sample, without the bit
// reservoir, so that every frame carries all of its own data and frames of different
// encoders can follow one another. Pieces start on the frame grid of the whole recording
// (their lengths are made whole frames within the pause that ends them). A fresh encoder
// starts cold and its first frames differ from what a running encoder makes, and the last
// frames before a piece's end hear silence instead of the next piece: around each join a
// short bridge is encoded from the true audio on both sides, and frames are taken from the
// piece, the bridge and the next piece where each encoder has run for a while. The first
// frame of the file, the Info frame, is filled in at the end for the whole stream: its
// frame and byte counts, seek table, encoder delay and padding and checksums.
#include "AudioFormats.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct lame_global_struct;

namespace zv {

class AudioFileSink;

namespace mp3 {

// Length in bytes of the MPEG audio layer III frame that starts at p; 0 when p holds no
// valid frame header (or fewer than four bytes are left).
std::size_t frameLength(const unsigned char* p, std::size_t available);

// Offsets of the frames of a stream, and its end as the last entry.
std::vector<std::size_t> frameOffsets(const std::vector<unsigned char>& bytes);

// CRC-16 as the LAME tag uses it (polynomial 0x8005, reflected, starting from 0).
std::uint16_t crc16(const unsigned char* data, std::size_t size, std::uint16_t crc = 0);

// What the Info frame says about the whole stream.
struct StreamTotals {
    std::int64_t audioFrames = 0;  // frames after the Info frame
    std::int64_t bytes = 0;        // the whole stream, the Info frame included
    std::uint16_t musicCrc = 0;    // over the frames after the Info frame
    int delay = 0;                 // encoder delay, samples
    int padding = 0;               // samples added after the end
    std::array<std::uint8_t, 100> toc{};
};

// Rewrites the counts, seek table, delay and padding, music length and both checksums of
// a LAME Info frame. False when the frame holds no Info tag.
bool patchInfoFrame(std::vector<unsigned char>& frame, const StreamTotals& totals);

// A LAME encoder set for the quality as the single-pass writer sets it, but without the bit
// reservoir; its output collects in bytes().
class PieceEncoder {
public:
    PieceEncoder(const QualityInfo& quality, bool infoFrame);  // throws zv::Error
    ~PieceEncoder();
    PieceEncoder(const PieceEncoder&) = delete;
    PieceEncoder& operator=(const PieceEncoder&) = delete;

    int frameSize() const { return frameSize_; }
    int delay() const;
    void write(const std::int16_t* interleaved, std::size_t frames);
    void finish();  // flushes; with an Info frame, replaces the placeholder by LAME's own
    std::vector<unsigned char>& bytes() { return out_; }

private:
    void output(int bytes, std::size_t from);
    lame_global_struct* lame_ = nullptr;
    int channels_ = 1;
    int frameSize_ = 576;
    bool infoFrame_ = false;
    std::vector<unsigned char> out_;
};

// One piece as its encoder left it.
struct EncodedPiece {
    std::vector<unsigned char> bytes;  // the encoder's whole output (first piece: Info frame first)
    std::int64_t samples = 0;          // sample frames fed to the encoder
    std::vector<std::int16_t> head;    // its first samples (interleaved), up to Mp3Joiner::edge()
    std::vector<std::int16_t> tail;    // its last samples, up to Mp3Joiner::edge() + one frame
};

// Writes the joined stream into the sink, piece by piece in order.
class Mp3Joiner {
public:
    Mp3Joiner(const QualityInfo& quality, AudioFileSink& sink);
    // Samples a piece must keep at each end for the join (per channel).
    std::size_t edge() const;
    // The same for an encoder of this frame size, before a joiner is made.
    static std::size_t edgeFor(int frameSize);
    void add(EncodedPiece& piece, bool last);  // throws zv::Error
    void finish();                             // writes the Info frame; throws zv::Error
    double bridgeSeconds() const { return bridgeSeconds_; }

private:
    void write(const std::vector<unsigned char>& bytes, const std::vector<std::size_t>& offsets,
               std::int64_t from, std::int64_t to);
    std::vector<std::int16_t> rounded(const EncodedPiece& piece, std::int64_t& length);

    QualityInfo quality_;
    AudioFileSink& sink_;
    int frameSize_ = 576;
    int delay_ = 0;
    std::vector<unsigned char> info_;
    std::vector<std::int16_t> tail_;  // true audio before the next join, from tailOrigin_
    std::int64_t tailOrigin_ = 0;     // frame of the whole stream where tail_ begins
    std::int64_t written_ = 0;        // audio frames written
    std::int64_t samples_ = 0;        // sample frames of the whole recording so far
    std::int64_t bytes_ = 0;
    std::uint16_t crc_ = 0;
    // Offsets of every frameStride_-th audio frame, for the seek table: a recording of a day
    // has millions of frames, the table needs a hundred points.
    std::vector<std::int64_t> frameStarts_;
    std::int64_t frameStride_ = 1;
    bool first_ = true;
    double bridgeSeconds_ = 0;
    std::int64_t shift_ = 0;  // samples the joins have added (less those dropped) so far
};

}  // namespace mp3
}  // namespace zv
