#pragma once
// One encoder per output file: takes interleaved 16-bit frames at the quality's rate and
// channel count and writes the coded stream into the sink. All calls come from the writer's
// encoding thread. Failures throw zv::Error naming the file.
#include "AudioFormats.h"
#include "AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct lame_global_struct;

namespace zv {

class AudioFileSink;

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    virtual void write(const int16_t* frames, size_t count) = 0;
    virtual void finish() = 0;  // flushes the codec and completes the container
    // The chapter marks of a container that holds them (M4B), before finish(); the others
    // ignore them.
    virtual void setChapters(const std::vector<ChapterMark>&) {}
};

// For tests: the encoder every writer makes from now on (empty: the format's own).
using EncoderMaker = std::function<std::unique_ptr<AudioEncoder>(AudioFileSink& sink)>;
void setEncoderForTests(EncoderMaker maker);

// libsndfile: WAV, AU, AIFF, headerless VOX, Ogg Vorbis.
std::unique_ptr<AudioEncoder> makeSndfileEncoder(AudioFormat format, const QualityInfo& quality,
                                                 AudioFileSink& sink);
// How much data a WAV file takes before it goes on as RF64 (just under 4 GB), lowered by
// tests that check the change.
void setWavSizeLimitForTests(int64_t dataBytes);
// LAME set up for a quality: constant bit rate at its rate and channels; with the Info frame
// that gives readers the exact length, and with or without the bit reservoir (without it
// every frame carries all of its own data). Null when LAME cannot start (rc 0) or refuses
// the settings (rc its code).
lame_global_struct* openLame(const QualityInfo& quality, bool infoFrame, bool reservoir, int& rc);
// The one loop that feeds LAME: frames in bounded pieces, each piece's output appended to
// out; done(bytes, at) then gets LAME's result (its byte count, or a negative error code)
// and where in out the piece begins, and may take the bytes away. The flush likewise.
void lameEncode(lame_global_struct* lame, int channels, const int16_t* frames, size_t count,
                std::vector<unsigned char>& out, const std::function<void(int, size_t)>& done);
void lameFlush(lame_global_struct* lame, std::vector<unsigned char>& out,
               const std::function<void(int, size_t)>& done);
// LAME, constant bit rate, with the Info tag that gives readers the exact length.
std::unique_ptr<AudioEncoder> makeLameEncoder(const QualityInfo& quality, AudioFileSink& sink);
// FFmpeg: WMA version 2 in an ASF container.
std::unique_ptr<AudioEncoder> makeWmaEncoder(const QualityInfo& quality, AudioFileSink& sink);
// FFmpeg: AAC in an M4B file, with chapters and the index at the front.
std::unique_ptr<AudioEncoder> makeAacEncoder(const QualityInfo& quality, AudioFileSink& sink);

}  // namespace zv
