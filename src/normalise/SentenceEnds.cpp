#include "SentenceEnds.h"

#include "Cp1251.h"

#include <string>
#include <unordered_map>

namespace zv {

namespace {

using uchar = unsigned char;

bool isLower(uchar c) { return (c >= 0xE0) || c == 0xB8 || (c >= 'a' && c <= 'z'); }
bool isUpper(uchar c) { return (c >= 0xC0 && c <= 0xDF) || c == 0xA8 || (c >= 'A' && c <= 'Z'); }
bool isLetter(uchar c) { return isLower(c) || isUpper(c); }
bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
bool isSpace(uchar c) { return c == ' ' || c == '\t' || c == 0xA0; }
bool isBreak(uchar c) { return c == '\r' || c == '\n'; }
uchar lower(uchar c) {
    if ((c >= 0xC0 && c <= 0xDF) || (c >= 'A' && c <= 'Z')) return uchar(c + 0x20);
    return c == 0xA8 ? 0xB8 : c;
}
// Closing quotes and brackets that belong to the sentence before them.
bool closes(uchar c) { return c == '"' || c == 0xBB || c == ')' || c == 0x94; }
bool isRomanLetter(uchar c) {
    return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C' || c == 'D' || c == 'M' ||
           c == 0xB2 || c == 0xD5 || c == 0xD1 || c == 0xCC;  // the Cyrillic look-alikes
}

enum Kind : char {
    Inner_ = 1,   // goes on before a capital
    Final_,       // ends before a capital
    Period,       // "г.", "гг.", "в.", "вв.": decided by the number before
    Unit,         // a unit after a number (Final), else as the second field says
};

struct Entry {
    Kind kind;
    Abbreviation alone = Abbreviation::Inner;  // a Unit's reading without a number
};

const std::unordered_map<std::string, Entry>& words() {
    static const std::unordered_map<std::string, Entry> table = [] {
        std::unordered_map<std::string, Entry> t;
        for (const char* w : {"см", "стр", "с", "гл", "им", "ул", "напр", "ср", "рис", "табл",
                              "проф", "акад", "св", "ст", "ок", "т", "д", "кв", "обл", "р",
                              "оз", "тов", "гр", "пос", "дер", "сб", "изд", "пер", "илл",
                              "прим", "ред", "корп", "пл", "доц", "пп", "просп", "наб", "кн"})
            t[cp1251(w)] = {Inner_};
        for (const char* w : {"др", "пр", "руб", "коп", "тыс", "долл", "экз", "шт", "млн",
                              "млрд", "проч"})
            t[cp1251(w)] = {Final_};
        for (const char* w : {"г", "гг", "в", "вв"}) t[cp1251(w)] = {Period};
        // Units: "5 см. Потом" ends the sentence, "см. рис. 2" goes on.
        for (const char* w : {"см", "мм", "км", "м", "кг", "л", "ч", "мин", "сек"})
            t[cp1251(w)] = {Unit, Abbreviation::Inner};
        t[cp1251("мин")].alone = Abbreviation::None;
        t[cp1251("сек")].alone = Abbreviation::None;
        return t;
    }();
    return table;
}

// Two one-letter parts: "т. е.", "и т. д.".
Abbreviation pairReading(uchar first, uchar second) {
    const uchar t = 0xF2, n = 0xED;  // т, н
    if (first == t && (second == 0xE5 || second == 0xEA)) return Abbreviation::Inner;  // е, к
    if (first == t && (second == 0xE4 || second == 0xEF)) return Abbreviation::Final;  // д, п
    if (first == n && second == 0xFD) return Abbreviation::Final;                       // э
    return Abbreviation::None;
}

// The prepositions that put a year or a century inside the sentence: "в 1812 г. Наполеон".
bool isPreposition(const std::string& w) {
    static const std::unordered_map<std::string, bool> table = [] {
        std::unordered_map<std::string, bool> t;
        for (const char* p : {"в", "во", "с", "со", "к", "ко", "по", "до", "от", "из", "за",
                              "на", "о", "об", "при", "после", "около", "через", "между", "перед",
                              "под", "над", "у", "для", "без", "про", "начиная", "середины",
                              "начала", "конца"})
            t[cp1251(p)] = true;
        return t;
    }();
    return table.count(w) != 0;
}

// Whether a number (Arabic, Roman, a range of them) ends right before `end`, past blanks;
// `prepositionBefore` tells whether a preposition stands before it.
bool numberBefore(std::string_view s, std::size_t end, bool& prepositionBefore) {
    std::size_t i = end;
    int blanks = 0;
    while (i > 0 && isSpace(uchar(s[i - 1])) && blanks < 3) --i, ++blanks;
    const std::size_t numberEnd = i;
    // Digits, digit groups, Roman letters and the dash of a range; at most 40 bytes back.
    while (i > 0 && numberEnd - i < 40) {
        const uchar c = uchar(s[i - 1]);
        if (isDigit(c) || isRomanLetter(c) || c == '-' || c == 0x96 || c == 0x97 ||
            (isSpace(c) && i >= 2 && (isDigit(uchar(s[i - 2])) || uchar(s[i - 2]) == 0x96 ||
                                      uchar(s[i - 2]) == 0x97 || isRomanLetter(uchar(s[i - 2])))))
            --i;
        else
            break;
    }
    if (i == numberEnd) return false;
    // A Roman word must stand alone and be all Roman letters; digits must be there otherwise.
    bool digit = false;
    for (std::size_t k = i; k < numberEnd; ++k) digit = digit || isDigit(uchar(s[k]));
    if (i > 0 && isLetter(uchar(s[i - 1]))) return false;  // "ДВ" inside a word
    if (!digit) {
        bool roman = true;
        for (std::size_t k = i; k < numberEnd && roman; ++k)
            roman = isRomanLetter(uchar(s[k])) || isSpace(uchar(s[k])) || uchar(s[k]) == '-' ||
                    uchar(s[k]) == 0x96 || uchar(s[k]) == 0x97;
        if (!roman) return false;
    }
    // The word before the number.
    std::size_t w = i;
    blanks = 0;
    while (w > 0 && isSpace(uchar(s[w - 1])) && blanks < 3) --w, ++blanks;
    const std::size_t wordEnd = w;
    while (w > 0 && isLetter(uchar(s[w - 1])) && wordEnd - w < 10) --w;
    prepositionBefore = false;
    if (w < wordEnd && !(w > 0 && isLetter(uchar(s[w - 1])))) {
        std::string p;
        for (std::size_t k = w; k < wordEnd; ++k) p.push_back(char(lower(uchar(s[k]))));
        prepositionBefore = isPreposition(p);
    }
    return true;
}

}  // namespace

bool isSentenceStop(unsigned char c) { return c == '.' || c == '!' || c == '?' || c == 0x85; }

std::size_t pastStops(std::string_view s, std::size_t stop) {
    std::size_t j = stop;
    while (j < s.size() && (isSentenceStop(uchar(s[j])) || closes(uchar(s[j])))) ++j;
    return j;
}

Abbreviation abbreviationAt(std::string_view s, std::size_t dot) {
    if (dot >= s.size() || s[dot] != '.') return Abbreviation::None;
    std::size_t start = dot;
    while (start > 0 && isLetter(uchar(s[start - 1])) && dot - start < 8) --start;
    if (start == dot || (start > 0 && (isLetter(uchar(s[start - 1])) || isDigit(uchar(s[start - 1])))))
        return Abbreviation::None;
    std::string w;
    for (std::size_t k = start; k < dot; ++k) w.push_back(char(lower(uchar(s[k]))));
    // The second part of "т. е.": a one-letter word after another one with its stop.
    if (w.size() == 1) {
        std::size_t k = start;
        int blanks = 0;
        while (k > 0 && isSpace(uchar(s[k - 1])) && blanks < 2) --k, ++blanks;
        if (k >= 2 && s[k - 1] == '.' && isLetter(uchar(s[k - 2])) &&
            (k == 2 || !isLetter(uchar(s[k - 3])))) {
            const Abbreviation pair = pairReading(lower(uchar(s[k - 2])), uchar(w[0]));
            if (pair != Abbreviation::None) return pair;
        }
    }
    const auto it = words().find(w);
    bool preposition = false;
    if (it != words().end()) {
        switch (it->second.kind) {
        case Inner_: break;
        case Final_: return Abbreviation::Final;
        case Period:
            // After a number: inside the sentence when a preposition governs it
            // ("в 1812 г. Наполеон"), else the year closes what was said ("1945 г. Конец").
            if (numberBefore(s, start, preposition))
                return preposition ? Abbreviation::Inner : Abbreviation::Final;
            break;
        case Unit:
            if (numberBefore(s, start, preposition)) return Abbreviation::Final;
            if (it->second.alone != Abbreviation::Inner) return it->second.alone;
            break;
        }
        // "А. С. Пушкин" below reads a capital one-letter word as an initial too.
        return Abbreviation::Inner;
    }
    // An initial: one capital letter.
    if (w.size() == 1 && isUpper(uchar(s[start]))) return Abbreviation::Inner;
    return Abbreviation::None;
}

bool endsSentence(std::string_view s, std::size_t stop) {
    if (stop >= s.size() || !isSentenceStop(uchar(s[stop]))) return false;
    const std::size_t j = pastStops(s, stop);
    bool dots = false, other = false;
    for (std::size_t k = stop; k < j; ++k) {
        const uchar c = uchar(s[k]);
        if (c == '.' && k > stop) dots = true;
        if (c == '!' || c == '?' || c == 0x85) other = true;
    }
    if (j >= s.size()) return true;
    const uchar after = uchar(s[j]);
    if (!isSpace(after) && !isBreak(after)) return false;  // "3.5", "т.е.", "www.site"
    if (other && s[stop] != '.') return true;
    std::size_t k = j;
    while (k < s.size() && isSpace(uchar(s[k]))) ++k;
    if (k >= s.size() || isBreak(uchar(s[k]))) return true;
    const uchar next = uchar(s[k]);
    if (isLower(next)) return false;
    if (other || dots) return true;
    switch (abbreviationAt(s, stop)) {
    case Abbreviation::None: return true;
    case Abbreviation::Inner: return false;
    case Abbreviation::Final: return !isDigit(next);  // "1 руб. 50 коп."
    }
    return true;
}

}  // namespace zv
