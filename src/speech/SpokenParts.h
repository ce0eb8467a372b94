#pragma once
// The parts a call's text is spoken in: the dialogue's roles while the analysis is on, and
// the pauses after paragraphs and around chapters' titles.
#include "DialogueSettings.h"
#include "SpokenSegments.h"

#include <functional>
#include <string_view>
#include <vector>

namespace zv {

// What each role is spoken with: its voice, and the track bars' values with the role's
// offset added to the pitch and clamped to the bar's range, in that voice's units.
DialoguePlan dialoguePlan(const DialogueSettings& dialogue, int voice, int rate, int volume,
                          int pitch, const std::function<EngineRanges(int voice)>& rangesOf);

// The parts of a Windows-1251 text spoken with `plain` (the call's voice and values) or,
// with a plan, by its roles: a paragraph begins a part after the paragraph's pause, a
// chapter's title after the pause before titles (at the text's start too), and the
// paragraph after a title after the pause after titles; where two fall together the longer
// is kept. A text that ends with a line break ends with its last paragraph's pause, as an
// empty last part. titleStarts: offsets in the text where chapters' titles begin. Empty
// when the text is spoken at once with `plain`, as without any of this.
std::vector<SpokenSegment> spokenParts(std::string_view cp1251Text, const RoleVoice& plain,
                                       const DialoguePlan* plan, const PauseSettings& pauses,
                                       const std::vector<int>& titleStarts);

}  // namespace zv
