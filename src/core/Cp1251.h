#pragma once
// Windows-1251 is the byte encoding of every text and file the program handles;
// Qt shows Unicode. These functions convert between the two, one byte per character.
#include <QString>
#include <string>
#include <string_view>

namespace zv {

// Unicode character shown for a Windows-1251 byte. 0x98, unassigned in the code page,
// maps to U+0098 so that every byte value round-trips.
char16_t cp1251ToUnicode(unsigned char byte);

// Windows-1251 byte for a Unicode character; '?' when the code page cannot hold it.
unsigned char unicodeToCp1251(char16_t ch);

// True when the character has a byte of its own in Windows-1251.
bool cp1251CanHold(char16_t ch);

QString fromCp1251(std::string_view bytes);

// A surrogate pair (a character outside the BMP) becomes a single '?'.
std::string toCp1251(QStringView text);
// The same, appended to out.
void appendCp1251(std::string& out, QStringView text);

// The stress mark a text carries after the stressed vowel. Windows-1251 has no acute
// accent (its byte 0xB4 is the Ukrainian "ґ"), so the mark is the one accent it holds,
// the grave accent "`".
constexpr char kStressMarkByte = '`';
constexpr char16_t kStressMark = u'`';

// Text coming in from outside (a book, typing, pasting) made fit for the code page.
// What Windows-1251 holds stays. A combining acute or grave accent becomes the stress
// mark after its letter, as do the spacing acute "´" and the modifier letter accents.
// A Latin letter with diacritics becomes its base letter (an accent combined with a
// Latin letter goes with it: "é" and "e" + U+0301 are the same letter), the letters
// without a decomposition by a table (ß to "ss", ø to "o", ł to "l"...). Typographic
// characters take their near form (quotes, dashes, primes, the minus, spaces of other
// widths, full-width letters and ligatures); zero-width characters go. Cyrillic letters
// are never taken apart (й and ё stay whole): one that the code page lacks becomes "?",
// like everything else without a near form, a surrogate pair a single "?".
QString foldToCp1251(QStringView text);

// True when foldToCp1251 would change the text: it holds a character the code page lacks.
bool needsFoldingToCp1251(QStringView text);

// Literal Russian texts are UTF-8 in the source; this gives their Windows-1251 bytes.
std::string cp1251(const char* utf8);

}  // namespace zv
