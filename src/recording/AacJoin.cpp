#include "AacJoin.h"

#include "Error.h"
#include "FrameGrid.h"
#include "MessageTranslation.h"

#include <algorithm>
#include <cstdlib>

namespace zv::aac {

namespace {

// Frames each encoder runs on the same audio before its packets are taken, and keeps after
// them: the encoder looks a frame ahead for attacks, and its window choice and loudness
// model settle within a few frames.
constexpr int kMargin = 4;

// Writes packets [from, to) of an encoder that began at frame `origin` of the stream; the
// count of packets written grows by those written.
void put(PacketWriter& writer, const Packets& packets, std::int64_t from, std::int64_t to,
         std::int64_t origin, std::int64_t& written) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, std::int64_t(packets.count()));
    if (from >= to) return;
    writer.write(packets, std::size_t(from), std::size_t(to), origin * writer.frameSize());
    written += to - from;
}

}  // namespace

AacJoiner::AacJoiner(const QualityInfo& quality, AudioFileSink& sink)
    : quality_(quality), writer_(quality, sink), frameSize_(writer_.frameSize()) {}

std::size_t AacJoiner::edgeFor(int frameSize) { return std::size_t(2 * kMargin * frameSize); }

std::vector<std::int16_t> AacJoiner::rounded(const EncodedPiece& piece, std::int64_t& length) {
    return onFrameGrid(piece.tail, piece.samples, frameSize_, std::size_t(quality_.channels),
                       shift_, length);
}

void AacJoiner::add(EncodedPiece& piece, bool last) {
    const std::size_t ch = std::size_t(quality_.channels);
    const std::int64_t fs = frameSize_;
    const std::int64_t edgeFrames = 2 * kMargin;
    const Packets& own = piece.packets;
    const auto ownPackets = std::int64_t(own.count());
    std::int64_t length = piece.samples;
    std::vector<std::int16_t> end = last ? piece.tail : rounded(piece, length);
    // A file without a packet of sound has no audio track for readers: a recording without
    // a sample becomes a frame of silence, as the single pass makes it.
    const std::int64_t padding = last && samples_ + length == 0 ? fs : 0;
    const bool isLong = padding == 0 && length >= edgeFrames * fs;
    const std::int64_t tailFrames = std::int64_t(tail_.size() / ch) / fs;
    const std::int64_t origin = tailOrigin_ + tailFrames;  // frame where this piece begins
    const std::int64_t pieceFrames = length / fs;

    if (tail_.empty() && written_ == 0 && padding == 0) {
        // At the very start the encoder's cold start is the true one, priming and all.
        put(writer_, own, 0,
            last     ? ownPackets
            : isLong ? pieceFrames - kMargin
                     : 0,
            0, written_);
    } else {
        std::vector<std::int16_t> input = tail_;
        if (isLong)
            input.insert(input.end(), piece.head.begin(),
                         piece.head.begin() + std::ptrdiff_t(std::min(piece.head.size(), edge() * ch)));
        else
            input.insert(input.end(), end.begin(), end.end());
        input.resize(input.size() + std::size_t(padding) * ch, 0);
        length += padding;
        PieceEncoder bridge(quality_);
        bridge.write(input.data(), input.size() / ch);
        bridge.finish();
        bridgeSeconds_ += double(input.size() / ch) / quality_.sampleRate;
        const Packets& bridged = bridge.packets();
        const std::int64_t bridgeEnd = isLong ? tailFrames + kMargin
                                       : last ? std::int64_t(bridged.count())
                                              : tailFrames + pieceFrames - kMargin;
        put(writer_, bridged, written_ - tailOrigin_, bridgeEnd, tailOrigin_, written_);
        if (isLong)
            put(writer_, own, written_ - origin, last ? ownPackets : pieceFrames - kMargin, origin,
                written_);
    }

    samples_ += length;
    if (last) return;
    keepBeforeNextJoin(tail_, std::move(end), isLong, edge() * ch);
    tailOrigin_ = origin + pieceFrames - std::int64_t(tail_.size() / ch) / fs;
}

void AacJoiner::finish(const std::vector<ChapterMark>& chapters) {
    if (written_ == 0) throw Error(Messages::tr("Кодировщик AAC не выдал ни одного пакета"));
    writer_.finish(chapters, samples_);
}

}  // namespace zv::aac
