#pragma once
// Where a sentence ends in a Russian text, as a reader takes it: the stop of an
// abbreviation ("т. е.", "г.", "стр.", an initial) goes on with the sentence; "и т. д." or
// "руб." before a capital letter ends it. One list for every cut at sentence ends and for
// the normaliser's own stops.
#include <cstddef>
#include <string_view>

namespace zv {

// How the word before a stop reads when a capital letter follows.
enum class Abbreviation {
    None,   // no abbreviation: the stop ends the sentence
    Inner,  // "т. е.", "см.", "стр.", "г. Москва", "в 1812 г.", "А. С.": it goes on
    Final,  // "и т. д.", "и др.", "н. э.", "руб.", "тыс.": it may end the sentence
};

// The abbreviation whose stop is the '.' at `dot` of a Windows-1251 text.
Abbreviation abbreviationAt(std::string_view cp1251, std::size_t dot);

bool isSentenceStop(unsigned char c);  // . ! ? and the ellipsis character

// Whether the stop at `stop` ends a sentence (the stops, closing quotes and brackets right
// after it belong to it): a '!', '?' or '…' always; a '.' unless a lowercase letter
// follows, or the word before it is an abbreviation that goes on before what follows.
// The end of the text and a line break after it always end the sentence.
bool endsSentence(std::string_view cp1251, std::size_t stop);

// The first place past the stops, closing quotes and brackets from `stop` on.
std::size_t pastStops(std::string_view cp1251, std::size_t stop);

}  // namespace zv
