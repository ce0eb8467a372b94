#pragma once
// Normalises a loaded text into clean paragraphs, one per line: blank and one-character
// lines go, lines are trimmed, runs of blanks inside a line shrink to one space,
// no-break spaces become spaces, typographic dashes and double quotes become "-" and
// '"'. Texts are Windows-1251 bytes; the source may hold any bytes and line ends.
#include "ProgressOverlay.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// position * 100 / length, rounded to the nearest whole number, a half to the even one.
int progressPercent(std::size_t position, std::size_t length);

std::string FormatText(ProgressOverlay& overlay, std::string_view source);

// The same, and moves each of `positions` (offsets in the source, ascending) to the
// place its line takes in the result: a line's start becomes the start of that line in
// the result, and a line the formatting drops gives the start of the next line kept.
std::string FormatText(ProgressOverlay& overlay, std::string_view source,
                       std::vector<qsizetype>* positions);

}  // namespace zv
