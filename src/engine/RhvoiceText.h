#pragma once
// The text handed to RHVoice: always valid UTF-8, the stress dictionary's words spoken as
// their pronunciations (the stressed vowel followed by U+0301, RHVoice's stress mark), a
// book's own stress marks ("`" after a vowel) turned into U+0301, and the way back from
// RHVoice's UTF-8 byte offsets to the characters of the text that was passed.
#include "Cp1251.h"
#include "Lexicon.h"

#include <string>
#include <string_view>
#include <vector>

namespace zv {

class RhvoiceText {
public:
    const std::string& utf8() const { return utf8_; }
    // A span of bytes in utf8() as the span of characters of the original text it stands for.
    void toOriginal(unsigned position, unsigned length, int& start, int& outLength) const;

private:
    friend RhvoiceText rhvoiceText(std::u32string_view, const Lexicon*);
    void append(char32_t c, int start, int end);

    std::string utf8_;
    // For each byte: the original characters [start, end) it belongs to.
    std::vector<int> start_, end_;
    int textLength_ = 0;
};

inline constexpr char32_t kCombiningAcute = U'\u0301';
// A book's stress mark as the engine receives it (see StressMarks.h).
inline constexpr char32_t kBookStressMark = kStressMark;

// lexicon: the stress dictionary applied to the text (nullptr or empty: none). A "`" after
// a Cyrillic vowel inside a word marks that vowel stressed, and that word then takes no
// dictionary entry; a "`" anywhere else (at a word's start, after a consonant, a second
// one in the same word) changes nothing and is not spoken. A NUL becomes a blank.
RhvoiceText rhvoiceText(std::u32string_view text, const Lexicon* lexicon);

}  // namespace zv
