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

// Literal Russian texts are UTF-8 in the source; this gives their Windows-1251 bytes.
std::string cp1251(const char* utf8);

}  // namespace zv
