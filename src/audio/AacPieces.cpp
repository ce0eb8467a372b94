/*
 * Encodes 16-bit sound to AAC with libavcodec and muxes the packets into an MP4 container. One
 * function opens the codec for both halves, so the stream description in the container fits what
 * the encoders put out. On the encoding side samples collect in one reused frame, and after each
 * frame sent the ready packets are drained into a flat byte store with end offsets, times and
 * durations. The muxing side copies chosen ranges of that store, shifts their times to their place
 * in the whole stream and insists that the times rise. Finishing comes last on either side.
 */
#include "AacPieces.h"

#include "AudioFileSink.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "Mp4Output.h"
#include "PlanarFrames.h"

#include "Ffmpeg.h"

namespace zv::aac {
namespace {

// The rate asked of the encoder for a quality. Its rate control overshoots at the low rates
// on speech (measured on the engine's Russian speech): it is asked for less, so that the
// file's average matches the quality's name.
int64_t targetBitrate(const QualityInfo& q) {
    // Whole-number arithmetic in kbit/s: 32 becomes 24, 64 becomes 56, and 96 stays 96.
    const int kbps = q.bitrateKbps <= 32 ? q.bitrateKbps * 3 / 4
                     : q.bitrateKbps <= 64 ? q.bitrateKbps * 7 / 8
                                           : q.bitrateKbps;
    return int64_t(kbps) * 1000;
}

[[noreturn]] void codecError(int rc) {
    throw Error(Messages::tr("Ошибка кодировщика AAC (%1)").arg(mp4::avText(rc)));
}

}  // namespace

// The caller owns the returned context and must free it; on failure rc holds the libav error and
// nothing is left allocated.
AVCodecContext* openCodec(const QualityInfo& quality, int& rc) {
    rc = 0;
    const AVCodec* codec = ff::avcodec_find_encoder_by_name("aac");
    if (!codec) {
        rc = AVERROR_ENCODER_NOT_FOUND;
        return nullptr;
    }
    AVCodecContext* c = ff::avcodec_alloc_context3(codec);
    if (!c) {
        rc = AVERROR(ENOMEM);
        return nullptr;
    }
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = quality.sampleRate;
    ff::av_channel_layout_default(&c->ch_layout, quality.channels);
    c->bit_rate = targetBitrate(quality);
    // Times are counted in samples, which is what the frames' pts and the packets' rescaling rely
    // on.
    c->time_base = AVRational{1, quality.sampleRate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MP4 keeps the codec setup in its index
    // The default search is five times slower; for speech the fast one sounds the same at
    // these rates.
    AVDictionary* options = nullptr;
    ff::av_dict_set(&options, "aac_coder", "fast", 0);
    rc = ff::avcodec_open2(c, codec, &options);
    // Opening leaves the options it did not use in the dictionary, so it is freed on success and
    // on failure alike.
    ff::av_dict_free(&options);
    if (rc < 0) {
        ff::avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

struct PieceEncoder::Codec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The libav free functions accept pointers to null, so this also cleans up when the encoder's
    // constructor throws half way.
    ~Codec() {
        ff::av_packet_free(&packet);
        ff::av_frame_free(&frame);
        ff::avcodec_free_context(&context);
    }
};

PieceEncoder::PieceEncoder(const QualityInfo& quality)
    : codec_(std::make_unique<Codec>()), channels_(quality.channels) {
    int rc = 0;
    codec_->context = openCodec(quality, rc);
    if (!codec_->context) codecError(rc);
    codec_->frame = ff::av_frame_alloc();
    codec_->packet = ff::av_packet_alloc();
    if (!codec_->frame || !codec_->packet) codecError(AVERROR(ENOMEM));
    AVFrame* f = codec_->frame;
    f->format = codec_->context->sample_fmt;
    f->sample_rate = codec_->context->sample_rate;
    // Format, sample count and channel layout must be set before the buffer is requested, since
    // its size is computed from them.
    f->nb_samples = codec_->context->frame_size;
    if ((rc = ff::av_channel_layout_copy(&f->ch_layout, &codec_->context->ch_layout)) < 0 ||
        (rc = ff::av_frame_get_buffer(f, 0)) < 0)
        codecError(rc);
}

PieceEncoder::~PieceEncoder() = default;

int PieceEncoder::frameSize() const { return codec_->context->frame_size; }

// Input of any length is cut into whole codec frames, and the rest waits in filled_ for the next
// call. With a frame size of 1024, 1500 frames given to an empty encoder send one frame and leave
// 476 waiting.
void PieceEncoder::write(const std::int16_t* frames, std::size_t count) {
    const int size = frameSize();
    while (count > 0) {
        // The encoder may still hold a reference to the buffer sent last, so a new frame must not
        // overwrite it; while a frame is part full it has not been sent, and no check is needed.
        if (filled_ == 0) {
            const int rc = ff::av_frame_make_writable(codec_->frame);
            if (rc < 0) codecError(rc);
        }
        const int n = fillPlanarFloat(codec_->frame, size, filled_, channels_, frames, count);
        filled_ += n;
        frames += std::size_t(n) * std::size_t(channels_);
        count -= std::size_t(n);
        if (filled_ == size) send(false);
    }
}

// Sends the part-filled frame, if there is one, as a short last frame, then signals the end so
// that the encoder gives up the packets it holds back. The encoder takes no more input afterwards.
void PieceEncoder::finish() {
    if (filled_ > 0) send(false);
    send(true);
}

void PieceEncoder::send(bool flush) {
    AVCodecContext* c = codec_->context;
    AVFrame* f = codec_->frame;
    int rc = 0;
    if (flush) {
        rc = ff::avcodec_send_frame(c, nullptr);
    } else {
        f->nb_samples = filled_;
        // The frame's time is the number of samples sent before it: 0, 1024, 2048 and so on for
        // frames of 1024.
        f->pts = samples_;
        samples_ += filled_;
        filled_ = 0;
        rc = ff::avcodec_send_frame(c, f);
        // The frame is reused, so its full size is put back after a short one.
        f->nb_samples = c->frame_size;
    }
    if (rc < 0) codecError(rc);
    AVPacket* p = codec_->packet;
    // One frame may yield no packet or several, so this reads until the encoder asks for more
    // input (EAGAIN) or, after a flush, has nothing left (EOF).
    for (;;) {
        rc = ff::avcodec_receive_packet(c, p);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) codecError(rc);
        out_.bytes.insert(out_.bytes.end(), p->data, p->data + p->size);
        // Ends are running totals: packets of 200 and 180 bytes give 200 and 380, so the second
        // begins at 200. The 32-bit total limits one encoder's output to under 4 GiB.
        out_.ends.push_back(std::uint32_t(out_.bytes.size()));
        out_.pts.push_back(p->pts);
        out_.durations.push_back(std::int32_t(p->duration));
        ff::av_packet_unref(p);
    }
}

struct PacketWriter::Muxer {
    explicit Muxer(AudioFileSink& sink) : out(sink) {}
    mp4::Output out;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    ~Muxer() { ff::av_packet_free(&packet); }
};

PacketWriter::PacketWriter(const QualityInfo& quality, AudioFileSink& sink)
    : mux_(std::make_unique<Muxer>(sink)), rate_(quality.sampleRate) {
    // The stream is described by an encoder of the same setup: its codec configuration is
    // every piece encoder's.
    int rc = 0;
    AVCodecContext* probe = openCodec(quality, rc);
    if (!probe) mux_->out.check(rc, Messages::tr("кодировщик AAC"));
    frameSize_ = probe->frame_size;
    mux_->stream = mux_->out.addStream();
    rc = ff::avcodec_parameters_from_context(mux_->stream->codecpar, probe);
    // The time base is only a request: the muxer may choose another when the header is written,
    // which is why write() rescales to the stream's own.
    mux_->stream->time_base = probe->time_base;
    // Freed before rc is checked, so that an error thrown by the check does not leak it.
    ff::avcodec_free_context(&probe);
    mux_->out.check(rc, Messages::tr("кодировщик AAC"));
    mux_->out.writeHeader();
    mux_->packet = ff::av_packet_alloc();
    if (!mux_->packet) mux_->out.check(AVERROR(ENOMEM), {});
}

PacketWriter::~PacketWriter() = default;

// A `to` past the end is cut to the packet count, and an empty range writes nothing. With origin
// 10240, a packet whose own time is 1024 lands at 11264.
void PacketWriter::write(const Packets& packets, std::size_t from, std::size_t to,
                         std::int64_t origin) {
    to = std::min(to, packets.count());
    AVPacket* p = mux_->packet;
    for (std::size_t i = from; i < to; ++i) {
        const std::int64_t pts = origin + packets.pts[i];
        // A join that put a packet twice or out of order would be heard: it is a fault.
        if (pts <= last_)
            mux_->out.check(AVERROR_BUG, Messages::tr("пакет AAC не по порядку"));
        last_ = pts;
        // Each packet gets a buffer of its own, because the interleaving writer takes it over and
        // leaves p blank for the next round.
        const int rc = ff::av_new_packet(p, int(packets.ends[i] - packets.begin(i)));
        mux_->out.check(rc, {});
        std::copy(packets.bytes.begin() + std::ptrdiff_t(packets.begin(i)),
                  packets.bytes.begin() + std::ptrdiff_t(packets.ends[i]), p->data);
        // AAC packets are not reordered, so decoding and presentation times are equal.
        p->pts = p->dts = ff::av_rescale_q(pts, AVRational{1, rate_}, mux_->stream->time_base);
        p->duration =
            ff::av_rescale_q(packets.durations[i], AVRational{1, rate_}, mux_->stream->time_base);
        p->stream_index = mux_->stream->index;
        p->flags |= AV_PKT_FLAG_KEY;
        mux_->out.check(ff::av_interleaved_write_frame(mux_->out.context(), p),
                        Messages::tr("запись звука"));
    }
}

void PacketWriter::finish(const std::vector<ChapterMark>& chapters, std::int64_t samples) {
    mux_->out.finish(chapters, double(samples) / rate_);
}

}  // namespace zv::aac
