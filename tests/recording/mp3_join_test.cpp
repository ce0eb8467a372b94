// Joining MP3 pieces encoded apart: a tone that runs on across the joins must decode as the
// single encoder's stream does, with no gap, click or shift anywhere; the Info frame must
// describe the whole stream exactly as LAME's own does.
#include "AudioFileSink.h"
#include "AudioFileWriter.h"
#include "AudioFiles.h"
#include "AudioFormats.h"
#include "JoinedPieces.h"
#include "Programs.h"
#include "StreamJoin.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace zv;
using namespace zv::test;

namespace {

// Decoded samples (both channels are the same), with the encoder delay and padding removed.
std::vector<int16_t> decode(const QString& path) { return decodeOneChannel(path, {"-ac", "1"}); }

QString encodeWhole(const QualityInfo& q, const std::vector<int16_t>& samples,
                    const QString& path) {
    AudioFileSink sink(path);
    mp3::PieceEncoder e(q, true);
    e.write(samples.data(), samples.size() / size_t(q.channels));
    e.finish();
    sink.write(e.bytes().data(), int64_t(e.bytes().size()));
    sink.complete();
    sink.commit();
    return path;
}

// The pieces as the recorder hands them over: each encoded alone, with its ends kept.
QString encodeJoined(const QualityInfo& q, const std::vector<int16_t>& samples,
                     const std::vector<size_t>& lengths, const QString& path) {
    AudioFileSink sink(path);
    mp3::Mp3Joiner joiner(q, sink);
    const size_t ch = size_t(q.channels);
    size_t at = 0;
    for (size_t k = 0; k < lengths.size(); ++k) {
        const size_t n = lengths[k];
        mp3::PieceEncoder e(q, k == 0);
        e.write(samples.data() + at * ch, n);
        e.finish();
        mp3::EncodedPiece piece;
        piece.bytes = std::move(e.bytes());
        piece.samples = int64_t(n);
        keepEnds(piece, samples, at, n, ch, joiner.edge(), size_t(e.frameSize()));
        joiner.add(piece, k + 1 == lengths.size());
        at += n;
    }
    joiner.finish();
    sink.complete();
    sink.commit();
    return path;
}

}  // namespace

TEST(Mp3Join, JoinedToneDecodesAsTheSinglePassOne) {
    QTemporaryDir dir;
    // 22 kHz mono (576-sample frames), 44 kHz stereo (1152) and 11 kHz (MPEG 2.5).
    for (const int index : {4, 5, 0}) {
        const QualityInfo q = qualitiesFor(AudioFormat::Mp3)[size_t(index)];
        SCOPED_TRACE(q.name.toStdString());
        mp3::PieceEncoder probe(q, false);
        const size_t fs = size_t(probe.frameSize());
        // Long pieces, a piece shorter than the bridges (merged into one), a piece of one
        // frame; the last piece takes the rest, not a whole number of frames.
        const std::vector<size_t> lengths = {fs * 300, fs * 20,  fs * 3,
                                             fs * 1,   fs * 200, fs * 100 + 77};
        size_t total = 0;
        for (const size_t n : lengths) total += n;
        const std::vector<int16_t> samples = glidingTone(total, q.channels, q.sampleRate);
        const QString whole =
            encodeWhole(q, samples, dir.filePath(QStringLiteral("whole%1.mp3").arg(index)));
        const QString joined = encodeJoined(
            q, samples, lengths, dir.filePath(QStringLiteral("joined%1.mp3").arg(index)));

        const std::vector<int16_t> a = decode(whole), b = decode(joined);
        const size_t frames = samples.size() / size_t(q.channels);
        // As many frames as the single pass; with an Info frame (LAME writes none at 16
        // kbit/s) gapless readers give back exactly what was put in.
        ASSERT_EQ(b.size(), a.size());
        if (q.bitrateKbps > 16) {
            EXPECT_EQ(b.size(), frames);
        }
        ASSERT_GE(b.size(), frames);
        // The joined stream decodes as the single pass does, sample for sample but for the
        // last bit or so; a gap, a shift, a cold encoder or a click at a join would differ by
        // hundreds or thousands (the tone's peak is 9000).
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(largest, 16);
        EXPECT_EQ(soxi(joined, "-r"), QString::number(q.sampleRate));
        EXPECT_EQ(soxi(joined, "-c"), QString::number(q.channels));
    }
}

TEST(Mp3Join, InfoFrameIsTheOneLameWritesForTheWholeStream) {
    // A file of the single-pass writer; its Info frame rebuilt from the stream alone must
    // come out as LAME wrote it (the seek table may round differently).
    QTemporaryDir dir;
    const QString path = dir.filePath("one.mp3");
    const QualityInfo q = qualitiesFor(AudioFormat::Mp3)[4];
    {
        AudioFileWriter writer(path, AudioFormat::Mp3, 4, 22050);
        writeAll(writer, glidingTone(22050 * 7 + 123, 1, 22050));
        writer.finish();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    const std::vector<unsigned char> bytes(data.begin(), data.end());
    const std::vector<size_t> offsets = mp3::frameOffsets(bytes);
    ASSERT_GT(offsets.size(), 100u);
    ASSERT_EQ(offsets.back(), bytes.size());
    const std::vector<unsigned char> lame(bytes.begin(), bytes.begin() + ptrdiff_t(offsets[1]));

    mp3::StreamTotals t;
    t.audioFrames = int64_t(offsets.size()) - 2;
    t.bytes = int64_t(bytes.size());
    t.musicCrc = mp3::crc16(bytes.data() + offsets[1], bytes.size() - offsets[1]);
    mp3::PieceEncoder probe(q, false);
    t.delay = probe.delay();
    t.padding = int(t.audioFrames * probe.frameSize() - t.delay - (22050 * 7 + 123));
    for (int i = 0; i < 100; ++i) {
        t.toc[size_t(i)] =
            uint8_t(256 * (offsets[size_t(1 + i * t.audioFrames / 100)] - offsets[1]) /
                    (bytes.size() - offsets[1]));
        EXPECT_NEAR(t.toc[size_t(i)], lame[4 + 9 + 16 + size_t(i)], 2) << "seek table entry " << i;
    }
    // With LAME's own seek table every byte must match, the tag's checksum included. The
    // fields the patch sets start out blank, so none can match by being left alone.
    std::copy(lame.begin() + 4 + 9 + 16, lame.begin() + 4 + 9 + 116, t.toc.begin());
    std::vector<unsigned char> ours = lame;
    const size_t x = 4 + 9;  // MPEG-2 mono: header and side information
    const auto blank = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) ours.at(i) = 0;
    };
    blank(x + 8, x + 116);
    blank(x + 120 + 21, x + 120 + 24);
    blank(x + 120 + 28, ours.size());
    ASSERT_TRUE(mp3::patchInfoFrame(ours, t));
    EXPECT_EQ(ours, lame);
}

// The music checksum is taken eight bytes a step and carried across the pieces: every
// length's tail, and any cut into pieces, gives what a bit at a time gives.
TEST(Mp3Join, MusicChecksumMatchesTheBitwiseOneForEveryLengthAndCut) {
    const auto bitwise = [](const std::vector<unsigned char>& d, size_t from, size_t to) {
        unsigned crc = 0;
        for (size_t i = from; i < to; ++i) {
            crc ^= d[i];
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        return uint16_t(crc);
    };
    std::vector<unsigned char> data(300);
    uint32_t x = 12345;
    for (unsigned char& b : data) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    for (size_t n = 0; n <= 40; ++n)
        EXPECT_EQ(mp3::crc16(data.data(), n), bitwise(data, 0, n)) << "length " << n;
    for (size_t cut : {1u, 7u, 8u, 9u, 150u, 299u}) {
        const uint16_t first = mp3::crc16(data.data(), cut);
        EXPECT_EQ(mp3::crc16(data.data() + cut, data.size() - cut, first),
                  bitwise(data, 0, data.size()))
            << "cut at " << cut;
    }
}

TEST(Mp3Join, SeekTableOfALongJoinedStreamIsLames) {
    // Long enough that the joiner keeps only every few frames' offsets: its seek table must
    // still be the one LAME computes for the single pass.
    QTemporaryDir dir;
    const QualityInfo q = qualitiesFor(AudioFormat::Mp3)[4];  // 22 kHz mono, MPEG-2
    mp3::PieceEncoder probe(q, false);
    const size_t fs = size_t(probe.frameSize());
    const std::vector<size_t> lengths = {fs * 5000, fs * 7000, fs * 4000 + 300, fs * 3001};
    size_t total = 0;
    for (const size_t n : lengths) total += n;
    const std::vector<int16_t> samples = glidingTone(total, q.channels, q.sampleRate);
    const auto tableOf = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(4 + 9 + 116);
        EXPECT_EQ(head.mid(4 + 9, 4), QByteArray("Info"));
        return head.mid(4 + 9 + 16, 100);
    };
    const QByteArray whole =
        tableOf(encodeWhole(q, samples, dir.filePath(QStringLiteral("whole.mp3"))));
    const QByteArray joined =
        tableOf(encodeJoined(q, samples, lengths, dir.filePath(QStringLiteral("joined.mp3"))));
    ASSERT_EQ(joined.size(), 100);
    ASSERT_EQ(whole.size(), 100);
    int rising = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(uint8_t(joined[i]), uint8_t(whole[i]), 1) << "seek table entry " << i;
        if (i > 0 && uint8_t(joined[i]) > uint8_t(joined[i - 1])) ++rising;
    }
    EXPECT_GT(rising, 90);
}
