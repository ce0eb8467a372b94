#pragma once
// What the workers of a parallel recording are asked to speak for one text: the text and
// the engine's values for it. Each job of the schedule keeps one, and each of its pieces is
// spoken from it; a setting that changes how a piece is spoken goes here. The voice and
// the stress dictionary belong to the workers' processes (Setup in WorkerSlot.h).
#include "SpeechEngine.h"
#include "SpokenSegments.h"

#include <string>
#include <vector>

namespace zv {

struct SynthesisRequest {
    std::string text{};  // Windows-1251
    EngineParams params{};
    bool loudness = false;  // each voice brought to one loudness (Loudness.h)
    // Its parts with voices and values of their own (the roles of a dialogue, the pauses);
    // none: the whole text with `params`. A piece takes the parts that fall into it.
    std::vector<SpokenSegment> parts{};
};

}  // namespace zv
