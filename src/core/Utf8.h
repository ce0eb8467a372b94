#pragma once
#include <string>

namespace zv {

// Appends a Unicode character to a UTF-8 string.
void appendUtf8(std::string& out, char32_t c);

}  // namespace zv
