/*
 * Finds the words of a text that carry a stress mark and strips such marks from a word.
 * findStressMarks jumps from mark to mark, steps back to the beginning of the word around each,
 * then scans that word forward, counting its marks and vowels.
 */
#include "StressMarks.h"

#include "Lexicon.h"

#include <QChar>
#include <algorithm>

namespace zv {

namespace {
bool isWordPart(char32_t c) {
    return c == kStressMarkCharacter || QChar::isLetterOrNumber(c) || QChar::isMark(c);
}
bool isCyrillicVowel(char32_t c) { return c >= 0x400 && c < 0x500 && isVowelLetter(c); }
}  // namespace

std::vector<MarkedWord> findStressMarks(std::u32string_view text) {
    std::vector<MarkedWord> out;
    size_t i = text.find(kStressMarkCharacter);
    if (i == std::u32string_view::npos) return out;
    while (i > 0 && isWordPart(text[i - 1])) --i;
    while (i < text.size()) {
        if (!isWordPart(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        int marks = 0, vowels = 0;
        MarkedWord w;
        for (; i < text.size() && isWordPart(text[i]); ++i) {
            const char32_t c = text[i];
            if (c == kStressMarkCharacter) {
                // The vowel before the mark is already counted, hence the minus one: in "замок"
                // with the mark after "а", mark is 2 and vowelIndex 0.
                if (++marks == 1 && i > start && isCyrillicVowel(text[i - 1])) {
                    w.mark = int(i);
                    w.vowelIndex = vowels - 1;
                }
            } else if (isVowelLetter(c)) {
                // Counts every vowel letter, Cyrillic or not, so vowelIndex refers to the whole
                // word.
                ++vowels;
            }
        }
        if (marks == 0) continue;
        if (marks > 1) w.mark = w.vowelIndex = -1;
        w.start = int(start);
        w.length = int(i - start);
        out.push_back(w);
        // On to the next mark: words without one need no look.
        const size_t next = text.find(kStressMarkCharacter, i);
        // The step back below stops at the end of the word just stored, so no word is reported
        // twice.
        if (next == std::u32string_view::npos) break;
        i = next;
        while (i > start + w.length && isWordPart(text[i - 1])) --i;
    }
    return out;
}

std::u32string withoutStressMarks(std::u32string_view word) {
    std::u32string out(word);
    out.erase(std::remove(out.begin(), out.end(), kStressMarkCharacter), out.end());
    return out;
}

}  // namespace zv
