#include "AudioEncoder.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace zv {
namespace {

sf_count_t sinkLength(void* user) { return static_cast<AudioFileSink*>(user)->length(); }
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<AudioFileSink*>(user)->seek(offset, whence);
}
sf_count_t sinkRead(void* data, sf_count_t size, void* user) {
    return static_cast<AudioFileSink*>(user)->read(data, size);
}
sf_count_t sinkWrite(const void* data, sf_count_t size, void* user) {
    return static_cast<AudioFileSink*>(user)->write(data, size);
}
sf_count_t sinkTell(void* user) { return static_cast<AudioFileSink*>(user)->tell(); }

// WAV is written with the plain header (format tag 1 for PCM, 7 and 6 for mu-law and A-law),
// which every reader knows; libsndfile's RF64 writer would give the extensible one even
// for files that it downgrades to WAV.
int containerOf(AudioFormat format) {
    switch (format) {
    case AudioFormat::Wav: return SF_FORMAT_WAV;
    case AudioFormat::Ogg: return SF_FORMAT_OGG;
    case AudioFormat::Vox: return SF_FORMAT_RAW;
    case AudioFormat::Au: return SF_FORMAT_AU;
    case AudioFormat::Aiff: return SF_FORMAT_AIFF;
    default: return 0;
    }
}

// The sizes in a WAV header are 32-bit: what the data may take beside its header. Past
// it, 16-bit PCM goes on as RF64, the 64-bit form of WAV.
std::atomic<int64_t> wavDataLimit{0xFFFFFFFFll - 4096};

// The plain header libsndfile writes for 16-bit PCM: RIFF, "fmt " of 16 bytes, "data".
constexpr int64_t kPlainHeader = 44;
// RF64 puts a "ds64" chunk with the 64-bit sizes between "WAVE" and "fmt ".
constexpr int64_t kDs64Chunk = 36;
constexpr int64_t kRf64Header = kPlainHeader + kDs64Chunk;

void putLe(unsigned char* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

int codecOf(AudioCodec codec) {
    switch (codec) {
    case AudioCodec::Pcm16: return SF_FORMAT_PCM_16;
    case AudioCodec::ULaw: return SF_FORMAT_ULAW;
    case AudioCodec::ALaw: return SF_FORMAT_ALAW;
    case AudioCodec::VoxAdpcm: return SF_FORMAT_VOX_ADPCM;
    case AudioCodec::Vorbis: return SF_FORMAT_VORBIS;
    default: return 0;
    }
}

class SndfileEncoder final : public AudioEncoder {
public:
    SndfileEncoder(AudioFormat format, const QualityInfo& quality, AudioFileSink& sink)
        : sink_(sink) {
        io_ = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
        SF_INFO info{};
        info.samplerate = quality.sampleRate;
        info.channels = quality.channels;
        info.format = containerOf(format) | codecOf(quality.codec);
        file_ = sf_open_virtual(&io_, SFM_WRITE, &info, &sink_);
        if (!file_) {
            sink_.throwIfFailed();
            sink_.fail(Messages::tr("ошибка кодировщика (%1)")
                           .arg(QString::fromUtf8(sf_strerror(nullptr))));
        }
        if (format == AudioFormat::Wav) {
            wavFrameBytes_ = quality.channels * (quality.codec == AudioCodec::Pcm16 ? 2 : 1);
            pcm16_ = quality.codec == AudioCodec::Pcm16;
            sampleRate_ = quality.sampleRate;
            channels_ = quality.channels;
        }
        vox_ = quality.codec == AudioCodec::VoxAdpcm;
        if (quality.codec == AudioCodec::Vorbis) {
            double q = quality.vorbisQuality;
            sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof q);
        }
    }

    ~SndfileEncoder() override {
        if (file_) sf_close(file_);
    }

    void write(const int16_t* frames, size_t count) override {
        if (!vox_) {
            put(frames, count);
            return;
        }
        // The VOX coder packs two samples a byte and pads every odd-sized write with a
        // sample of its own: hand it even counts and keep the odd one for the next call.
        if (carried_ && count > 0) {
            const int16_t pair[2] = {carry_, frames[0]};
            put(pair, 2);
            carried_ = false;
            ++frames;
            --count;
        }
        if (count % 2 != 0) {
            carry_ = frames[count - 1];
            carried_ = true;
            --count;
        }
        put(frames, count);
    }

    void finish() override {
        if (carried_) {
            put(&carry_, 1);  // the last half byte is padding in any case
            carried_ = false;
        }
        if (rf64_) {
            finishRf64();
            return;
        }
        closeFile();
    }

private:
    void put(const int16_t* frames, size_t count) {
        if (wavFrameBytes_ > 0) {
            if (!rf64_ && wavDataBytes_ + int64_t(count) * wavFrameBytes_ > wavDataLimit.load()) {
                if (!pcm16_)  // 8 kB a second: more than a hundred hours
                    sink_.fail(Messages::tr("файл WAV не может быть больше 4 ГБ"));
                becomeRf64();
            }
            wavDataBytes_ += int64_t(count) * wavFrameBytes_;
            frames_ += int64_t(count);
        }
        if (rf64_) {
            // Little-endian 16-bit samples, as they are in memory here.
            const int64_t bytes = int64_t(count) * wavFrameBytes_;
            if (sink_.write(frames, bytes) != bytes) sink_.throwIfFailed();
            return;
        }
        if (count > 0 && sf_writef_short(file_, frames, sf_count_t(count)) < sf_count_t(count))
            failNow();
    }

    // The plain WAV written so far becomes RF64: its data moves up to make room for the
    // "ds64" chunk, and the rest of the samples are written straight after it.
    // Closes the file, which writes its header; the sink's error first, then libsndfile's.
    void closeFile() {
        SNDFILE* file = std::exchange(file_, nullptr);
        const int rc = sf_close(file);
        sink_.throwIfFailed();
        if (rc != 0)
            sink_.fail(Messages::tr("ошибка кодировщика (%1)")
                           .arg(QString::fromUtf8(sf_error_number(rc))));
    }

    void becomeRf64() {
        closeFile();
        if (sink_.length() != kPlainHeader + wavDataBytes_)
            sink_.fail(Messages::tr("неожиданный заголовок WAV"));
        std::vector<char> block(size_t(1) << 20);
        for (int64_t end = kPlainHeader + wavDataBytes_; end > kPlainHeader;) {
            const int64_t n = std::min<int64_t>(int64_t(block.size()), end - kPlainHeader);
            end -= n;
            if (sink_.readAt(block.data(), n, end) != n)
                sink_.fail(Messages::tr("не удалось прочитать записанное"));
            sink_.seek(end + kDs64Chunk, SEEK_SET);
            sink_.write(block.data(), n);
            sink_.throwIfFailed();
        }
        writeRf64Header();
        sink_.seek(kRf64Header + wavDataBytes_, SEEK_SET);
        rf64_ = true;
    }

    void writeRf64Header() {
        unsigned char h[kRf64Header] = {};
        const int blockAlign = channels_ * 2;
        std::memcpy(h, "RF64", 4);
        putLe(h + 4, 0xFFFFFFFFu, 4);
        std::memcpy(h + 8, "WAVEds64", 8);
        putLe(h + 16, 28, 4);
        putLe(h + 20, uint64_t(kRf64Header + wavDataBytes_ - 8), 8);  // RIFF size
        putLe(h + 28, uint64_t(wavDataBytes_), 8);                    // data size
        putLe(h + 36, uint64_t(frames_), 8);                          // sample frames
        putLe(h + 44, 0, 4);                                          // no table
        std::memcpy(h + 48, "fmt ", 4);
        putLe(h + 52, 16, 4);
        putLe(h + 56, 1, 2);  // PCM
        putLe(h + 58, uint64_t(channels_), 2);
        putLe(h + 60, uint64_t(sampleRate_), 4);
        putLe(h + 64, uint64_t(sampleRate_) * uint64_t(blockAlign), 4);
        putLe(h + 68, uint64_t(blockAlign), 2);
        putLe(h + 70, 16, 2);
        std::memcpy(h + 72, "data", 4);
        putLe(h + 76, 0xFFFFFFFFu, 4);
        sink_.seek(0, SEEK_SET);
        sink_.write(h, kRf64Header);
        sink_.throwIfFailed();
    }

    void finishRf64() {
        if (wavDataBytes_ % 2 != 0) {  // a chunk has an even length
            const char pad = 0;
            sink_.write(&pad, 1);
        }
        writeRf64Header();
        sink_.seek(sink_.length(), SEEK_SET);
    }

    [[noreturn]] void failNow() {
        sink_.throwIfFailed();
        sink_.fail(
            Messages::tr("ошибка кодировщика (%1)").arg(QString::fromUtf8(sf_strerror(file_))));
    }

    AudioFileSink& sink_;
    SF_VIRTUAL_IO io_{};
    SNDFILE* file_ = nullptr;
    bool vox_ = false;
    int wavFrameBytes_ = 0;  // WAV only
    int64_t wavDataBytes_ = 0;
    int64_t frames_ = 0;
    bool pcm16_ = false;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool rf64_ = false;
    bool carried_ = false;
    int16_t carry_ = 0;
};

}  // namespace

void setWavSizeLimitForTests(int64_t dataBytes) { wavDataLimit = dataBytes; }

std::unique_ptr<AudioEncoder> makeSndfileEncoder(AudioFormat format, const QualityInfo& quality,
                                                 AudioFileSink& sink) {
    return std::make_unique<SndfileEncoder>(format, quality, sink);
}

}  // namespace zv
