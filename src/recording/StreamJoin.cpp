/*
 * Encodes pieces of audio with LAME and splices their MP3 frames into one stream in a sink. For
 * each piece Mp3Joiner::add() finds the frame boundaries, decides which frames come from the
 * piece's own encoder and which from a bridge encoded over the join, and hands those ranges to the
 * private write(). That method keeps the running frame count, byte count, checksum and seek
 * points, from which finish() makes the totals for patchInfoFrame(). Pieces are added in order,
 * the last one flagged, and finish() follows; it seeks back to the start to overwrite the Info
 * frame, if the first piece brought one.
 */
#include "StreamJoin.h"

#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "Error.h"
#include "FrameGrid.h"
#include "MessageTranslation.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zv::mp3 {

namespace {

// Frames each encoder runs before its frames are taken, and keeps after them.
constexpr int kMargin = 8;

void putBE32(unsigned char* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Where the Info/Xing tag starts in a frame: after the header and the side information.
std::size_t tagOffset(const unsigned char* frame) {
    // The side information is 32 bytes for MPEG-1 stereo, 17 for MPEG-1 mono or MPEG-2 stereo, and
    // 9 for MPEG-2 mono, so the tag starts at byte 36, 21 or 13.
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = (frame[3] >> 6) == 3;
    const std::size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return 4 + side;
}

// True when the frame carries an Info (or Xing) tag. LAME leaves it out when the tag does not
// fit in a frame of the stream's bit rate (16 kbit/s at 11 kHz).
bool hasInfoTag(const unsigned char* frame, std::size_t size) {
    const std::size_t x = tagOffset(frame);
    // 120 bytes of tag and LAME's 36 after it must fit, which also keeps the fixed offsets in
    // patchInfoFrame() within the frame. At 16 kbit/s and 11025 Hz a frame has 104 bytes, mono
    // needs 13 + 156 = 169.
    return size >= x + 156 &&
           (std::memcmp(frame + x, "Info", 4) == 0 || std::memcmp(frame + x, "Xing", 4) == 0);
}

}  // namespace

std::size_t frameLength(const unsigned char* p, std::size_t available) {
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (p[1] >> 1) & 3;    // 1 layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Bit rate index 0 is the free format, whose length the header does not tell; the other values
    // refused here are reserved or invalid, or belong to another layer.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int mpeg1Rates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                     112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int sampleRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int kbps = version == 3 ? mpeg1Rates[bitrateIndex] : mpeg2Rates[bitrateIndex];
    const int rate = sampleRates[version][rateIndex];
    const int padding = (p[2] >> 1) & 1;
    // A frame holds 1152 samples in MPEG-1 and 576 otherwise, hence 144 or 72 times the bit rate
    // over the sample rate, rounded down. 128 kbit/s at 44100 Hz gives 417 bytes, 418 with the
    // padding bit set.
    return std::size_t((version == 3 ? 144000 : 72000) * kbps / rate + padding);
}

std::vector<std::size_t> frameOffsets(const std::vector<unsigned char>& bytes) {
    std::vector<std::size_t> offsets;
    offsets.reserve(bytes.size() / 100 + 1);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t n = frameLength(bytes.data() + at, bytes.size() - at);
        // Stops at the first bytes that are no whole frame; they are left out of the stream, since
        // the end entry then lies before them.
        if (n == 0 || at + n > bytes.size()) break;
        offsets.push_back(at);
        at += n;
    }
    // Thanks to this entry frame f spans offsets[f] to offsets[f + 1], and the frame count is
    // size() - 1. Empty input gives the single entry 0.
    offsets.push_back(at);
    return offsets;
}

std::uint16_t crc16(const unsigned char* data, std::size_t size, std::uint16_t crc) {
    // Eight bytes a step (table k: a byte followed by k zero bytes): the whole file's audio
    // passes through here on the joining thread, a table lookup per byte was a third of its
    // work.
    static const auto table = [] {
        std::array<std::array<std::uint16_t, 256>, 8> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
            t[0][i] = std::uint16_t(c);
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (unsigned i = 0; i < 256; ++i)
                t[k][i] = std::uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
        return t;
    }();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const unsigned char* d = data + i;
        // The CRC so far touches only the first two bytes of the eight; the others are looked up
        // as they are, each in the table for the number of bytes that follow it.
        crc = std::uint16_t(table[7][(crc ^ d[0]) & 0xFF] ^ table[6][((crc >> 8) ^ d[1]) & 0xFF] ^
                            table[5][d[2]] ^ table[4][d[3]] ^ table[3][d[4]] ^ table[2][d[5]] ^
                            table[1][d[6]] ^ table[0][d[7]]);
    }
    for (; i < size; ++i) crc = std::uint16_t((crc >> 8) ^ table[0][(crc ^ data[i]) & 0xFF]);
    return crc;
}

bool patchInfoFrame(std::vector<unsigned char>& frame, const StreamTotals& t) {
    if (frame.size() < 4) return false;
    if (!hasInfoTag(frame.data(), frame.size())) return false;
    // Info tag: id, flags, frames, bytes, seek table, quality; then LAME's own 36 bytes.
    const std::size_t x = tagOffset(frame.data());
    const std::size_t lame = x + 120;
    putBE32(&frame[x + 4], 15);  // frames, bytes, seek table, quality
    putBE32(&frame[x + 8], std::uint32_t(t.audioFrames));
    putBE32(&frame[x + 12], std::uint32_t(t.bytes));
    std::copy(t.toc.begin(), t.toc.end(), frame.begin() + std::ptrdiff_t(x + 16));
    const int delay = std::clamp(t.delay, 0, 4095);
    const int padding = std::clamp(t.padding, 0, 4095);
    // Delay and padding share three bytes, 12 bits each, hence the clamp to 4095. Delay 576
    // (0x240) and padding 1000 (0x3E8) become 24 03 E8.
    frame[lame + 21] = std::uint8_t(delay >> 4);
    frame[lame + 22] = std::uint8_t(((delay & 15) << 4) | (padding >> 8));
    frame[lame + 23] = std::uint8_t(padding & 0xFF);
    putBE32(&frame[lame + 28], std::uint32_t(t.bytes));
    frame[lame + 32] = std::uint8_t(t.musicCrc >> 8);
    frame[lame + 33] = std::uint8_t(t.musicCrc & 0xFF);
    // Covers everything in the frame before the checksum itself, so it must come after all the
    // other fields are set.
    const std::uint16_t tagCrc = crc16(frame.data(), lame + 34);
    frame[lame + 34] = std::uint8_t(tagCrc >> 8);
    frame[lame + 35] = std::uint8_t(tagCrc & 0xFF);
    return true;
}

PieceEncoder::PieceEncoder(const QualityInfo& quality, bool infoFrame)
    : channels_(quality.channels), infoFrame_(infoFrame) {
    // Every frame self-contained: frames of different encoders can then follow each other.
    int rc = 0;
    lame_ = openLame(quality, infoFrame, false, rc);
    // A null encoder with rc still 0 means that none was made; another rc is the code with which
    // the settings were refused.
    if (!lame_ && rc == 0) throw Error(Messages::tr("Не удалось запустить кодировщик MP3"));
    if (!lame_) throw Error(Messages::tr("Кодировщик MP3 отверг настройки (код %1)").arg(rc));
    frameSize_ = lame_get_framesize(lame_);
}

PieceEncoder::~PieceEncoder() { lame_close(lame_); }

int PieceEncoder::delay() const { return lame_get_encoder_delay(lame_); }

void PieceEncoder::write(const std::int16_t* frames, std::size_t count) {
    lameEncode(lame_, channels_, frames, count, out_,
               [this](int bytes, std::size_t at) { output(bytes, at); });
}

void PieceEncoder::finish() {
    lameFlush(lame_, out_, [this](int bytes, std::size_t at) { output(bytes, at); });
    if (infoFrame_) {
        // The tag is asked for after the flush, when LAME knows its totals, and goes over the
        // placeholder, the first frame of out_.
        unsigned char tag[2880];
        const std::size_t size = lame_get_lametag_frame(lame_, tag, sizeof tag);
        if (size > 0 && size <= out_.size()) std::copy(tag, tag + size, out_.begin());
    }
}

void PieceEncoder::output(int bytes, std::size_t from) {
    if (bytes < 0) throw Error(Messages::tr("Ошибка кодировщика MP3 (код %1)").arg(bytes));
    // The new bytes start at `from`; out_ is made to end right after them, so that the next call's
    // output follows without a gap.
    out_.resize(from + std::size_t(bytes));
}

Mp3Joiner::Mp3Joiner(const QualityInfo& quality, AudioFileSink& sink)
    : quality_(quality), sink_(sink) {
    // Opened only to learn the frame size and delay LAME chooses for this quality; it encodes
    // nothing.
    PieceEncoder probe(quality, false);
    frameSize_ = probe.frameSize();
    delay_ = probe.delay();
}

std::size_t Mp3Joiner::edge() const { return edgeFor(frameSize_); }

// Two margins: a bridge needs one to warm up before its first frame is taken, and one of true
// audio after its last. With 1152-sample frames this is 16 * 1152 = 18432 samples.
std::size_t Mp3Joiner::edgeFor(int frameSize) { return std::size_t(2 * kMargin * frameSize); }

std::vector<std::int16_t> Mp3Joiner::rounded(const EncodedPiece& piece, std::int64_t& length) {
    return onFrameGrid(piece.tail, piece.samples, frameSize_, std::size_t(quality_.channels),
                       shift_, length);
}

// Appends frames [from, to) of an encoder's output, counted within that output. The range is
// clamped to what exists and may be empty or reversed, as it is for very short pieces; then
// nothing changes. The Info frame does not pass through here, so neither written_ nor crc_
// includes it.
void Mp3Joiner::write(const std::vector<unsigned char>& bytes,
                      const std::vector<std::size_t>& offsets, std::int64_t from, std::int64_t to) {
    const std::int64_t available = std::int64_t(offsets.size()) - 1;
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, available);
    if (from >= to) return;
    constexpr std::size_t kMaxStarts = 4096;
    for (std::int64_t f = from; f < to; ++f) {
        // Counted in frames of the whole stream, not of this output, so that the points stay
        // evenly spaced across pieces and bridges.
        if ((written_ + f - from) % frameStride_ != 0) continue;
        frameStarts_.push_back(bytes_ + std::int64_t(offsets[size_t(f)] - offsets[size_t(from)]));
        if (frameStarts_.size() == kMaxStarts) {
            // Every other point kept: the stride doubles.
            for (std::size_t i = 0; i < kMaxStarts / 2; ++i) frameStarts_[i] = frameStarts_[2 * i];
            frameStarts_.resize(kMaxStarts / 2);
            frameStride_ *= 2;
        }
    }
    const unsigned char* p = bytes.data() + offsets[size_t(from)];
    const std::size_t size = offsets[size_t(to)] - offsets[size_t(from)];
    if (sink_.write(p, std::int64_t(size)) != std::int64_t(size)) sink_.throwIfFailed();
    // Carries on from the CRC of the earlier ranges, so the result is that of all audio frames in
    // one run; the order of the calls matters.
    crc_ = crc16(p, size, crc_);
    bytes_ += std::int64_t(size);
    written_ += to - from;
}

// Between pieces, written_ stays kMargin frames short of the end of the audio so far, because
// those last frames heard silence after them; the next bridge supplies them. While the recording
// is still shorter than that margin, nothing is written and the audio waits in tail_.
void Mp3Joiner::add(EncodedPiece& piece, bool last) {
    const std::size_t ch = std::size_t(quality_.channels);
    const std::int64_t fs = frameSize_;
    const std::int64_t edgeFrames = 2 * kMargin;
    const std::vector<std::size_t> offsets = frameOffsets(piece.bytes);
    std::int64_t skip = 0;
    if (first_) {
        // The first piece's encoder wrote the Info frame; it is completed by finish().
        if (offsets.size() < 2)
            throw Error(Messages::tr("Кодировщик MP3 не выдал ни одного кадра"));
        first_ = false;
        if (hasInfoTag(piece.bytes.data(), offsets[1])) {
            info_.assign(piece.bytes.begin(), piece.bytes.begin() + std::ptrdiff_t(offsets[1]));
            // Holds the place with the frame as it is; finish() later writes the same number of
            // bytes over it.
            if (sink_.write(info_.data(), std::int64_t(info_.size())) != std::int64_t(info_.size()))
                sink_.throwIfFailed();
            bytes_ += std::int64_t(info_.size());
            skip = 1;
        }
    }
    std::int64_t length = piece.samples;
    std::vector<std::int16_t> end = last ? piece.tail : rounded(piece, length);
    // Readers do not take a stream of a frame or two for MP3: a recording with next to no
    // sound is made up with silence to a quarter of a second, as the single pass does.
    const std::int64_t minimum = quality_.sampleRate / 4;
    // Only the last piece is made up. At 44100 Hz the minimum is 11025 samples, so a recording of
    // 3000 gets 8025 of silence.
    const std::int64_t padding =
        last && samples_ + length < minimum ? minimum - samples_ - length : 0;
    // A long piece has frames of its own to give between the margins. A shorter one goes whole
    // into the bridge, which works because its kept tail then holds all of it.
    const bool isLong = padding == 0 && length >= edgeFrames * fs;
    const std::int64_t tailFrames = std::int64_t(tail_.size() / ch) / fs;
    const std::int64_t origin = tailOrigin_ + tailFrames;  // frame where this piece begins
    const std::int64_t pieceFrames = length / fs;
    const std::int64_t streamFrames = std::int64_t(offsets.size()) - 1 - skip;

    // Made-up silence rules this way out even for a single piece: its encoder never heard that
    // silence, so the audio is encoded again below.
    if (tail_.empty() && written_ == 0 && padding == 0) {
        // At the very start the encoder's cold start is the true one.
        write(piece.bytes, offsets, skip,
              skip + (last     ? streamFrames
                      : isLong ? pieceFrames - kMargin
                               : 0));
    } else {
        std::vector<std::int16_t> input = tail_;
        if (isLong)
            input.insert(input.end(), piece.head.begin(),
                         piece.head.begin() + std::ptrdiff_t(edge() * ch));
        else
            input.insert(input.end(), end.begin(), end.end());
        input.resize(input.size() + std::size_t(padding) * ch, 0);
        length += padding;
        PieceEncoder bridge(quality_, false);
        bridge.write(input.data(), input.size() / ch);
        bridge.finish();
        bridgeSeconds_ += double(input.size() / ch) / quality_.sampleRate;
        const std::vector<std::size_t> bridgeOffsets = frameOffsets(bridge.bytes());
        const std::int64_t bridgeFrames = std::int64_t(bridgeOffsets.size()) - 1;
        // Long: the bridge runs kMargin frames into the piece, where the piece's own encoder is
        // warm. Last and short: all frames, the flushed ones too. Otherwise it stops kMargin
        // before the end, to be continued by the next bridge.
        const std::int64_t bridgeEnd = isLong ? tailFrames + kMargin
                                       : last ? bridgeFrames
                                              : tailFrames + pieceFrames - kMargin;
        // With a first piece of 100 frames, 92 are written and the tail starts at frame 84. The
        // bridge is used from its frame 92 - 84 = 8 up to 16 + 8 = 24, which makes stream frames
        // 92 to 107; a long next piece, beginning at frame 100, then goes on from its own frame
        // 108 - 100 = 8.
        write(bridge.bytes(), bridgeOffsets, written_ - tailOrigin_, bridgeEnd);
        if (isLong)
            write(piece.bytes, offsets, written_ - origin + skip,
                  skip + (last ? streamFrames : pieceFrames - kMargin));
    }

    samples_ += length;
    if (last) return;
    keepBeforeNextJoin(tail_, std::move(end), isLong, edge() * ch);
    // Reckoned from the new tail_, so it must follow the call above: a piece that ends at frame
    // 100 with 16 frames kept gives 84.
    tailOrigin_ = origin + pieceFrames - std::int64_t(tail_.size() / ch) / fs;
}

void Mp3Joiner::finish() {
    if (first_) throw Error(Messages::tr("Кодировщик MP3 не выдал ни одного кадра"));
    if (info_.empty()) return;  // a stream without an Info frame
    StreamTotals t;
    t.audioFrames = written_;
    t.bytes = bytes_;
    t.musicCrc = crc_;
    t.delay = delay_;
    // What the frames hold beyond the delay and the true samples: 100 frames of 1152 with delay
    // 576 and 113000 samples leave 115200 - 576 - 113000 = 1624.
    t.padding = int(written_ * frameSize_ - delay_ - samples_);
    const std::int64_t audioBytes = bytes_ - std::int64_t(info_.size());
    // The offset of audio frame f, between the two points kept around it.
    auto frameStart = [&](std::int64_t f) {
        const std::size_t j = std::size_t(f / frameStride_);
        const std::int64_t before = frameStarts_[j];
        const std::int64_t after = j + 1 < frameStarts_.size() ? frameStarts_[j + 1] : bytes_;
        const std::int64_t span =
            j + 1 < frameStarts_.size() ? frameStride_ : written_ - std::int64_t(j) * frameStride_;
        // With a stride of 4 and points at 4000 and 5600 for frames 8 and 12, frame 10 comes out
        // at 4800. After the last point the span is shorter and ends at bytes_.
        return before + (after - before) * (f - std::int64_t(j) * frameStride_) / span;
    };
    for (int i = 0; i < 100 && written_ > 0 && audioBytes > 0; ++i) {
        const std::int64_t at =
            frameStart(std::int64_t(i) * written_ / 100) - std::int64_t(info_.size());
        // Entry i is the place of i percent of the frames, in 256ths of the audio bytes. The kept
        // offsets count from the start of the file, so the Info frame's size is taken off first.
        t.toc[size_t(i)] = std::uint8_t(std::min<std::int64_t>(255, 256 * at / audioBytes));
    }
    patchInfoFrame(info_, t);
    const std::int64_t end = sink_.tell();
    sink_.seek(0, SEEK_SET);
    sink_.write(info_.data(), std::int64_t(info_.size()));
    // Leaves the sink at the end of the stream again, not just after the Info frame.
    sink_.seek(end, SEEK_SET);
    sink_.throwIfFailed();
}

}  // namespace zv::mp3
