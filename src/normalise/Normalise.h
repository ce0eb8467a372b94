#pragma once
// A Russian text as a reader says it: numbers in words in the case and gender that the
// preposition before and the noun after ask for, years and dates as ordinals, Roman
// centuries and chapter numbers, time, percent, money, units, the common abbreviations,
// and acronyms without a vowel spelled by their letter names. Everything else, stress
// marks included, stays as it is. Windows-1251 in, Windows-1251 out.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

class SpokenText {
public:
    const std::string& text() const { return text_; }
    bool changed() const { return !segments_.empty(); }
    // A span of text() as the span of the input it was made from: a word of "тысяча
    // восемьсот двенадцатом" gives the "1812" it came from; unchanged text maps one to one.
    // length 0 gives the position alone (outLength 0).
    void toOriginal(int start, int length, int& outStart, int& outLength) const;
    int originalOf(int position) const;  // the input offset a spoken byte comes from

private:
    friend class SpokenBuilder;
    struct Segment {
        int spokenStart = 0, spokenEnd = 0;
        int originalStart = 0, originalEnd = 0;
    };
    // [first, last) of the input that spoken byte position stands for.
    std::pair<int, int> rangeOf(int position) const;
    std::string text_;
    std::vector<Segment> segments_;
    int originalLength_ = 0;
};

// keep: spans [start, start + length) of the input that stay as written, sorted (the
// stress dictionary's words: the dictionary speaks them, not the normaliser).
SpokenText normaliseRussian(std::string_view cp1251,
                            const std::vector<std::pair<int, int>>& keep = {});

}  // namespace zv
