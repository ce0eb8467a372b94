#pragma once
// The FFmpeg encoders (WMA, AAC) take planar float frames of a fixed size; the program's
// audio comes as interleaved 16-bit samples. Their packets go to one stream of a container.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Ffmpeg.h"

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

// A frame of the open encoder's size, format and channels to fill, and a packet to receive
// into. Returns FFmpeg's code (negative: an error); what was made is the caller's to free.
inline int allocatePlanarFrame(AVCodecContext* codec, AVFrame*& frame, AVPacket*& packet) {
    frame = ff::av_frame_alloc();
    packet = ff::av_packet_alloc();
    if (!frame || !packet) return AVERROR(ENOMEM);
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    frame->nb_samples = codec->frame_size;
    if (const int rc = ff::av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout); rc < 0)
        return rc;
    return ff::av_frame_get_buffer(frame, 0);
}

// Fills `frame` with the interleaved frames, `filled` of its frames already there, and hands
// it on with send() each time it is full; check() is given FFmpeg's codes and throws on an
// error.
template <class Check, class Send>
void feedPlanarFrames(AVFrame* frame, int frameSize, int& filled, int channels,
                      const std::int16_t* frames, std::size_t count, Check&& check, Send&& send) {
    while (count > 0) {
        if (filled == 0) check(ff::av_frame_make_writable(frame));
        const int n = fillPlanarFloat(frame, frameSize, filled, channels, frames, count);
        filled += n;
        frames += std::size_t(n) * std::size_t(channels);
        count -= std::size_t(n);
        if (filled == frameSize) send();
    }
}

// Hands the first `filled` frames of `frame` to the encoder as those from `pts` on; the frame
// is then ready to fill again. Returns FFmpeg's code (negative: an error).
inline int sendPlanarFrame(AVCodecContext* codec, AVFrame* frame, int filled, std::int64_t pts) {
    frame->nb_samples = filled;
    frame->pts = pts;
    const int rc = ff::avcodec_send_frame(codec, frame);
    frame->nb_samples = codec->frame_size;
    return rc;
}

// Writes every packet the encoder has ready into `stream` of `format`. Returns FFmpeg's
// first error, or 0.
inline int writeReadyPackets(AVCodecContext* codec, AVPacket* packet, AVFormatContext* format,
                             AVStream* stream) {
    for (;;) {
        const int rc = ff::avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
        if (rc < 0) return rc;
        ff::av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes the packet's data, and leaves it blank.
        if (const int written = ff::av_interleaved_write_frame(format, packet); written < 0)
            return written;
    }
}

}  // namespace zv
