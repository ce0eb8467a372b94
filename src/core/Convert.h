#pragma once
#include <QString>

namespace zv {

// Integer conversion of a control's text with the run-time library's rules: leading
// spaces skipped, an optional sign, then decimal digits, or '$' or "0x" and hexadecimal
// digits, and nothing after them; the value must fit an int.
// Raises Error("'<text>' is not a valid integer value") otherwise.
int strToInt(const QString& text);

}  // namespace zv
