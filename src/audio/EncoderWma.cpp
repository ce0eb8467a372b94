/*
 * Encodes interleaved 16-bit samples as WMA 2 in an ASF container, using FFmpeg. Samples go from
 * write() through feedPlanarFrames into the one reused frame_, sendFrame() passes that to the
 * codec, and drain() hands finished packets to the muxer, whose bytes reach the AudioFileSink
 * through the two callbacks below. FFmpeg's negative return codes go through check(), which turns
 * them into the sink's error. finish() has to follow the last write(): destruction only frees
 * memory and completes nothing.
 */
#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"
#include "PlanarFrames.h"

#include "Ffmpeg.h"

#include <cstdio>

namespace zv {
namespace {

// A short write becomes EIO for FFmpeg; the cause stays with the sink, which check() asks first.
int sinkWrite(void* opaque, uint8_t* data, int size) {
    auto* sink = static_cast<AudioFileSink*>(opaque);
    const int64_t done = sink->write(data, size);
    return done == size ? size : AVERROR(EIO);
}

// AVSEEK_SIZE asks for the length and must not move the position. AVSEEK_FORCE is a flag bit added
// to whence, so it is masked off before the sink sees the value.
int64_t sinkSeek(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<AudioFileSink*>(opaque);
    if (whence == AVSEEK_SIZE) return sink->length();
    return sink->seek(offset, whence & ~AVSEEK_FORCE);
}

QString avText(int rc) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    ff::av_strerror(rc, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

class WmaEncoder final : public AudioEncoder {
public:
    WmaEncoder(const QualityInfo& quality, AudioFileSink& sink)
        : sink_(sink), channels_(quality.channels) {
        // The destructor does not run for an object whose constructor threw, so what open() got so
        // far is freed here.
        try {
            open(quality);
        } catch (...) {
            release();
            throw;
        }
    }

    ~WmaEncoder() override { release(); }

    void write(const int16_t* frames, size_t count) override {
        feedPlanarFrames(
            frame_, codec_->frame_size, filled_, channels_, frames, count,
            [this](int rc) { check(rc); }, [this] { sendFrame(); });
    }

    void finish() override {
        if (filled_ > 0) sendFrame();  // a short last frame: the codec layer pads it with silence
        // A null frame tells the codec that the input has ended. It then gives up the packets it
        // still holds, which must be written before the trailer.
        check(ff::avcodec_send_frame(codec_, nullptr));
        drain();
        check(ff::av_write_trailer(format_));
        ff::avio_flush(io_);
        sink_.throwIfFailed();
        // avio_flush returns nothing, so a failed last write shows only in the sink or in this
        // field.
        if (io_->error < 0) check(io_->error);
    }

private:
    void open(const QualityInfo& quality) {
        check(ff::avformat_alloc_output_context2(&format_, nullptr, "asf", nullptr));
        constexpr int kBuffer = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(ff::av_malloc(kBuffer));
        io_ = ff::avio_alloc_context(buffer, kBuffer, 1, &sink_, nullptr, sinkWrite, sinkSeek);
        if (!io_) {
            // Once the context exists it owns the buffer; until then release() cannot reach it.
            ff::av_free(buffer);
            check(AVERROR(ENOMEM));
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec* codec = ff::avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (!codec) sink_.fail(Messages::tr("нет кодировщика WMA"));
        codec_ = ff::avcodec_alloc_context3(codec);
        if (!codec_) check(AVERROR(ENOMEM));
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = quality.sampleRate;
        ff::av_channel_layout_default(&codec_->ch_layout, channels_);
        codec_->bit_rate = int64_t(quality.bitrateKbps) * 1000;
        // One tick is one sample, so a running sample count is already a time in this unit.
        codec_->time_base = AVRational{1, quality.sampleRate};
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(ff::avcodec_open2(codec_, codec, nullptr));

        stream_ = ff::avformat_new_stream(format_, nullptr);
        if (!stream_) check(AVERROR(ENOMEM));
        // Copied only after avcodec_open2, which fills in the codec's extra data.
        check(ff::avcodec_parameters_from_context(stream_->codecpar, codec_));
        stream_->time_base = codec_->time_base;
        check(ff::avformat_write_header(format_, nullptr));

        check(allocatePlanarFrame(codec_, frame_, packet_));
    }

    void release() {
        ff::av_packet_free(&packet_);
        ff::av_frame_free(&frame_);
        ff::avcodec_free_context(&codec_);
        if (format_) ff::avformat_free_context(format_);
        if (io_) {
            // FFmpeg may have replaced the buffer given in open(), so the current one is freed.
            ff::av_freep(&io_->buffer);
            ff::avio_context_free(&io_);
        }
    }

    void sendFrame() {
        check(sendPlanarFrame(codec_, frame_, filled_, samples_));
        // Advanced after sending, so samples_ is the position of the frame's first sample: 0, then
        // 2048 after a frame of 2048.
        samples_ += filled_;
        filled_ = 0;
        drain();
    }

    void drain() { check(writeReadyPackets(codec_, packet_, format_, stream_)); }

    // Does not return for a negative code, and callers rely on that.
    void check(int rc) {
        if (rc >= 0) return;
        sink_.throwIfFailed();  // a system error says more than the library's code
        sink_.fail(Messages::tr("ошибка кодировщика WMA (%1)").arg(avText(rc)));
    }

    AudioFileSink& sink_;
    int channels_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    // Belongs to format_ and is freed with it.
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int filled_ = 0;
    int64_t samples_ = 0;
};

}  // namespace

std::unique_ptr<AudioEncoder> makeWmaEncoder(const QualityInfo& quality, AudioFileSink& sink) {
    return std::make_unique<WmaEncoder>(quality, sink);
}

}  // namespace zv
