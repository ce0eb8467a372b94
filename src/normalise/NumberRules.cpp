// The rules for numbers: one function a family, tried in turn by number().
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;


// Reads the number at i and returns the offset where run() goes on. A rule answers -1 when the
// text is not its own, and the first other answer ends the search, so the order of the rules is
// their priority. The fields of n are filled in step by step between the groups of rules, so a
// rule must not run before the fields it reads are set.
int SpokenBuilder::number(int i) {
    const Vocabulary& v = vocabulary();
    NumberSpan n;
    n.start = i;
    if (isDigit(at(i)) || at(i) == '+') {
        const int r = telephone(i);
        if (r >= 0) return r;
        // Only the plus is stepped over; run() meets the digits on its next turn and reads them as
        // a plain number.
        if (at(i) == '+') return i + 1;
    }
    // n.start stays on the sign while i moves on, so a replacement from n.start takes the sign
    // away too.
    if (at(i) == '-') n.minus = true, ++i;
    if (isLatin(at(i))) {  // a currency's code before the number: "GBP 5", "USD20"
        const Word code = wordAt(i);
        const auto unit = v.units.find(code.lower);
        if (unit == v.units.end() || !v.currencies.count(unit->second.noun)) return code.end;
        // The flag marks any currency written before the number, a code such as "GBP" as well as a
        // sign.
        n.dollar = true;
        n.currency = unit->second.noun;
        i = code.end;
        if (isBlank(at(i))) ++i;
    }
    if (at(i) == '$' || at(i) == 0x88) {  // $, €
        n.dollar = true;
        n.currency = at(i) == '$' ? v.dollar : v.euro;
        ++i;
        if (isBlank(at(i))) ++i;
    }
    n.a = integerAt(i);
    n.before = wordBefore(n.start);
    if (n.before) {
        n.prep = n.before.lower;
    } else {
        // An abbreviated preposition: "ок. 300 лет" reads "около трёхсот лет".
        int k = n.start;
        while (k > 0 && isBlank(at(k - 1))) --k;
        // In "ок. 300" the blank is skipped, the dot is found and the word before it is "ок". Its
        // full wording is used only if it is a known preposition. n.before stays empty in this
        // case, so rules that need the actual word must not rely on n.prep alone.
        const Word abbreviated = at(k - 1) == '.' ? wordBefore(k - 1) : Word();
        const auto fixed = abbreviated ? v.fixedAbbreviations.find(abbreviated.lower)
                                       : v.fixedAbbreviations.end();
        if (fixed != v.fixedAbbreviations.end() && v.prepositions.count(fixed->second.words))
            n.prep = fixed->second.words;
    }
    if (n.minus) n.words = v.minus;
    // These two come before the inRange test, because a first number such as "05" fails it and
    // would be read by digits below.
    for (int (SpokenBuilder::*rule)(NumberSpan&) :
         {&SpokenBuilder::pointedNumber, &SpokenBuilder::numericDate}) {
        const int r = (this->*rule)(n);
        if (r >= 0) return r;
    }
    // Numbers of more than twelve digits or with a leading zero, such as "007", have no usable
    // value, so their text goes to digits().
    if (!n.a.inRange) {
        digits(n.words, s_.substr(size_t(n.a.start), size_t(n.a.end - n.a.start)));
        replace(n.start, n.a.end, n.words);
        return n.a.end;
    }
    for (int (SpokenBuilder::*rule)(NumberSpan&) :
         {&SpokenBuilder::ordinalWithSuffix, &SpokenBuilder::clockTime, &SpokenBuilder::fraction}) {
        const int r = (this->*rule)(n);
        if (r >= 0) return r;
    }
    readDecimal(n);
    readRange(n);
    // last is the end of the whole numeric part, where the search for a noun starts. In a range
    // the noun agrees with the second number: "5–10" counts as 10.
    n.last = n.fractionEnd >= 0 ? n.fractionEnd : n.range ? n.b.end : n.a.end;
    n.count = n.range ? n.b.value : n.a.value;

    // What follows: the noun, the abbreviation, the sign.
    n.after = skipBlanks(n.last);
    if (n.after == n.last && isLetter(at(n.last))) {
        // "5abc" is no number of the text, "5км" is.
        const Word glued = wordAt(n.last);
        if (!v.units.count(glued.lower) || n.fractionEnd >= 0 || n.range) return glued.end;
    }
    n.percent = v.signsAfter.count(at(n.after)) > 0;
    if (!n.percent) n.next = wordAt(n.after);
    // A word with a stress mark is not used as the noun, so unit() and period() then find none.
    // dotAfter is set afterwards because it depends on this.
    if (n.next.marked) n.next = Word();
    n.dotAfter = n.next && at(n.next.end) == '.';
    sharedNoun(n);
    for (int (SpokenBuilder::*rule)(NumberSpan&) :
         {&SpokenBuilder::moneyOrPercent, &SpokenBuilder::unit, &SpokenBuilder::period,
          &SpokenBuilder::date}) {
        const int r = (this->*rule)(n);
        if (r >= 0) return r;
    }
    return count(n);
}

// A decimal's count: "три целых пять десятых".
void SpokenBuilder::sayDecimal(const NumberSpan& n, std::string& out, Case c) const {
    const Vocabulary& v = vocabulary();
    cardinal(out, n.a.value, c, Fem);
    // One takes the singular, but eleven does not: 21 % 10 is 1 and 21 % 100 is 21, so 21 is
    // singular, while 11 is excluded by its last two digits.
    const bool oneWhole = n.a.value % 10 == 1 && n.a.value % 100 != 11;
    out.push_back(' ');
    out += oneWhole ? v.whole[c] : v.wholes[c];
    const bool oneFraction = n.fraction % 10 == 1 && n.fraction % 100 != 11;
    cardinal(out, n.fraction, c, Fem);
    // The denominator is counted from the digits in the text, since the value has lost its leading
    // zeros: "3,05" has the fraction 5 and two digits, so 100 and "пять сотых".
    std::uint64_t denominator = 1;
    for (int m = n.a.end + 1; m < n.fractionEnd; ++m) denominator *= 10;
    out.push_back(' ');
    // Unless the fraction ends in one, its denominator is plural, and in the genitive where the
    // phrase is nominative or accusative: "пять десятых". In the other cases it follows the
    // phrase.
    ordinal(out, denominator, oneFraction ? c : (c == Nom || c == Acc ? Gen : c),
            oneFraction ? Fem : Plural);
}

// A count with the noun it agrees with.
int SpokenBuilder::sayCount(const NumberSpan& n, const Noun* unit, Case c, Gender g,
                            int unitFrom, int unitTo, bool restoreDot) {
    emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) {
        if (n.fractionEnd >= 0)
            sayDecimal(n, out, c);
        else
            cardinal(out, value, c, g);
    });
    // A shared noun is not replaced here. Otherwise the noun is agreed with n.count, the dot that
    // also ended the sentence is put back, and a unit glued to the number ("5км") gets a space.
    if (unit && !n.shared) {
        std::string noun = agreeing(*unit, n.count, c, n.fractionEnd >= 0);
        if (restoreDot) noun.push_back('.');
        if (unitFrom == n.last) noun.insert(noun.begin(), ' ');
        replace(unitFrom, unitTo, noun);
    }
    // After a replaced unit copied_ stands at unitTo, so run() does not read the unit again.
    return std::max(copied_, n.last);
}

// An ordinal with its ending: "1-й", "2-го", "1990-х".
int SpokenBuilder::ordinalWithSuffix(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    const int j = n.a.end;
    if (!(at(j) == '-' && isCyrillic(at(j + 1)) && !n.minus && !n.dollar)) return -1;
    // Takes at most four letters. If the word goes on after them, as in "5-этажный", the test
    // below refuses it.
    int k = j + 1;
    while (isCyrillic(at(k)) && k - j <= 4) ++k;
    std::string suffix;
    for (int m = j + 1; m < k; ++m) suffix.push_back(char(lower(at(m))));
    const auto it = v.suffixes.find(suffix);
    if (it == v.suffixes.end() || isWordByte(at(k))) return -1;
    auto [g, c] = it->second;
    std::uint64_t value = n.a.value;
    // Round tens from 20 up with a plural or neuter nominative ending are decades. "1990-х" drops
    // the century, 1990 % 100 = 90, and reads as "девяностых"; 2000 keeps its value because its
    // remainder is 0. Any other number with a plural ending is read as masculine.
    const bool decade =
        value % 10 == 0 && value >= 20 && (g == Plural || (g == Neut && c == Nom));
    if (decade) {
        g = Plural;
        if (value >= 1000 && value % 100 != 0) value %= 100;
    } else if (g == Plural) {
        g = Masc;
    }
    const std::string& prep = n.prep;
    const bool locative =
        prepositional(prep) || prep == W("в") || prep == W("во") || prep == W("на");
    // One written ending can stand for two cases, and the preposition decides: "в 1990-х" is
    // prepositional, and "5-м" is "пятым" alone but "пятом" after "в".
    if (c == Gen && g == Plural && locative) c = Pre;
    if (c == Pre && g == Masc && !locative && suffix == W("м")) c = Ins;
    ordinal(n.words, value, c, g);
    replace(n.start, k, n.words);
    return k;
}

// Time: "10:30".
int SpokenBuilder::clockTime(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    const int j = n.a.end;
    // Needs exactly two digits after the colon and an hour of at most 24 in one or two digits, so
    // "10:305" is left to the later rules.
    if (!(at(j) == ':' && n.a.value <= 24 && n.a.end - n.a.start <= 2 && isDigit(at(j + 1)) &&
          isDigit(at(j + 2)) && !isDigit(at(j + 3)) && !n.minus && !n.dollar))
        return -1;
    const int minutes = (at(j + 1) - '0') * 10 + (at(j + 2) - '0');
    if (minutes >= 60) return -1;
    // CaseCount means that no noun gives a hint. With accusative off, a preposition whose first
    // case is accusative leaves the time in the nominative.
    const Case c = prepositionCase(n.prep, CaseCount, false);
    cardinal(n.words, n.a.value, c, Masc);
    n.words.push_back(' ');
    if (minutes == 0) {
        n.words += v.nolNol;
    } else {
        // A zero is said before a single-digit minute: "10:05" has minutes 5, so v.nol comes
        // before the five. A full hour takes v.nolNol instead.
        if (minutes < 10) n.words += v.nol;
        cardinal(n.words, std::uint64_t(minutes), c, Fem);
    }
    replace(n.start, j + 3, n.words);
    return j + 3;
}

// A decimal: "3,5".
void SpokenBuilder::readDecimal(NumberSpan& n) {
    const int j = n.a.end;
    // A comma between digits may also part a list. In "1,2,3" the 1 is refused below because
    // another comma and digit follow its fraction, and the 2 and 3 are refused here because a
    // digit and a comma stand before them.
    if (!(at(j) == ',' && isDigit(at(j + 1)) && !(at(n.start - 1) == ',' && isDigit(at(n.start - 2)))))
        return;
    int k = j + 1;
    while (isDigit(at(k))) ++k;
    // More than six digits after the comma are not read as a fraction, which also keeps the
    // denominator within a million.
    if (k - j - 1 > 6 || (at(k) == ',' && isDigit(at(k + 1)))) return;
    n.fractionEnd = k;
    for (int m = j + 1; m < k; ++m) n.fraction = n.fraction * 10 + std::uint64_t(at(m) - '0');
}

// A range: "1941–1945", "5-10".
void SpokenBuilder::readRange(NumberSpan& n) {
    if (n.fractionEnd >= 0 || n.dollar) return;
    const int j = n.a.end;
    int k = j;
    // With a blank before it, only an en or em dash makes a range; "5 - 10" with a hyphen does
    // not.
    const bool spaced = isBlank(at(k)) && (at(k + 1) == kEnDash || at(k + 1) == kEmDash);
    if (spaced) ++k;
    if (!isDash(at(k))) return;
    int m = k + 1;
    if (spaced && isBlank(at(m))) ++m;
    if (!isDigit(at(m))) return;
    const Integer b = integerAt(m);
    // The second number must stand by itself. If it begins a time ("5-10:30"), a decimal or an
    // ordinal with its ending ("1-2-й"), the two are read apart.
    if (b.inRange && at(b.end) != ':' && !(at(b.end) == ',' && isDigit(at(b.end + 1))) &&
        !(at(b.end) == '-' && isCyrillic(at(b.end + 1)))) {
        n.b = b;
        n.range = true;
        // The dash span includes the blanks around it: in "5 – 10" it runs from offset 1 to 4, the
        // start of the second number.
        n.dashFrom = j;
        n.dashTo = m;
    }
}

int SpokenBuilder::moneyOrPercent(NumberSpan& n) {
    if (n.dollar) {
        const Case c = phraseCase(n, CaseCount, true);
        if (n.fractionEnd >= 0)
            sayDecimal(n, n.words, c);
        else
            cardinal(n.words, n.count, c, n.currency->gender);
        n.words.push_back(' ');
        // The currency is written before the number but said after it, so the whole span from the
        // sign to the last digit is replaced at once.
        n.words += agreeing(*n.currency, n.count, c, n.fractionEnd >= 0);
        replace(n.start, n.last, n.words);
        return n.last;
    }
    return n.percent ? signAfter(n) : -1;
}

// Units and money: "5 км", "100 руб.", "5 тыс.".
int SpokenBuilder::unit(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    if (!n.next) return -1;
    const auto unit = v.units.find(n.next.lower);
    // An abbreviation that needs its dot is refused without one, and a letter straight after it,
    // as in "т.е.", shows that it is part of something longer.
    if (unit == v.units.end() || !(n.dotAfter || !unit->second.needsDot) ||
        isLetter(at(n.next.end + (n.dotAfter ? 1 : 0))) || !unit->second.noun)
        return -1;
    const Noun* noun = unit->second.noun;
    const int to = n.next.end + (n.dotAfter ? 1 : 0);
    if (!n.shared) {
        int r = n.dotAfter ? -1 : squareOrCube(n, noun, n.next.end);
        if (r < 0) r = perUnit(n, noun, to);
        if (r >= 0) return r;
    }
    Case c = phraseCase(n, CaseCount, true);
    // A distance from something: "в 10 км от города", "в десяти километрах".
    if (n.prep == W("в") || n.prep == W("во")) {
        const Word from = wordAfter(to);
        if (from && from.lower == W("от")) c = Pre;
    }
    // The abbreviation's dot is replaced with it, so it is put back where it also closed the
    // sentence.
    const bool restore = n.dotAfter && sentenceEndsAfter(to);
    return sayCount(n, noun, c, noun->gender, n.next.start, to, restore);
}

// Years and centuries: "1812 г.", "1941–1945 гг.", "в 1812 году", "21 век".
int SpokenBuilder::period(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    if (n.fractionEnd >= 0 || !n.next) return -1;
    const std::string& w = n.next.lower;
    const std::string& prep = n.prep;
    const bool yearAbbr = n.dotAfter && (w == W("г") || w == W("гг"));
    const bool centuryAbbr = n.dotAfter && (w == W("в") || w == W("вв"));
    if (yearAbbr || centuryAbbr) {
        // A number that shares a later noun follows its own preposition; otherwise the word before
        // decides through periodCase().
        const Case c = n.shared && v.prepositions.count(prep) ? phraseCase(n, CaseCount, true)
                                                               : periodCase(n.before);
        emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) { ordinal(out, value, c, Masc); });
        if (n.shared) return n.last;
        // A letter is one byte here, so a size of 2 means the doubled "гг" or "вв". A range makes
        // a single "г." plural as well.
        const bool plural = w.size() == 2 || n.range;
        const Noun* noun = yearAbbr ? v.year : v.century;
        std::string said = plural ? noun->plural[c] : noun->singular[c];
        if (sentenceEndsAfter(n.next.end + 1)) said.push_back('.');
        replace(n.next.start, n.next.end + 1, said);
        return n.next.end + 1;
    }
    auto yearForm = v.yearForms.find(w);
    auto centuryForm = v.centuryForms.find(w);
    if (yearForm == v.yearForms.end() && centuryForm == v.centuryForms.end()) return -1;
    const bool isYear = yearForm != v.yearForms.end();
    Case c = isYear ? yearForm->second : centuryForm->second;
    const bool plural = isYear ? v.yearPlural.at(w) : v.centuryPlural.at(w);
    // "году" serves both the prepositional and the dative, and these prepositions ask for the
    // dative: "к 1812 году".
    if (c == Pre && !plural && (prep == W("к") || prep == W("ко") || prep == W("по"))) c = Dat;
    const std::uint64_t count = n.count;
    const unsigned last2 = unsigned(count % 100), unit = last2 % 10;
    const bool one = unit == 1 && last2 != 11;
    const bool few = unit >= 2 && unit <= 4 && (last2 < 12 || last2 > 14);
    bool ordinalReading;
    // Decides between a count and an ordinal. "5 лет" and "2 года" are counts, while "1812 год" is
    // an ordinal because of its size. "1 год" is a count, but "12 год" is an ordinal, since twelve
    // cannot agree with the singular. "3 века" is a count and "21 век" an ordinal.
    if (w == W("лет") || (!isYear && c == Gen && plural) ||
        (isYear && plural && count < 1000 && !n.range))
        ordinalReading = false;
    else if (isYear)
        ordinalReading = count >= 1000 || (c == Nom && !plural && !one) ||
                         (c == Gen && !plural && !few && !one) || c == Dat || c == Ins ||
                         (c == Pre && !plural) || v.months.count(prep);
    else
        ordinalReading = !(c == Gen && !plural && few && !n.range);
    // A count is left to the general rule at the end of number().
    if (!ordinalReading) return -1;
    if (c == Gen && plural && (prep == W("в") || prep == W("во"))) c = Pre;
    // The first of a pair takes its own preposition's case: "с 1918 по 1920 год".
    if (n.shared && v.prepositions.count(prep)) c = phraseCase(n, c == Ins || c == Pre ? c : CaseCount, true);
    emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) { ordinal(out, value, c, Masc); });
    // Only the number was replaced: the noun is already written in full, so run() goes on right
    // after the digits.
    return n.last;
}

// Dates: "1 января", "с 1 мая", "к 9 мая", "с 1 по 5 мая", "1 января 2020".
int SpokenBuilder::date(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    // Replaces the number alone and returns its end, leaving the month as written.
    const auto ordinalIn = [&](Case c, Gender g) {
        emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) { ordinal(out, value, c, g); });
        return n.last;
    };
    // Only 1 to 31 can be a day; in a range just the first number is tested. The ordinal is
    // neuter: "пятое марта".
    if (n.fractionEnd < 0 && n.next && v.months.count(n.next.lower) && n.a.value >= 1 &&
        n.a.value <= 31) {
        // A preposition's case wins ("к 8 марта"); in running text a date is in the
        // genitive ("родился 5 марта"); standing alone, or after "сегодня", "было", it
        // names the day.
        Case c = Nom;
        if (v.prepositions.count(n.prep) || v.governing.count(n.prep))
            c = phraseCase(n, CaseCount, true);
        else if (n.before && !v.nominativeDate.count(n.prep))
            c = Gen;
        return ordinalIn(c, Neut);
    }
    // A year after a month: "1 января 2020".
    if (n.before && v.months.count(n.before.lower) && n.a.value >= 1000 && !n.range &&
        n.fractionEnd < 0)
        return ordinalIn(Gen, Masc);
    return -1;
}

}  // namespace zv
