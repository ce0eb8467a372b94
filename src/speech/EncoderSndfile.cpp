/*
 * Encodes PCM through libsndfile, whose file access is routed by five C callbacks into an
 * AudioFileSink. The constructor turns the format index and codec into a libsndfile format and
 * opens the handle, write() passes frames on, and finish() closes the handle, which completes the
 * file and reports late errors. When something fails, the sink is asked for its own failure first,
 * since libsndfile sees only the result of a callback.
 */
#include "AudioEncoder.h"
#include "AudioFileSink.h"

#include <sndfile.h>

namespace zv {
namespace {

// The user pointer in these callbacks is the sink address given to sf_open_virtual, so the sink
// must live until the handle is closed.
sf_count_t sinkLength(void* user) { return static_cast<AudioFileSink*>(user)->length(); }
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user)
{
    return static_cast<AudioFileSink*>(user)->seek(offset, whence);
}
sf_count_t sinkRead(void* data, sf_count_t size, void* user)
{
    return static_cast<AudioFileSink*>(user)->read(data, size);
}
sf_count_t sinkWrite(const void* data, sf_count_t size, void* user)
{
    return static_cast<AudioFileSink*>(user)->write(data, size);
}
sf_count_t sinkTell(void* user) { return static_cast<AudioFileSink*>(user)->tell(); }

int containerOf(int format)
{
    switch (format) {
    case 0: return SF_FORMAT_RF64;  // falls back to plain WAV on closing unless past 4 GB
    case 3: return SF_FORMAT_OGG;
    case 4: return SF_FORMAT_RAW;
    case 5: return SF_FORMAT_AU;
    case 6: return SF_FORMAT_AIFF;
    default: return 0;
    }
}

// Container and codec occupy separate bits, so the constructor can join them with OR. A 0 from
// either function leaves a format that libsndfile refuses to open.
int codecOf(AudioCodec codec)
{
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
    SndfileEncoder(int format, const QualityInfo& quality, AudioFileSink& sink) : sink_(sink)
    {
        io_ = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
        SF_INFO info{};
        info.samplerate = quality.sampleRate;
        info.channels = quality.channels;
        info.format = containerOf(format) | codecOf(quality.codec);
        file_ = sf_open_virtual(&io_, SFM_WRITE, &info, &sink_);
        if (!file_) {
            sink_.throwIfFailed();
            // No handle exists after a failed open; a null argument asks libsndfile for the error
            // of that open.
            sink_.fail(QStringLiteral("ошибка кодировщика (%1)").arg(QString::fromUtf8(sf_strerror(nullptr))));
        }
        // This setting and the Vorbis quality below must reach libsndfile before the first samples
        // are written.
        if (format == 0)
            sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
        vox_ = quality.codec == AudioCodec::VoxAdpcm;
        if (quality.codec == AudioCodec::Vorbis) {
            double q = quality.vorbisQuality;
            sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof q);
        }
    }

    ~SndfileEncoder() override
    {
        // Only for an encoder dropped without finish(). Closing may still write through the
        // callbacks, and its result is ignored here.
        if (file_)
            sf_close(file_);
    }

    // For VOX, a call with 5 samples writes 4 and carries the fifth; a following call with 3
    // writes the carried one with its first, then the other 2.
    void write(const int16_t* frames, size_t count) override
    {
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

    void finish() override
    {
        if (carried_) {
            put(&carry_, 1);  // the last half byte is padding in any case
            carried_ = false;
        }
        SNDFILE* file = file_;
        // Cleared before closing, so that the destructor does not close the handle again if an
        // error is thrown below.
        file_ = nullptr;
        const int rc = sf_close(file);
        sink_.throwIfFailed();
        if (rc != 0)
            sink_.fail(QStringLiteral("ошибка кодировщика (%1)").arg(QString::fromUtf8(sf_error_number(rc))));
    }

private:
    void put(const int16_t* frames, size_t count)
    {
        // Fewer frames taken than offered counts as a failure; an empty write is skipped, which
        // write() relies on when pairing has used up its input.
        if (count > 0 && sf_writef_short(file_, frames, sf_count_t(count)) < sf_count_t(count))
            failNow();
    }

    [[noreturn]] void failNow()
    {
        sink_.throwIfFailed();
        sink_.fail(QStringLiteral("ошибка кодировщика (%1)").arg(QString::fromUtf8(sf_strerror(file_))));
    }

    AudioFileSink& sink_;
    SF_VIRTUAL_IO io_{};
    SNDFILE* file_ = nullptr;
    bool vox_ = false;
    bool carried_ = false;
    // Meaningful only while carried_ is true.
    int16_t carry_ = 0;
};

} // namespace

std::unique_ptr<AudioEncoder> makeSndfileEncoder(int format, const QualityInfo& quality, AudioFileSink& sink)
{
    return std::make_unique<SndfileEncoder>(format, quality, sink);
}

} // namespace zv
