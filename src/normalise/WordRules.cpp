// The rules for words: abbreviations, Roman numerals, acronyms.
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

int SpokenBuilder::word(int start) {
    const Word w = wordAt(start);
    if (w.marked) return w.end;
    int r = abbreviation(w);
    if (r >= 0) return r;
    // Roman numerals in context.
    if (isUpper(at(start))) {
        r = romanNumeral(w);
        if (r >= 0) return r;
    }
    return acronym(w);
}

int SpokenBuilder::abbreviation(const Word& w) {
    const Vocabulary& v = vocabulary();
    const int start = w.start;
    const std::string& lw = w.lower;
    const bool capital = isUpper(at(start));
    auto say = [&](int to, std::string words, bool dotEnds) {
        if (capital && !words.empty()) {
            const uchar c = uchar(words[0]);
            if (c >= 0xE0) words[0] = char(c - 0x20);
        }
        if (dotEnds && sentenceEndsAfter(to)) words.push_back('.');
        replace(start, to, words);
        return to;
    };
    const bool dot = at(w.end) == '.';
    // Two-letter abbreviations: "т. е.", "т. д.", "и т. п.", "т. к.", "н. э.".
    if (dot && (lw == W("т") || lw == W("н"))) {
        const int k = skipBlanks(w.end + 1);
        const uchar second = lower(at(k));
        if (at(k + 1) == '.' && !isWordByte(at(k + 2)) && isCyrillic(second)) {
            const std::string* words = nullptr;
            if (lw == W("т")) {
                if (second == 0xE5) words = &v.toEst;         // е
                if (second == 0xE4) words = &v.takDalee;      // д
                if (second == 0xEF) words = &v.tomuPodobnoe;  // п
                if (second == 0xEA) words = &v.takKak;        // к
            } else if (second == 0xFD) {                      // э
                words = &v.nasheyEry;
            }
            if (words) return say(k + 2, *words, true);
        }
    }
    if (dot && lw == W("др")) {
        const Word before = wordBefore(start);
        if (before && before.lower == W("и")) return say(w.end + 1, v.drugie, true);
    }
    if (dot && lw == W("см")) return say(w.end + 1, v.smotri, false);
    if (dot && lw == W("стр")) {
        const Word before = wordBefore(start);
        Case c = before ? periodCase(before) : Nom;
        if (before && before.lower == W("на")) c = Pre;
        int k = start;
        while (k > 0 && isBlank(at(k - 1))) --k;
        if (at(k - 1) == '.') {
            const Word see = wordBefore(k - 1);
            if (see && see.lower == W("см")) c = Acc;
        }
        return say(w.end + 1, v.page->singular[c], false);
    }
    if (lw == W("тыс") || lw == W("млн") || lw == W("млрд")) {
        const std::string& words =
            lw == W("тыс") ? v.tysyach : lw == W("млн") ? v.millionov : v.milliardov;
        return say(w.end + (dot ? 1 : 0), words, dot);
    }
    // "г. Москва": the city.
    if (dot && lw == W("г")) {
        const Word next = wordAfter(w.end + 1);
        if (next && isUpper(at(next.start)) && next.start > w.end + 1) {
            const Word before = wordBefore(start);
            Case c = periodCase(before);
            if (c == Ins && before && before.lower == W("с")) c = Gen;
            const uchar e = uchar(next.lower.back());
            if (c == Pre && before && before.lower != W("о") && (e == 0xF3 || e == 0xFE))
                c = Acc;  // the accusative of the name: "в г. Москву"
            return say(w.end + 1, v.city->singular[c], false);
        }
    }
    return -1;
}

int SpokenBuilder::acronym(const Word& w) {
    const Vocabulary& v = vocabulary();
    const int start = w.start;
    // Acronyms without a vowel: by the names of their letters.
    if (w.end - w.start >= 2 && w.end - w.start <= 8) {
        bool acronym = true;
        for (int k = w.start; k < w.end && acronym; ++k) {
            const uchar c = at(k);
            acronym = c >= 0xC0 && c <= 0xDF && v.vowels.find(char(c)) == std::string::npos;
        }
        if (acronym) {
            std::string words;
            for (int k = w.start; k < w.end; ++k) {
                if (k > w.start) words.push_back('-');
                words += v.letterNames[size_t(at(k) - 0xC0)];
            }
            replace(start, w.end, words);
            return w.end;
        }
    }
    return w.end;
}

// Roman numerals of centuries and chapters: "XIX век", "в XIX в.", "Глава IV".
int SpokenBuilder::romanNumeral(const Word& w) {
    const Vocabulary& v = vocabulary();
    std::string_view text = s_.substr(size_t(w.start), size_t(w.end - w.start));
    const int value = roman(text);
    if (!value) return -1;
    const Word before = wordBefore(w.start);
    // Chapter numbers agree with the word before.
    if (before) {
        const auto ch = v.chapterWords.find(before.lower);
        if (ch != v.chapterWords.end()) {
            std::string words;
            ordinal(words, std::uint64_t(value), ch->second.second, ch->second.first);
            replace(w.start, w.end, words);
            return w.end;
        }
    }
    // A century, or a range of them.
    int last = w.end;
    int second = 0;
    int secondStart = -1, dashFrom = w.end;
    {
        int k = w.end;
        if (isBlank(at(k)) && (at(k + 1) == kEnDash || at(k + 1) == kEmDash)) ++k;
        if (at(k) == '-' || at(k) == kEnDash || at(k) == kEmDash) {
            int m = k + 1;
            if (isBlank(at(m))) ++m;
            const Word r = wordAt(m);
            if (r && !r.marked) {
                second = roman(s_.substr(size_t(r.start), size_t(r.end - r.start)));
                if (second) {
                    secondStart = m;
                    last = r.end;
                }
            }
        }
    }
    const Word next = wordAfter(last);
    if (!next || next.marked) return -1;
    const bool dot = at(next.end) == '.';
    Case c = Nom;
    bool plural = false;
    bool abbreviation = false;
    const auto form = v.centuryForms.find(next.lower);
    if (dot && (next.lower == W("в") || next.lower == W("вв"))) {
        c = periodCase(before);
        plural = next.lower.size() == 2 || second;
        abbreviation = true;
    } else if (form != v.centuryForms.end()) {
        c = form->second;
        if (c == Gen && second && (before.lower == W("в") || before.lower == W("во")))
            c = Pre;
    } else {
        return -1;
    }
    std::string words;
    ordinal(words, std::uint64_t(value), c, Masc);
    replace(w.start, w.end, words);
    if (second) {
        replace(dashFrom, secondStart, v.dash);
        std::string more;
        ordinal(more, std::uint64_t(second), c, Masc);
        replace(secondStart, last, more);
    }
    if (abbreviation) {
        std::string noun = plural ? v.century->plural[c] : v.century->singular[c];
        if (sentenceEndsAfter(next.end + 1)) noun.push_back('.');
        replace(next.start, next.end + 1, noun);
        return next.end + 1;
    }
    return last;
}

}  // namespace zv
