#pragma once
// AAC encoded in pieces on several threads, and the packets of several encoders written into
// one M4B. Every encoder is opened with the settings of the single-pass M4B writer, so that
// a packet of one can stand in for the packet of another at the same place in the stream.
#include "AudioFormats.h"
#include "AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;

namespace zv {

class AudioFileSink;

namespace aac {

// libavcodec's AAC encoder set up for the quality as every M4B of the program is encoded.
// Null with rc set when it cannot be opened.
AVCodecContext* openCodec(const QualityInfo& quality, int& rc);

// One encoder's packets, back to back. A packet's time is its encoder's own: the first
// (the priming packet) begins one frame before the encoder's first sample.
struct Packets {
    std::vector<unsigned char> bytes;
    std::vector<std::uint32_t> ends;  // where each packet ends in bytes
    std::vector<std::int64_t> pts;    // samples
    std::vector<std::int32_t> durations;
    std::size_t count() const { return ends.size(); }
    std::size_t begin(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
};

// Interleaved 16-bit frames at the quality's rate and channels in, packets out.
class PieceEncoder {
public:
    explicit PieceEncoder(const QualityInfo& quality);  // throws zv::Error
    ~PieceEncoder();
    PieceEncoder(const PieceEncoder&) = delete;
    PieceEncoder& operator=(const PieceEncoder&) = delete;

    int frameSize() const;
    void write(const std::int16_t* interleaved, std::size_t frames);
    void finish();  // flushes the encoder
    Packets& packets() { return out_; }

private:
    void send(bool flush);
    struct Codec;
    std::unique_ptr<Codec> codec_;
    int channels_ = 1;
    int filled_ = 0;
    std::int64_t samples_ = 0;
    Packets out_;
};

// An M4B built from packets in stream order, as the single-pass writer builds it: the same
// codec setup, chapters, index at the front.
class PacketWriter {
public:
    PacketWriter(const QualityInfo& quality, AudioFileSink& sink);  // throws zv::Error
    ~PacketWriter();
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    int frameSize() const { return frameSize_; }
    // Packets [from, to) of an encoder whose first sample is sample `origin` of the stream.
    void write(const Packets& packets, std::size_t from, std::size_t to, std::int64_t origin);
    // samples: the stream's length. Throws zv::Error.
    void finish(const std::vector<ChapterMark>& chapters, std::int64_t samples);

private:
    struct Muxer;
    std::unique_ptr<Muxer> mux_;
    int rate_ = 0;
    int frameSize_ = 1024;
    std::int64_t last_ = INT64_MIN;  // the last packet's time written
};

}  // namespace aac
}  // namespace zv
