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
    if (isLatin(at(start)) && (isDigit(at(w.end)) || (isBlank(at(w.end)) && isDigit(at(w.end + 1))))) {
        const auto unit = vocabulary().units.find(w.lower);
        if (unit != vocabulary().units.end() && vocabulary().currencies.count(unit->second.noun))
            return number(start);  // "GBP 5"
    }
    int r = abbreviation(w);
    if (r >= 0) return r;
    // Roman numerals in context.
    if (isUpper(at(start))) {
        r = romanNumeral(w);
        if (r >= 0) return r;
    }
    return acronym(w);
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
    // A word in capitals with vowels among others in capitals is a heading or a shout
    // ("ЧАСТЬ ВТОРАЯ", "ОН УШЁЛ"), and a long one is rarely spelled: both stay words.
    int vowels = 0;
    for (const char c : upper) vowels += v.vowels.find(c) != std::string::npos;
    if (vowels > 0) {
        const auto capitals = [&](const Word& n) {
            if (!n || n.end - n.start < 2) return false;
            for (int k = n.start; k < n.end; ++k)
                if (!((at(k) >= 0xC0 && at(k) <= 0xDF) || at(k) == 0xA8)) return false;
            return true;
        };
        if (length > 5 || (length > 3 && vowels > 1) || capitals(wordBefore(w.start)) ||
            capitals(wordAfter(w.end)))
            return w.end;
    }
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
