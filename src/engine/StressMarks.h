#pragma once
// The stress marks a text carries: the mark after a Cyrillic vowel says that the vowel
// of its word is stressed. Every engine speaks the word so and never the mark itself.
#include "Cp1251.h"

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The mark as an engine receives it: the text's Windows-1251 byte as a character.
inline constexpr char32_t kStressMarkCharacter = kStressMark;

struct MarkedWord {
    int start = 0, length = 0;  // the word in the text, its marks included
    int mark = -1;              // offset in the text of the mark to follow; -1: none is usable
    int vowelIndex = -1;        // which of the word's vowel letters (isVowelLetter) it follows
};

// Every word of the text that holds a stress mark, in text order. A word is a run of
// letters, digits, combining marks and stress marks; a mark on its own is a word too.
// The mark is usable when it is the word's only one and follows a Cyrillic vowel; a mark
// at the start of a word, after a consonant, or one of two in a word gives none.
std::vector<MarkedWord> findStressMarks(std::u32string_view text);

// The word without its stress marks.
std::u32string withoutStressMarks(std::u32string_view word);

}  // namespace zv
