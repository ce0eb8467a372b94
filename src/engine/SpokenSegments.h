#pragma once
// A text spoken in parts, each with a voice and values of its own (the roles of a
// dialogue), with silence before a part where asked: one stream of audio and word marks at
// one sample rate, as if the engine had spoken the whole text at once.
#include "SpeechEngine.h"

#include <string_view>
#include <vector>

namespace zv {

struct SpokenSegment {
    int start = 0;  // characters of the text (Windows-1251 bytes)
    int length = 0;
    int voice = 0;
    EngineParams params;
    int pauseMs = 0;  // silence before it
    bool operator==(const SpokenSegment&) const = default;
};

// Speaks a Windows-1251 text part by part through the engine, into the sink: the marks'
// offsets count from the text's beginning and their samples from its first sample, the
// pauses are silence, and a part whose voice has another sample rate than `rate` is
// resampled to it. The parts cover the text in order; text outside them is not spoken.
// Without parts the engine speaks the whole text with the voice and values set before.
// The engine is left with the voice and values of the last part. Throws zv::Error.
// plainParams: the values of the parts spoken as the text itself would be (the call's);
// those parts take new values from the sink as a whole text would, and the parts after
// them too. The other parts keep theirs.
void synthesizeSegments(SpeechEngine& engine, std::string_view cp1251Text,
                        const std::vector<SpokenSegment>& segments, int rate, SynthesisSink& sink,
                        const EngineParams* plainParams = nullptr);

// Samples of `ms` milliseconds of silence at `rate`.
std::int64_t pauseSamples(int ms, int rate);

// What each role of a dialogue is spoken with, and the silence at each change of role.
struct RoleVoice {
    int voice = 0;
    EngineParams params;
    bool operator==(const RoleVoice&) const = default;
};
struct DialoguePlan {
    RoleVoice author, speech, remark;
    int pauseMs = 0;
};

// The parts of a Windows-1251 text by its dialogue's roles (DialogueRoles.h): neighbours
// that would sound alike are one part, and a change of role that sounds takes the pause.
// None when the whole text is the author's and the author's voice is `plain`, so that
// narration is spoken exactly as without the analysis.
std::vector<SpokenSegment> dialogueParts(std::string_view cp1251Text, const DialoguePlan& plan,
                                         const RoleVoice& plain);

// The parts that fall into [start, start + length) of the text, counted from `start`; a
// part cut by `start` goes on there without its pause, and an empty part at the end goes
// with the piece it ends.
std::vector<SpokenSegment> partsWithin(const std::vector<SpokenSegment>& parts, int start,
                                       int length);

}  // namespace zv
