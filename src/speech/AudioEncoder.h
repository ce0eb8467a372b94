#pragma once
// One encoder per output file: takes interleaved 16-bit frames at the quality's rate and
// channel count and writes the coded stream into the sink. All calls come from the writer's
// encoding thread. Failures throw zv::Error naming the file.
#include "AudioFormats.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zv {

class AudioFileSink;

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    virtual void write(const int16_t* frames, size_t count) = 0;
    virtual void finish() = 0;  // flushes the codec and completes the container
};

// libsndfile: WAV, AU, AIFF, headerless VOX, Ogg Vorbis.
std::unique_ptr<AudioEncoder> makeSndfileEncoder(int format, const QualityInfo& quality, AudioFileSink& sink);
// LAME, constant bit rate, with the Info tag that gives readers the exact length.
std::unique_ptr<AudioEncoder> makeLameEncoder(const QualityInfo& quality, AudioFileSink& sink);
// FFmpeg: WMA version 2 in an ASF container.
std::unique_ptr<AudioEncoder> makeWmaEncoder(const QualityInfo& quality, AudioFileSink& sink);

} // namespace zv
