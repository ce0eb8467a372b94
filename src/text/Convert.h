#pragma once
#include <QString>

namespace zv {

// Integer conversion of a control's text with the run-time library's rules: leading
// spaces skipped, an optional sign, decimal digits, or '$' / "0x" hexadecimal.
// Raises Error("'<text>' is not a valid integer value") otherwise.
int strToInt(const QString& text);

} // namespace zv
