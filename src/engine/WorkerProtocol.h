#pragma once
// The conversation between the program and a synthesis worker process (zvuchar-synth),
// over a socket pair, in native byte order (both ends are on the same machine). The
// worker's one argument is the program's process id, in decimal.
//   worker -> Hello {sample rate of each voice of the list} once the engines are loaded,
//             or Failure {message}
//   parent -> Request {voice, rate, volume, pitch, ...} + dictionary entries + segments +
//             UTF-8 text
//   worker -> Mark {...} and Audio {samples} in the order the engine gives them, then Done,
//             or Failure {message} when the text could not be spoken
// The parent ends a worker by closing the socket or, to stop at once, by killing it.
#include "SpeechEngine.h"

#include <cstddef>
#include <cstdint>

namespace zv {

namespace synthesis {

enum Type : std::uint32_t { Hello = 1, Request, Audio, Mark, Done, Failure };

// No message is larger (a request's text and entries, a block of audio): a header that
// claims more is a broken or foreign peer, refused before anything is allocated for it.
inline constexpr std::uint32_t kMaximumFrame = std::uint32_t(64) << 20;
inline constexpr int kMaximumFrameMb = 64;

struct Header {
    std::uint32_t type = 0;
    std::uint32_t size = 0;  // bytes of body that follow
};

struct RequestBody {
    std::int32_t voice = 0;
    std::int32_t endPause = 0;  // the text is followed by more: end it with a sentence's pause
    std::int32_t normalise = 1;  // numbers and abbreviations in words (Russian voices)
    std::int32_t loudness = 0;   // each voice brought to one loudness (see Loudness.h)
    EngineParams params;
    // The stress dictionary's entries that the text can use come first, as the lines of a
    // dictionary file (Windows-1251): the worker holds no more of a large dictionary.
    std::uint32_t dictionaryBytes = 0;
    // Then the parts of the text spoken each with a voice and values of their own (the
    // roles of a dialogue), as SegmentBody; none: the whole text with the request's.
    std::uint32_t segmentCount = 0;
};

struct SegmentBody {
    std::int32_t start = 0;  // characters of the text
    std::int32_t length = 0;
    std::int32_t voice = 0;
    std::int32_t pauseMs = 0;
    EngineParams params;
};

struct MarkBody {
    std::int32_t kind = 0;  // WordMark::Kind
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t reserved = 0;
    std::int64_t sample = 0;
};

// Whole writes and reads on a socket, retried after a signal; false when the other end
// has gone.
bool writeAll(int fd, const void* data, std::size_t size);
bool readExactly(int fd, void* data, std::size_t size);

}  // namespace synthesis

}  // namespace zv
