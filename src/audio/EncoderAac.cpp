/*
 * Encodes 16-bit samples to AAC and packs them into an M4B container that goes to an
 * AudioFileSink. The constructor opens the codec and writes the header; write fills one frame at a
 * time, sendFrame hands it to the codec, and drain moves finished packets into the container.
 * finish comes last and closes the file with the chapters, so setChapters must be called before
 * it.
 */
#include "AacPieces.h"
#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"
#include "PlanarFrames.h"
#include "Mp4Output.h"

#include "Ffmpeg.h"

#include <algorithm>
#include <memory>

namespace zv {
namespace {

// libavcodec's own AAC-LC encoder into an M4B file.
class AacEncoder final : public AudioEncoder {
public:
    AacEncoder(const QualityInfo& quality, AudioFileSink& sink)
        : sink_(sink), channels_(quality.channels), rate_(quality.sampleRate) {
        try {
            open(quality);
        } catch (...) {
            // A constructor that throws gets no destructor call, so what open had already
            // allocated is freed here.
            release();
            throw;
        }
    }

    ~AacEncoder() override { release(); }

    void setChapters(const std::vector<ChapterMark>& chapters) override { chapters_ = chapters; }

    // count is per channel: in stereo, frames holds twice as many values.
    void write(const int16_t* frames, size_t count) override {
        feedPlanarFrames(
            frame_, codec_->frame_size, filled_, channels_, frames, count,
            [this](int rc) { check(rc); }, [this] { sendFrame(); });
    }

    void finish() override {
        // A file without a packet has no audio track for readers: an empty text gives a
        // moment of silence instead.
        if (samples_ == 0 && filled_ == 0) {
            const std::vector<int16_t> silence(size_t(codec_->frame_size) * size_t(channels_), 0);
            write(silence.data(), size_t(codec_->frame_size));
        }
        if (filled_ > 0) sendFrame();
        // A null frame tells the codec that the input has ended; drain then collects the packets
        // it still held back, before the container is closed.
        check(ff::avcodec_send_frame(codec_, nullptr));
        drain();
        out_->finish(chapters_, double(samples_) / rate_);
    }

private:
    void open(const QualityInfo& quality) {
        out_ = std::make_unique<mp4::Output>(sink_);
        // The settings every M4B of the program is encoded with, the pieces of a parallel
        // recording included.
        int rc = 0;
        codec_ = aac::openCodec(quality, rc);
        if (!codec_) {
            if (rc == AVERROR_ENCODER_NOT_FOUND) sink_.fail(Messages::tr("нет кодировщика AAC"));
            check(rc);
        }

        // The stream needs its codec parameters and time base before the header is written, and
        // the parameters are complete only once the codec is open.
        stream_ = out_->addStream();
        check(ff::avcodec_parameters_from_context(stream_->codecpar, codec_));
        stream_->time_base = codec_->time_base;
        out_->writeHeader();

        check(allocatePlanarFrame(codec_, frame_, packet_));
    }

    // Works after a partly finished open too, since the libav functions accept null pointers and
    // reset them. The container goes last; stream_ points into it.
    void release() {
        ff::av_packet_free(&packet_);
        ff::av_frame_free(&frame_);
        ff::avcodec_free_context(&codec_);
        out_.reset();
    }

    void sendFrame() {
        // samples_ still excludes this frame here, so it gives the frame's start: 0, then 1024
        // with frames of 1024.
        check(sendPlanarFrame(codec_, frame_, filled_, samples_));
        samples_ += filled_;
        filled_ = 0;
        drain();
    }

    void drain() { check(writeReadyPackets(codec_, packet_, out_->context(), stream_)); }

    void check(int rc) {
        if (rc >= 0) return;
        // A codec or container error may only echo a failed file write, so the sink's own error
        // takes precedence.
        sink_.throwIfFailed();
        sink_.fail(Messages::tr("ошибка кодировщика AAC (%1)").arg(mp4::avText(rc)));
    }

    AudioFileSink& sink_;
    int channels_;
    int rate_;
    std::unique_ptr<mp4::Output> out_;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Samples per channel waiting in frame_; samples_ counts those already sent.
    int filled_ = 0;
    int64_t samples_ = 0;
    std::vector<ChapterMark> chapters_;
};

}  // namespace

std::unique_ptr<AudioEncoder> makeAacEncoder(const QualityInfo& quality, AudioFileSink& sink) {
    return std::make_unique<AacEncoder>(quality, sink);
}

}  // namespace zv
