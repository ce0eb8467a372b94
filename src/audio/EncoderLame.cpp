#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zv {
namespace {

class LameEncoder final : public AudioEncoder {
public:
    LameEncoder(const QualityInfo& quality, AudioFileSink& sink)
        : sink_(sink), channels_(quality.channels), minimumFrames_(size_t(quality.sampleRate) / 4) {
        int rc = 0;
        lame_ = openLame(quality, true, true, rc);
        if (!lame_ && rc == 0) sink_.fail(Messages::tr("не удалось запустить кодировщик MP3"));
        if (!lame_) sink_.fail(Messages::tr("кодировщик MP3 отверг настройки (код %1)").arg(rc));
    }

    ~LameEncoder() override { lame_close(lame_); }

    void write(const int16_t* frames, size_t count) override {
        written_ += count;
        lameEncode(lame_, channels_, frames, count, out_,
                   [this](int bytes, size_t at) { output(bytes, at); });
    }

    void finish() override {
        // Readers do not recognise a stream of one or two frames as MP3 at all: an empty
        // or very short recording is completed with silence to a quarter of a second.
        if (written_ < minimumFrames_) {
            const std::vector<int16_t> silence((minimumFrames_ - written_) * size_t(channels_), 0);
            write(silence.data(), minimumFrames_ - written_);
        }
        lameFlush(lame_, out_, [this](int bytes, size_t at) { output(bytes, at); });
        // The Info frame at the start was a placeholder; now it can carry the length.
        unsigned char tag[2880];
        const size_t size = lame_get_lametag_frame(lame_, tag, sizeof tag);
        if (size > 0 && size <= sizeof tag) {
            const int64_t end = sink_.tell();
            sink_.seek(0, SEEK_SET);
            sink_.write(tag, int64_t(size));
            sink_.seek(end, SEEK_SET);
        }
        sink_.throwIfFailed();
    }

private:
    // The piece LAME made, bytes long from at, goes to the file.
    void output(int bytes, size_t at) {
        if (bytes < 0) sink_.fail(Messages::tr("ошибка кодировщика MP3 (код %1)").arg(bytes));
        if (bytes > 0 && sink_.write(out_.data() + at, bytes) != bytes) sink_.throwIfFailed();
        out_.resize(at);  // written: the buffer stays one piece long
    }

    AudioFileSink& sink_;
    int channels_;
    size_t minimumFrames_;
    size_t written_ = 0;
    lame_global_flags* lame_ = nullptr;
    std::vector<unsigned char> out_;
};

}  // namespace

void lameEncode(lame_global_struct* lame, int channels, const int16_t* frames, size_t count,
                std::vector<unsigned char>& out, const std::function<void(int, size_t)>& done) {
    // Bounded pieces keep the output buffer small whatever the caller hands in.
    constexpr size_t kPiece = 8192;
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        const size_t at = out.size();
        // LAME's own bound for the output of n samples.
        out.resize(at + n * 5 / 4 + 7200);
        const int bytes =
            channels == 1 ? lame_encode_buffer(lame, frames, nullptr, int(n), out.data() + at,
                                               int(out.size() - at))
                          : lame_encode_buffer_interleaved(lame, const_cast<short*>(frames), int(n),
                                                           out.data() + at, int(out.size() - at));
        done(bytes, at);
        frames += n * size_t(channels);
        count -= n;
    }
}

void lameFlush(lame_global_struct* lame, std::vector<unsigned char>& out,
               const std::function<void(int, size_t)>& done) {
    const size_t at = out.size();
    out.resize(at + 7200);
    done(lame_encode_flush(lame, out.data() + at, 7200), at);
}

lame_global_struct* openLame(const QualityInfo& quality, bool infoFrame, bool reservoir, int& rc) {
    rc = 0;
    lame_global_flags* lame = lame_init();
    if (!lame) return nullptr;
    lame_set_num_channels(lame, quality.channels);
    lame_set_in_samplerate(lame, quality.sampleRate);
    lame_set_out_samplerate(lame, quality.sampleRate);
    lame_set_mode(lame, quality.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, quality.bitrateKbps);
    lame_set_bWriteVbrTag(lame, infoFrame ? 1 : 0);
    lame_set_disable_reservoir(lame, reservoir ? 0 : 1);
    rc = lame_init_params(lame);
    if (rc < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

std::unique_ptr<AudioEncoder> makeLameEncoder(const QualityInfo& quality, AudioFileSink& sink) {
    return std::make_unique<LameEncoder>(quality, sink);
}

}  // namespace zv
