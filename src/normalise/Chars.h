/*
 * Sorts single bytes by fixed Windows-1251 ranges, without locale or state; the unsigned parameter
 * keeps Cyrillic bytes above 0x7F from comparing as negative.
 */
#pragma once
// The bytes of a Windows-1251 text as the normaliser's rules see them.
#include "Cp1251.h"

namespace zv::norm {

using uchar = unsigned char;

inline bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
inline bool isCyrillic(uchar c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }
// Setting bit 0x20 folds case, so 'A' (0x41) tests as 0x61; bytes from 0x80 up stay above 'z'.
inline bool isLatin(uchar c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isLetter(uchar c) { return isCyrillic(c) || isLatin(c); }
inline bool isUpper(uchar c) {
    return (c >= 0xC0 && c <= 0xDF) || c == 0xA8 || (c >= 'A' && c <= 'Z');
}
inline bool isWordByte(uchar c) { return isLetter(c) || c == uchar(kStressMarkByte); }
inline bool isBlank(uchar c) { return c == ' ' || c == 0xA0 || c == '\t'; }
// Ё needs its own case: 0xA8 to 0xB8 is a step of 0x10, not 0x20.
inline uchar lower(uchar c) {
    if ((c >= 0xC0 && c <= 0xDF) || (c >= 'A' && c <= 'Z')) return uchar(c + 0x20);
    return c == 0xA8 ? 0xB8 : c;
}
inline bool isDash(uchar c) { return c == '-' || c == 0x96 || c == 0x97; }
constexpr uchar kEnDash = 0x96, kEmDash = 0x97, kNumero = 0xB9;

}  // namespace zv::norm
