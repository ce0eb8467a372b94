#pragma once
// Text operations on the main text with fixed results at the edges. Positions are
// 1-based (position 1 is the first byte); nothing here copies more than its result.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// The 1-based position of the first occurrence of `sub` at or after position `start`,
// bytes compared exactly; 0 when there is none (an empty `sub` is never found).
// A start below 1 counts from 1.
std::int32_t findFrom(std::string_view text, std::string_view sub, std::int32_t start);

// Positions a through b, both included: b - a + 1 bytes from position a. A start below 1
// starts at position 1 without shortening the count (a = 0 gives 1 .. b + 1); a count past
// the end stops at the end; a start past the end or a negative count gives empty text.
std::string_view rangeView(std::string_view text, std::int32_t a, std::int32_t b);
std::string copyRange(std::string_view text, std::int32_t a, std::int32_t b);

// `value` in decimal, exactly `width` characters: leading "0"s when shorter, only the
// last `width` digits when longer; empty when width is 0 or less.
std::string leadingZeros(std::uint32_t value, int width);

}  // namespace zv
