// Roman numerals: centuries and chapters, rulers' names ("Екатерина II", "при Иване IV")
// and the nouns they number ("XX съезд").
#include "NounLexicon.h"
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

namespace {

// Only numerals of I, V and X (to 39) number rulers and gatherings; "CD", "XL", "MM"
// before a word are more often letters.
bool smallNumeral(std::string_view text) {
    for (const char c : text)
        if (c != 'I' && c != 'V' && c != 'X' && uchar(c) != 0xD5 && uchar(c) != 0xB2) return false;
    return true;
}

void capitalise(std::string& words) {
    if (words.empty()) return;
    uchar& c = reinterpret_cast<uchar&>(words[0]);
    if (c >= 0xE0) c = uchar(c - 0x20);
    else if (c == 0xB8) c = 0xA8;
}

}  // namespace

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
    if (!next || next.marked) return second ? -1 : romanAfterName(w, value, before);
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
        if (second) return -1;
        const int r = romanAfterName(w, value, before);
        return r >= 0 ? r : romanBeforeNoun(w, value, before, next);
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


// "Екатерина II", "при Иване IV", "Карлу V", "Петра I": an ordinal in the name's case and
// gender, with a capital. A name is a known ruler's name, or a capitalised word inside a
// sentence that is no common noun; a common noun before ("Приложение II") is agreed with.
int SpokenBuilder::romanAfterName(const Word& w, int value, const Word& before) {
    if (!before || before.marked || before.end + 1 != w.start || !isUpper(at(before.start)) ||
        before.end - before.start < 2 || isUpper(at(before.start + 1)))
        return -1;
    if ((w.end - w.start == 1 && isCyrillic(at(w.start))) || !isCyrillic(at(before.start)) ||
        !smallNumeral(s_.substr(size_t(w.start), size_t(w.end - w.start))))
        return -1;  // "С", "Х" alone are letters
    int k = before.start;
    while (k > 0 && isBlank(at(k - 1))) --k;
    const uchar previous = at(k - 1);
    const bool inside = k > 0 && previous != '\n' && previous != '\r' && !isSentenceStop(previous);
    const NameForm name = nameForm(before.lower, wordBefore(before.start), inside);
    std::string words;
    if (name.found) {
        ordinal(words, std::uint64_t(value), name.c, name.gender);
        capitalise(words);
    } else {
        const NounForm noun = NounLexicon::instance().analyse(before.lower);
        if (!noun.found) return -1;
        bool plural = false;
        const Case c = formCase(noun, wordBefore(before.start).lower, plural);
        ordinal(words, std::uint64_t(value), c, plural || noun.gender == Plural ? Plural : noun.gender);
    }
    replace(w.start, w.end, words);
    return w.end;
}

// "II съезд", "на XX съезде": the ordinal agrees with the noun after it.
int SpokenBuilder::romanBeforeNoun(const Word& w, int value, const Word& before, const Word& next) {
    if ((w.end - w.start == 1 && isCyrillic(at(w.start))) ||
        !smallNumeral(s_.substr(size_t(w.start), size_t(w.end - w.start))))
        return -1;
    if (!next || next.start == w.end || isUpper(at(next.start))) return -1;
    const NounForm noun = NounLexicon::instance().analyse(next.lower);
    if (!noun.found) return -1;
    bool plural = false;
    const Case c = formCase(noun, before ? before.lower : std::string(), plural);
    std::string words;
    ordinal(words, std::uint64_t(value), c, plural || noun.gender == Plural ? Plural : noun.gender);
    if (isUpper(at(w.start)) && w.start == 0) capitalise(words);
    replace(w.start, w.end, words);
    return w.end;
}

// The case of a noun's form that the preposition before it settles.
Case SpokenBuilder::formCase(const NounForm& f, const std::string& prep, bool& plural) const {
    const Vocabulary& v = vocabulary();
    Case c = CaseCount;
    const auto p = v.prepositions.find(prep);
    if (p != v.prepositions.end()) {
        if (f.has(p->second.second) && !f.has(p->second.first)) c = p->second.second;
        else if (f.has(p->second.first)) c = p->second.first;
        else if (f.has(p->second.second)) c = p->second.second;
    }
    if (c == CaseCount) {
        c = Nom;
        for (int k = 0; k < CaseCount; ++k)
            if (f.has(Case(k))) {
                c = Case(k);
                break;
            }
    }
    plural = !((f.singular >> c) & 1u) && ((f.plural >> c) & 1u);
    return c;
}

// A ruler's name and the case its ending shows: from the table of names, else from the
// ending of a name the table lacks.
SpokenBuilder::NameForm SpokenBuilder::nameForm(const std::string& lowerName, const Word& before,
                                                bool inside) const {
    const Vocabulary& v = vocabulary();
    struct Ending {
        const char* ending;
        const char* lemmaEnding;
        Gender g;
        Case c;
    };
    static const Ending endings[] = {
        {"", "", Masc, Nom},     {"а", "", Masc, Gen},    {"у", "", Masc, Dat},
        {"ом", "", Masc, Ins},   {"е", "", Masc, Pre},    {"й", "й", Masc, Nom},
        {"я", "й", Masc, Gen},   {"ю", "й", Masc, Dat},   {"ем", "й", Masc, Ins},
        {"е", "й", Masc, Pre},   {"ь", "ь", Masc, Nom},   {"я", "ь", Masc, Gen},
        {"ю", "ь", Masc, Dat},   {"ем", "ь", Masc, Ins},  {"е", "ь", Masc, Pre},
        {"а", "а", Fem, Nom},    {"ы", "а", Fem, Gen},    {"и", "а", Fem, Gen},
        {"е", "а", Fem, Dat},    {"у", "а", Fem, Acc},    {"ой", "а", Fem, Ins},
        {"ей", "а", Fem, Ins},   {"я", "я", Fem, Nom},    {"и", "я", Fem, Gen},
        {"ю", "я", Fem, Acc},    {"ей", "я", Fem, Ins},
    };
    // A name the table lacks shows its case by its ending alone, the longest first; "-а"
    // is taken for a woman's name.
    static const Ending guesses[] = {
        {"ом", "", Masc, Ins}, {"ем", "", Masc, Ins}, {"ой", "", Fem, Ins}, {"ей", "", Fem, Ins},
        {"а", "", Fem, Nom},   {"я", "", Fem, Nom},   {"ы", "", Fem, Gen},  {"и", "", Fem, Gen},
        {"у", "", Masc, Dat},  {"ю", "", Masc, Dat},  {"е", "", Masc, Pre}, {"", "", Masc, Nom}};
    NameForm f;
    for (const Ending& e : endings) {
        const std::string& ending = W(e.ending);
        if (lowerName.size() <= ending.size() + 1 ||
            lowerName.compare(lowerName.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const std::string stem = lowerName.substr(0, lowerName.size() - ending.size());
        const Gender* g = nullptr;
        if (const auto n = v.names.find(stem + W(e.lemmaEnding)); n != v.names.end())
            g = &n->second;
        else if (const auto o = v.nameStems.find(stem); !*e.lemmaEnding && o != v.nameStems.end())
            g = &o->second;
        if (!g || *g != e.g) continue;
        f = {true, e.g, e.c};
        break;
    }
    if (!f.found && inside && !NounLexicon::instance().analyse(lowerName).found)
        for (const Ending& e : guesses)
            if (endsExactly(lowerName, e.ending) && lowerName.size() > 2) {
                f = {true, e.g, e.c};
                break;
            }
    if (!f.found) return f;
    // "-е" of a man's name is the prepositional; a woman's, the dative or prepositional
    // alike. An accusative man reads as his genitive ("за Петра Первого").
    if (f.gender == Fem && f.c == Dat && before && prepositional(before.lower)) f.c = Pre;
    return f;
}

}  // namespace zv
