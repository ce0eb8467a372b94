#pragma once
// For the tests of joining pieces encoded apart (MP3, AAC): the test signal, its decoding,
// and a piece's ends kept as the recorder keeps them.
#include "Programs.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zv::test {

// A tone gliding in pitch and loudness, alike in every channel, so that a shift or a
// repeat cannot hide.
inline std::vector<int16_t> glidingTone(size_t frames, int channels, int rate) {
    std::vector<int16_t> s(frames * size_t(channels));
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        phase += 2 * M_PI * (300 + 200 * std::sin(t * 1.3)) / rate;
        const auto v = int16_t(9000 * (0.6 + 0.4 * std::sin(t * 2.1)) * std::sin(phase));
        for (int c = 0; c < channels; ++c) s[i * size_t(channels) + size_t(c)] = v;
    }
    return s;
}

// The file decoded by ffmpeg to one channel of 16-bit samples; `toOneChannel` are the
// ffmpeg arguments that make it one.
inline std::vector<int16_t> decodeOneChannel(const QString& path, const QStringList& toOneChannel) {
    const ProcessResult r =
        runProgram(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-i", path} + toOneChannel +
                                                 QStringList{"-f", "s16le", "-"});
    std::vector<int16_t> s(size_t(r.out.size()) / 2);
    std::memcpy(s.data(), r.out.constData(), s.size() * 2);
    return s;
}

// The piece of `n` frames from frame `at` of the interleaved samples keeps its first `edge`
// frames and its last `edge + frameSize`, as the recorder keeps them for the join.
template <class EncodedPiece>
void keepEnds(EncodedPiece& piece, const std::vector<int16_t>& samples, size_t at, size_t n,
              size_t channels, size_t edge, size_t frameSize) {
    const size_t head = std::min(n, edge), tail = std::min(n, edge + frameSize);
    piece.head.assign(samples.begin() + ptrdiff_t(at * channels),
                      samples.begin() + ptrdiff_t((at + head) * channels));
    piece.tail.assign(samples.begin() + ptrdiff_t((at + n - tail) * channels),
                      samples.begin() + ptrdiff_t((at + n) * channels));
}

}  // namespace zv::test
