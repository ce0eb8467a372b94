// Abbreviations: the two-letter ones ("т. е."), those with a fixed reading ("напр."),
// and nouns before a number or a name, read in the case the word before gives them, the
// context choosing between two readings ("ст. 5" статья, "ст. Луговая" станция).
#include "NounLexicon.h"
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

// "т. н." agrees with what it names: the ending of an adjective after it ("т. н. Смутное
// время" "так называемое"), else the gender of a noun the lexicon knows.
std::string SpokenBuilder::soCalled(const Word& next, bool oblique) const {
    static const char* const endings[][2] = {
        {"ого", "ого"}, {"его", "ого"}, {"ому", "ому"}, {"ему", "ому"}, {"ыми", "ыми"},
        {"ими", "ыми"}, {"ый", "ый"},   {"ий", "ый"},   {"ая", "ая"},   {"яя", "ая"},
        {"ое", "ое"},   {"ее", "ое"},   {"ые", "ые"},   {"ие", "ые"},   {"ую", "ую"},
        {"юю", "ую"},   {"ых", "ых"},   {"их", "ых"},   {"ым", "ым"},   {"им", "ым"}};
    std::string words = W("так называем");
    if (next && next.lower.size() >= 5) {
        for (const auto& e : endings)
            if (endsExactly(next.lower, e[0])) return words + W(e[1]);
        // "-ой" is a feminine's oblique case after a preposition ("о т. н. Северной войне"),
        // else a masculine's nominative.
        if (endsExactly(next.lower, "ой") || endsExactly(next.lower, "ей"))
            return words + W(oblique ? "ой" : "ый");
    }
    const NounForm noun = next ? NounLexicon::instance().analyse(next.lower) : NounForm();
    const char* nominative[] = {"ый", "ая", "ое", "ые"};
    return words + W(nominative[noun.found ? noun.gender : Masc]);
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
    // Two-letter abbreviations: "т. е.", "т. д.", "и т. п.", "т. к.", "н. э.", "т. н.",
    // "т. о.", "в т. ч.".
    if (dot && (lw == W("т") || lw == W("н"))) {
        const int k = skipBlanks(w.end + 1);
        const uchar second = lower(at(k));
        if (at(k + 1) == '.' && !isWordByte(at(k + 2)) && isCyrillic(second)) {
            const std::string* words = nullptr;
            bool ends = true;
            if (lw == W("т")) {
                if (second == 0xE5) words = &v.toEst;         // е
                if (second == 0xE4) words = &v.takDalee;      // д
                if (second == 0xEF) words = &v.tomuPodobnoe;  // п
                if (second == 0xEA) words = &v.takKak;        // к
                if (second == 0xED) {  // н
                    const Word before = wordBefore(start);
                    const bool oblique = before && vocabulary().prepositions.count(before.lower);
                    return say(k + 2, soCalled(wordAfter(k + 2), oblique), false);
                }
                if (second == 0xEE) words = &v.takimObrazom, ends = false;   // о
                const Word before = wordBefore(start);
                if (second == 0xF7 && before && before.lower == W("в"))      // ч
                    words = &v.tomChisle, ends = false;
            } else if (second == 0xFD) {                      // э
                words = &v.nasheyEry;
            }
            if (words) return say(k + 2, *words, ends);
        }
    }
    if (dot) {
        const auto fixed = v.fixedAbbreviations.find(lw);
        if (fixed != v.fixedAbbreviations.end()) {
            const Word before = wordBefore(start);
            const auto& f = fixed->second;
            if (f.after.empty() || (before && before.lower == f.after))
                return say(w.end + 1, f.words, f.mayEnd);
        }
    }
    const int r = nounAbbreviation(w);
    if (r >= 0) return r;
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


// "ул. Садовая", "на ул. Садовой", "д. 5, стр. 2", "см. рис. 3", "проф. Иванов": the noun
// before a number or a name.
int SpokenBuilder::nounAbbreviation(const Word& w) {
    if (at(w.end) != '.' && at(w.end) != '-') return -1;
    const Vocabulary& v = vocabulary();
    std::string key = w.lower;
    int end = w.end;
    // "р-н", "д-р", "г-н", "г-жа".
    if (at(end) == '-' && isLetter(at(end + 1))) {
        const Word tail = wordAt(end + 1);
        if (tail.end - tail.start <= 2 && v.nounAbbreviations.count(key + '-' + tail.lower)) {
            key += '-' + tail.lower;
            end = tail.end;
        }
    }
    const auto found = v.nounAbbreviations.find(key);
    if (found == v.nounAbbreviations.end()) return -1;
    const bool hyphenated = end != w.end;
    if (!hyphenated && at(end) != '.') return -1;
    const int to = hyphenated ? end : end + 1;
    const int k = skipBlanks(to);
    const bool number = isDigit(at(k));
    const bool name = isUpper(at(k)) && isLetter(at(k + 1)) && !isUpper(at(k + 1));
    const Vocabulary::NounAbbreviation& a = found->second;
    Word before = wordBefore(w.start);
    // "в Тверской обл.", "Ленинский р-н": a place after its adjective.
    const bool adjective = !number && !name && before && isUpper(at(before.start)) &&
                           !a.atName[Nom].empty() && a.afterAdjective &&
                           (endsExactly(before.lower, "ий") || endsExactly(before.lower, "ый") ||
                            endsExactly(before.lower, "ой") || endsExactly(before.lower, "ая") ||
                            endsExactly(before.lower, "ую") || endsExactly(before.lower, "ом") ||
                            endsExactly(before.lower, "ей"));
    if (!number && !name && !adjective) return -1;
    // A capital letter alone before a name is an initial: "Д. Иванов", "С. Петров".
    if (isUpper(at(w.start)) && !number && w.end - w.start == 1) return -1;
    const Forms* forms = number ? &a.atNumber : &a.atName;
    if (number && !a.inAddress[Nom].empty() && afterHouseNumber(w.start)) forms = &a.inAddress;
    if ((*forms)[Nom].empty()) return -1;
    // The case: the preposition before, or one word further past an adjective ("в
    // Московской обл."), "см." before it asks for the accusative.
    int b = w.start;
    while (b > 0 && isBlank(at(b - 1))) --b;
    Case c = Nom;
    if (!before && at(b - 1) == '.') {
        const Word see = wordBefore(b - 1);
        if (see && see.lower == W("см")) c = Acc;
    } else if (before) {
        c = nounCase(before);
        if (c == Nom && !v.prepositions.count(before.lower)) {
            const Word further = wordBefore(before.start);
            if (further && v.prepositions.count(further.lower)) c = nounCase(further);
        }
    }
    if (adjective) {
        // The adjective's own case: "Тверской" after "в" is the prepositional.
        const Word further = wordBefore(before.start);
        c = further && v.prepositions.count(further.lower) ? nounCase(further) : Nom;
        if (c == Nom && !endsExactly(before.lower, "ий") && !endsExactly(before.lower, "ый") &&
            !endsExactly(before.lower, "ая"))
            c = Gen;
    }
    // A title takes the case its name shows: "проф. Преображенского", "с акад. Павловым".
    if (a.title && name) {
        const Word person = wordAfter(to);
        const std::string& p = person.lower;
        if (endsExactly(p, "ого") || endsExactly(p, "его")) c = Gen;
        else if (endsExactly(p, "ому") || endsExactly(p, "ему")) c = Dat;
        else if (endsExactly(p, "ым") || endsExactly(p, "ом") || endsExactly(p, "ем")) c = Ins;
    }
    std::string words = (*forms)[c];
    if (isUpper(at(w.start))) {
        const uchar first = uchar(words[0]);
        if (first >= 0xE0) words[0] = char(first - 0x20);
    }
    if (adjective && at(to - 1) == '.' && sentenceEndsAfter(to)) words.push_back('.');
    replace(w.start, to, words);
    return to;
}

// Whether a house number comes before: "д. 5, стр. 2", "корп. 3 стр. 1".
bool SpokenBuilder::afterHouseNumber(int start) const {
    int k = start;
    while (k > 0 && (isBlank(at(k - 1)) || at(k - 1) == ',')) --k;
    const int digitsEnd = k;
    while (k > 0 && (isDigit(at(k - 1)) || (isLetter(at(k - 1)) && isDigit(at(k - 2)))) && digitsEnd - k < 8) --k;
    if (k == digitsEnd) return false;
    while (k > 0 && isBlank(at(k - 1))) --k;
    if (at(k - 1) != '.') return false;
    const Word house = wordBefore(k - 1);
    return house && (house.lower == W("д") || house.lower == W("корп") || house.lower == W("дом"));
}

}  // namespace zv
