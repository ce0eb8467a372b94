#pragma once
// The FFmpeg encoders (WMA, AAC) take planar float frames of a fixed size; the program's
// audio comes as interleaved 16-bit samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace zv {

// Copies interleaved frames into `frame`'s planes from frame `filled` on, as many as fit
// of `count`; returns how many were copied.
inline int fillPlanarFloat(AVFrame* frame, int frameSize, int filled, int channels,
                           const std::int16_t* frames, std::size_t count) {
    const int n = int(std::min<std::size_t>(count, std::size_t(frameSize - filled)));
    for (int c = 0; c < channels; ++c) {
        float* plane = reinterpret_cast<float*>(frame->extended_data[c]) + filled;
        for (int i = 0; i < n; ++i)
            plane[i] = float(frames[std::size_t(i) * std::size_t(channels) + std::size_t(c)]) *
                       (1.0f / 32768.0f);
    }
    return n;
}

}  // namespace zv
