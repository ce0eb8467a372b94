#pragma once
// The normaliser at work: it walks the Windows-1251 text once, copies what stays and
// replaces numbers, abbreviations and acronyms with words, keeping the map back to the
// input. The rules live in NumberRules.cpp and WordRules.cpp, one function a family.
#include "Chars.h"
#include "NounLexicon.h"
#include "Normalise.h"
#include "SentenceEnds.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

namespace norm {

struct Word {
    int start = -1, end = -1;
    std::string lower;  // without stress marks
    bool marked = false;
    explicit operator bool() const { return start >= 0; }
};

struct Integer {
    int start = 0, end = 0;
    std::uint64_t value = 0;
    bool inRange = false;
};

// A number as the rules found it: its sign, its value or range, a decimal part, and the
// words around it.
struct NumberSpan {
    int start = 0;                // the sign or the first digit
    bool minus = false, dollar = false;  // dollar: a currency sign before it ("$5", "€5")
    const numwords::Noun* currency = nullptr;
    Integer a, b;                 // b: the second of a range
    bool range = false;
    int dashFrom = 0, dashTo = 0;  // the dash of a range
    int fractionEnd = -1;          // past the decimal part, or -1
    std::uint64_t fraction = 0;
    int last = 0;                 // past the whole number
    std::uint64_t count = 0;      // the value the noun agrees with
    Word before, next;            // the words around it
    std::string prep;             // before's lowercase text, or empty
    bool dotAfter = false, percent = false;
    bool shared = false;          // next is the noun after a second number: "5 и 6 часами"
    int after = 0;                // where next or the sign starts
    std::string words;            // what comes first: "минус"
};

// Whether w ends in e with more than one letter before it.
inline bool ends(const std::string& w, const char* e) {
    const std::string& ending = W(e);
    return w.size() > ending.size() + 1 &&
           w.compare(w.size() - ending.size(), ending.size(), ending) == 0;
}

inline bool endsExactly(const std::string& w, const char* e) {
    const std::string& ending = W(e);
    return w.size() >= ending.size() &&
           w.compare(w.size() - ending.size(), ending.size(), ending) == 0;
}

// "о", "об", "при": a count after them is in the prepositional whatever follows.
inline bool prepositional(const std::string& prep) {
    const auto p = vocabulary().prepositions.find(prep);
    return p != vocabulary().prepositions.end() && p->second.first == numwords::Pre;
}

}  // namespace norm

class SpokenBuilder {
public:
    SpokenBuilder(std::string_view in, const std::vector<std::pair<int, int>>& keep)
        : s_(in), keep_(keep) {
        out_.text_.reserve(in.size() + in.size() / 8);
        out_.originalLength_ = int(in.size());
    }

    SpokenText run();

private:
    using Word = norm::Word;
    using Integer = norm::Integer;
    using NumberSpan = norm::NumberSpan;
    using Case = numwords::Case;
    using Gender = numwords::Gender;
    using Noun = numwords::Noun;

    norm::uchar at(int i) const {
        return i >= 0 && i < int(s_.size()) ? norm::uchar(s_[size_t(i)]) : 0;
    }
    int size() const { return int(s_.size()); }
    bool kept(int from, int to);
    void flushTo(int position) {
        if (position > copied_)
            out_.text_.append(s_.substr(size_t(copied_), size_t(position - copied_)));
        copied_ = std::max(copied_, position);
    }
    void replace(int from, int to, const std::string& words);
    Word wordAt(int start) const;
    Word wordAfter(int position) const;   // past blanks
    Word wordBefore(int position) const;  // before blanks
    int skipBlanks(int i) const {
        int k = 0;
        while (k < 3 && norm::isBlank(at(i))) ++i, ++k;
        return i;
    }
    // Whether the stop just before i, which the words replace, ends the sentence.
    bool sentenceEndsAfter(int i) const { return endsSentence(s_, size_t(i - 1)); }

    Integer integerAt(int i) const;
    Case prepositionCase(const std::string& prep, Case hint, bool accusative) const;
    Case periodCase(const Word& before) const;
    Case nounCase(const Word& before) const;
    // The case the phrase gives a count: the preposition or the governing word before it,
    // "не было", or the preposition before the first of a pair ("между 5 и 6").
    Case phraseCase(const NumberSpan& n, Case hint, bool accusative) const;
    std::string pairPreposition(const Word& connector) const;
    void sharedNoun(NumberSpan& n) const;

    // Numbers (NumberRules.cpp).
    int number(int i);
    int ordinalWithSuffix(NumberSpan& n);
    int clockTime(NumberSpan& n);
    void readDecimal(NumberSpan& n);
    void readRange(NumberSpan& n);
    int moneyOrPercent(NumberSpan& n);
    int unit(NumberSpan& n);
    int period(NumberSpan& n);
    int date(NumberSpan& n);
    int count(NumberSpan& n);
    // Signs, units, fractions, dates with points (SignRules.cpp), telephones (Telephone.cpp).
    int signAfter(NumberSpan& n);
    int squareOrCube(NumberSpan& n, const Noun* unit, int unitEnd);
    int perUnit(NumberSpan& n, const Noun* unit, int unitEnd);
    int fraction(NumberSpan& n);
    int pointedNumber(NumberSpan& n);
    int numericDate(NumberSpan& n);
    int telephone(int i);
    int sectionSign(int i);
    int collective(NumberSpan& n, Case c, bool animate);
    // The number's words from say(out, value, second), the range's second too.
    template <class Say>
    void emitNumbers(const NumberSpan& n, Say&& say);
    void sayDecimal(const NumberSpan& n, std::string& out, Case c) const;
    int sayCount(const NumberSpan& n, const Noun* unit, Case c, Gender g, int unitFrom,
                 int unitTo, bool restoreDot);

    // Words (WordRules.cpp).
    int word(int start);
    int abbreviation(const Word& w);
    int nounAbbreviation(const Word& w);
    std::string soCalled(const Word& next, bool oblique) const;
    bool afterHouseNumber(int start) const;
    int acronym(const Word& w);
    int romanNumeral(const Word& w);
    int romanAfterName(const Word& w, int value, const Word& before);
    int romanBeforeNoun(const Word& w, int value, const Word& before, const Word& next);
    struct NameForm {
        bool found = false;
        Gender gender = numwords::Masc;
        Case c = numwords::Nom;
    };
    NameForm nameForm(const std::string& lowerName, const Word& before, bool inside) const;
    Case formCase(const norm::NounForm& f, const std::string& prep, bool& plural) const;

    std::string_view s_;
    const std::vector<std::pair<int, int>>& keep_;
    size_t keepIndex_ = 0;
    int copied_ = 0;
    SpokenText out_;
};

template <class Say>
inline void SpokenBuilder::emitNumbers(const NumberSpan& n, Say&& say) {
    std::string first = n.words;
    say(first, n.a.value, false);
    if (n.fractionEnd >= 0) {
        replace(n.start, n.fractionEnd, first);
        return;
    }
    replace(n.start, n.a.end, first);
    if (n.range) {
        replace(n.dashFrom, n.dashTo, norm::vocabulary().dash);
        std::string second;
        say(second, n.b.value, true);
        replace(n.b.start, n.b.end, second);
    }
}

}  // namespace zv
