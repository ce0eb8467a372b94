// Joining AAC pieces encoded apart: a tone that runs on across the joins must decode as close
// to the tone around every join as the single encoder's file does, with no gap, click, shift
// or repeat, and as many samples.
#include "AacJoin.h"
#include "AudioFileSink.h"
#include "AudioFileWriter.h"
#include "AudioFiles.h"
#include "AudioFormats.h"
#include "JoinedPieces.h"
#include "Programs.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zv;
using namespace zv::test;

namespace {

std::vector<int16_t> interleaved(const std::vector<int16_t>& mono, int channels) {
    std::vector<int16_t> out;
    out.reserve(mono.size() * size_t(channels));
    for (const int16_t v : mono) out.insert(out.end(), size_t(channels), v);
    return out;
}

// Decoded as a player decodes it (the edit list drops the priming), the first channel.
std::vector<int16_t> decode(const QString& path) {
    return decodeOneChannel(path, {"-af", "pan=mono|c0=c0"});
}

// The single-pass writer, fed the tone at the quality's own rate.
void encodeWhole(int index, const std::vector<int16_t>& mono, const QString& path) {
    const QualityInfo q = qualitiesFor(AudioFormat::M4b)[size_t(index)];
    AudioFileWriter writer(path, AudioFormat::M4b, index, q.sampleRate);
    writeAll(writer, mono);
    writer.finish();
}

// The pieces as the recorder hands them over: each encoded alone, with its ends kept.
void encodeJoined(const QualityInfo& q, const std::vector<int16_t>& samples,
                  const std::vector<size_t>& lengths, const QString& path) {
    AudioFileSink sink(path);
    aac::AacJoiner joiner(q, sink);
    const size_t ch = size_t(q.channels);
    size_t at = 0;
    for (size_t k = 0; k < lengths.size(); ++k) {
        const size_t n = lengths[k];
        aac::PieceEncoder e(q);
        e.write(samples.data() + at * ch, n);
        e.finish();
        aac::EncodedPiece piece;
        piece.packets = std::move(e.packets());
        piece.samples = int64_t(n);
        keepEnds(piece, samples, at, n, ch, joiner.edge(), size_t(e.frameSize()));
        joiner.add(piece, k + 1 == lengths.size());
        at += n;
    }
    joiner.finish({});
    sink.complete();
    sink.commit();
}

// Signal to error, in dB, of the decoded samples against the tone over [from, to).
double snr(const std::vector<int16_t>& decoded, const std::vector<int16_t>& tone, size_t from,
           size_t to) {
    double signal = 0, error = 0;
    for (size_t i = from; i < to; ++i) {
        signal += double(tone[i]) * tone[i];
        const double d = double(decoded[i]) - tone[i];
        error += d * d;
    }
    return 10 * std::log10(signal / std::max(error, 1.0));
}

}  // namespace

TEST(AacJoin, JoinedToneDecodesAsCloseToTheToneAsTheSinglePass) {
    QTemporaryDir dir;
    // 32 kbit/s at 22 kHz and 64 kbit/s at 24 kHz mono, 96 kbit/s at 44 kHz stereo.
    for (const int index : {0, 2, 3}) {
        const QualityInfo q = qualitiesFor(AudioFormat::M4b)[size_t(index)];
        SCOPED_TRACE(q.name.toStdString());
        const size_t fs = 1024;
        // Long pieces, a piece shorter than the bridges (merged into one), a piece of one
        // frame; the last piece takes the rest, not a whole number of frames.
        const std::vector<size_t> lengths = {fs * 300, fs * 20, fs * 3,  fs * 1,
                                             fs * 9,   fs * 200, fs * 100 + 77};
        size_t total = 0;
        std::vector<size_t> joins;
        for (const size_t n : lengths) {
            total += n;
            joins.push_back(total);
        }
        joins.pop_back();
        const std::vector<int16_t> mono = glidingTone(total, 1, q.sampleRate);
        const QString whole = dir.filePath(QStringLiteral("whole%1.m4b").arg(index));
        const QString joined = dir.filePath(QStringLiteral("joined%1.m4b").arg(index));
        encodeWhole(index, mono, whole);
        encodeJoined(q, interleaved(mono, q.channels), lengths, joined);

        const std::vector<int16_t> a = decode(whole), b = decode(joined);
        // As many samples as the single pass gives back: the samples put in, the decoder
        // rounding the end up to a whole frame.
        ASSERT_GE(a.size(), total);
        ASSERT_LT(a.size(), total + fs);
        ASSERT_EQ(b.size(), a.size());
        // Around every join, the tone as faithfully as the single pass has it there: a gap,
        // a shift, a cold encoder's priming or the silence an encoder hears past its piece's
        // end would leave an error as loud as the tone itself (0 dB).
        const double overall = snr(a, mono, 0, total);
        EXPECT_GT(overall, 12);
        for (const size_t j : joins) {
            SCOPED_TRACE(j);
            const size_t from = j - 3 * fs, to = std::min(total, j + 3 * fs);
            EXPECT_GT(snr(b, mono, from, to), std::min(snr(a, mono, from, to), overall) - 3);
        }
        EXPECT_GT(snr(b, mono, 0, total), overall - 1);
        const QJsonObject stream = ffprobe(joined).value("streams").toArray().at(0).toObject();
        EXPECT_EQ(stream.value("codec_name").toString(), "aac");
        EXPECT_EQ(stream.value("sample_rate").toString(), QString::number(q.sampleRate));
        EXPECT_EQ(stream.value("channels").toInt(), q.channels);
    }
}
