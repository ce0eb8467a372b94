// The rules for words: abbreviations, Roman numerals, acronyms.
#include "NounLexicon.h"
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

namespace {

// Whether capitals can be said as a word: three letters or more, a vowel, no two vowels
// together, one consonant at the start and no more than two together ("ГОСТ", "ВУЗ",
// "НАТО"; not "ЦРУ", "МВД", "ООН" — the last is in the table of words).
bool pronounceable(const std::string& upper) {
    if (upper.size() < 3) return false;
    const std::string& vowels = vocabulary().vowels;
    int consonants = 0, vowelRun = 0;
    bool anyVowel = false;
    for (size_t i = 0; i < upper.size(); ++i) {
        const bool vowel = vowels.find(upper[i]) != std::string::npos;
        if (vowel) {
            anyVowel = true;
            consonants = 0;
            if (++vowelRun > 1) return false;
        } else {
            vowelRun = 0;
            ++consonants;
            if (consonants > 2 || (consonants > 1 && i == 1)) return false;
            const uchar c = uchar(upper[i]);
            if (c == 0xDA || c == 0xDC || c == 0xDB) return false;  // Ъ, Ь, Ы
        }
    }
    return anyVowel;
}

}  // namespace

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

// Acronyms: read as a word when they can be said as one (a syllable rule, and a table of
// those known to be words), else spelled by the names of their letters: "ЕС" "е-эс".
int SpokenBuilder::acronym(const Word& w) {
    const Vocabulary& v = vocabulary();
    const int length = w.end - w.start;
    if (length < 2 || length > 8 || w.marked) return w.end;
    for (int k = w.start; k < w.end; ++k)
        if (!((at(k) >= 0xC0 && at(k) <= 0xDF) || at(k) == 0xA8)) return w.end;
    const std::string upper(s_.substr(size_t(w.start), size_t(length)));
    if (v.acronymWords.count(upper)) return w.end;
    const auto spelled = v.acronymReadings.find(upper);
    if (spelled != v.acronymReadings.end()) {
        replace(w.start, w.end, spelled->second);
        return w.end;
    }
    if (pronounceable(upper) || NounLexicon::instance().analyse(w.lower).found) return w.end;
    std::string words;
    for (int k = w.start; k < w.end; ++k) {
        if (k > w.start) words.push_back('-');
        const uchar c = at(k) == 0xA8 ? 0xC5 : at(k);  // Ё by the name of Е
        words += v.letterNames[size_t(c - 0xC0)];
    }
    replace(w.start, w.end, words);
    return w.end;
}

}  // namespace zv
