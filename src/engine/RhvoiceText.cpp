#include "RhvoiceText.h"

#include "Utf8.h"

#include <QChar>
#include <algorithm>

namespace zv {

namespace {

bool isLetter(char32_t c) { return c < 0x10000 ? QChar(char16_t(c)).isLetter() : false; }
bool isCyrillicVowel(char32_t c) { return c >= 0x400 && c < 0x500 && isVowelLetter(c); }

}  // namespace

void RhvoiceText::append(char32_t c, int start, int end) {
    appendUtf8(utf8_, c);
    start_.resize(utf8_.size(), start);
    end_.resize(utf8_.size(), end);
}

void RhvoiceText::toOriginal(unsigned position, unsigned length, int& start,
                             int& outLength) const {
    if (utf8_.empty()) {
        start = outLength = 0;
        return;
    }
    const size_t first = std::min<size_t>(position, utf8_.size() - 1);
    const size_t last = std::clamp<size_t>(size_t(position) + std::max(length, 1u) - 1, first,
                                           utf8_.size() - 1);
    start = position >= utf8_.size() ? textLength_ : start_[first];
    outLength = std::max(end_[last] - start, 0);
}

RhvoiceText rhvoiceText(std::u32string_view text, const Lexicon* lexicon) {
    const int n = int(text.size());
    // The text without the book's marks, each of its characters' place in the original,
    // and which of its vowels a valid mark follows.
    std::u32string clean;
    std::vector<int> origin;
    std::vector<char> marked;
    clean.reserve(text.size());
    origin.reserve(text.size());
    marked.reserve(text.size());
    int wordStart = -1;       // index in clean of the current word's first letter
    int wordMark = -1;        // index in clean of the vowel its one valid mark follows
    bool wordSpoiled = false;  // a second mark in the word: the word keeps its own stress
    auto endWord = [&] {
        if (wordMark >= 0 && !wordSpoiled) marked[size_t(wordMark)] = 1;
        wordStart = wordMark = -1;
        wordSpoiled = false;
    };
    for (int i = 0; i < n; ++i) {
        const char32_t c = text[size_t(i)];
        if (c == kBookStressMark) {
            const bool afterVowel = wordStart >= 0 && !clean.empty() &&
                                    origin.back() == i - 1 && isCyrillicVowel(clean.back());
            if (wordStart >= 0) {
                if (afterVowel && wordMark < 0 && !wordSpoiled)
                    wordMark = int(clean.size()) - 1;
                else
                    wordSpoiled = true;
            }
            continue;  // never spoken; it does not end the word either
        }
        if (isLetter(c)) {
            if (wordStart < 0) wordStart = int(clean.size());
        } else {
            endWord();
        }
        clean.push_back(c == 0 ? U' ' : c);
        origin.push_back(i);
        marked.push_back(0);
    }
    endWord();

    RhvoiceText out;
    out.textLength_ = n;
    out.utf8_.reserve(text.size() * 2);
    out.start_.reserve(text.size() * 2);
    out.end_.reserve(text.size() * 2);
    // The original span of clean characters [a, b).
    auto originalEnd = [&](int b) { return b > 0 ? origin[size_t(b - 1)] + 1 : 0; };
    auto copy = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            const int o = origin[size_t(k)];
            out.append(clean[size_t(k)], o, o + 1);
            if (marked[size_t(k)]) out.append(kCombiningAcute, o, o + 1);
        }
    };

    std::vector<Lexicon::WordSpan> words;
    std::vector<Lexicon::Match> matches;
    if (lexicon && !lexicon->empty()) matches = lexicon->find(clean, &words);
    int from = 0;
    for (const Lexicon::Match& m : matches) {
        // A word the book marks itself is spoken as the book says.
        if (std::any_of(marked.begin() + m.start, marked.begin() + m.start + m.length,
                        [](char f) { return f != 0; }))
            continue;
        const PreparedPronunciation p = lexicon->pronunciation(m.entry);
        if (p.words.empty()) continue;
        copy(from, m.start);
        for (size_t k = 0; k < p.words.size(); ++k) {
            // Pronunciation words pair with the entry's words; extra ones with its last.
            const Lexicon::WordSpan& w = words[size_t(m.firstWord + std::min(int(k), m.words - 1))];
            const int start = origin[size_t(w.start)], end = originalEnd(w.start + w.length);
            if (k > 0) out.append(U' ', start, start);
            int vowel = 0;
            for (const char32_t c : p.words[k]) {
                out.append(c, start, end);
                if (isVowelLetter(c) && vowel++ == p.stressedVowel[k])
                    out.append(kCombiningAcute, start, end);
            }
        }
        from = m.start + m.length;
    }
    copy(from, int(clean.size()));
    return out;
}

}  // namespace zv
