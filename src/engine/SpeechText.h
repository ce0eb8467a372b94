#pragma once
// What the component does to the texts and values it is given before the engine sees them.
#include "SpeechEngine.h"

#include <string>
#include <string_view>

namespace zv {

// Windows-1251 bytes as the UTF-8 text the engine reads; one character per byte, so the
// engine's character offsets are byte offsets in the text passed.
std::string engineText(std::string_view cp1251Text);

// Length of the sentence that begins at start in a Windows-1251 text: up to its closing
// punctuation and any quotes or brackets that close with it; an abbreviation's stop
// ("т. е.", "в 1812 г. Наполеон") goes on with the sentence.
int sentenceLength(std::string_view cp1251Text, int start);

// Track-bar values onto the engine's units: rate and pitch -10..10 with 0 the engine's
// normal value, volume 0..100 across the engine's span.
EngineParams engineParams(int rate, int volume, int pitch, const EngineRanges& ranges);

}  // namespace zv
