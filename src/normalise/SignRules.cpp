// Signs and units after numbers: currencies, percent and per mille, degrees, squares and
// cubes, compound units ("км/ч"), fractions ("2/3"), numbers with points in versions and
// sections ("2.5"), numeric dates ("03.11.1999").
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

namespace {

// An adjective before a unit, agreeing as a noun would with the count:
// "квадратный метр", "двух квадратных метров".
std::string unitAdjective(const char* stemUtf8, bool soft, std::uint64_t count, Case c,
                          bool fraction) {
    static const char* hard[2][CaseCount] = {{"ый", "ого", "ому", "ый", "ым", "ом"},
                                             {"ых", "ых", "ым", "ых", "ыми", "ых"}};
    static const char* softEnd[2][CaseCount] = {{"ий", "ого", "ому", "ий", "им", "ом"},
                                                {"их", "их", "им", "их", "ими", "их"}};
    const unsigned last = unsigned(count % 100), unit = last % 10;
    const bool one = unit == 1 && last != 11;
    int number = one ? 0 : 1;
    Case form = c;
    if (fraction) number = 0, form = Gen;
    else if (!one && (c == Nom || c == Acc)) form = Gen;
    return W(stemUtf8) + W((soft ? softEnd : hard)[number][form]);
}

}  // namespace

// A sign after the number: "5%", "20 €", "3 $", "0,5 ‰", "-12 °C".
int SpokenBuilder::signAfter(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    const uchar sign = at(n.after);
    const auto found = v.signsAfter.find(sign);
    if (found == v.signsAfter.end() || n.next) return -1;
    int to = n.after + 1;
    std::string scale;
    if (sign == 0xB0) {  // °, and the scale after it: C (or the Cyrillic С), F
        const uchar s = at(to);
        if ((s == 'C' || s == 0xD1 || s == 'F') && !isWordByte(at(to + 1))) {
            scale = s == 'F' ? v.fahrenheit : v.celsius;
            ++to;
        }
    }
    const Case c = phraseCase(n, CaseCount, true);
    sayCount(n, found->second, c, found->second->gender, n.last, n.after + 1, false);
    if (!scale.empty()) replace(n.after + 1, to, " " + scale);
    return std::max(copied_, to);
}

// "м2", "км²", "см3": the square or the cube of a unit after a count.
int SpokenBuilder::squareOrCube(NumberSpan& n, const Noun* unit, int unitEnd) {
    const uchar power = at(unitEnd);
    if ((power != '2' && power != '3') || isDigit(at(unitEnd + 1)) || isWordByte(at(unitEnd + 1)))
        return -1;
    const Case c = phraseCase(n, CaseCount, true);
    emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) {
        if (n.fractionEnd >= 0)
            sayDecimal(n, out, c);
        else
            cardinal(out, value, c, unit->gender);
    });
    std::string words = power == '2' ? unitAdjective("квадратн", false, n.count, c, n.fractionEnd >= 0)
                                     : unitAdjective("кубическ", true, n.count, c, n.fractionEnd >= 0);
    words.push_back(' ');
    words += agreeing(*unit, n.count, c, n.fractionEnd >= 0);
    if (n.next.start == n.last) words.insert(words.begin(), ' ');
    replace(n.next.start, unitEnd + 1, words);
    return unitEnd + 1;
}

// "км/ч", "м/с", "руб./мес.", "кг/м3": the unit counted, then "в" or "на" and what it is
// per, in the accusative: "шестьдесят километров в час", "килограммов на кубический метр".
int SpokenBuilder::perUnit(NumberSpan& n, const Noun* unit, int unitEnd) {
    const Vocabulary& v = vocabulary();
    const int slash = unitEnd;
    if (at(slash) != '/' || !isLetter(at(slash + 1))) return -1;
    const Word per = wordAt(slash + 1);
    const auto denominator = v.perUnits.find(per.lower);
    if (denominator == v.perUnits.end()) return -1;
    int end = per.end;
    std::string perWords = denominator->second;
    if ((at(end) == '2' || at(end) == '3') && !isDigit(at(end + 1)) && per.lower == W("м")) {
        perWords = W("на ") + W(at(end) == '2' ? "квадратный" : "кубический") + W(" метр");
        ++end;
    }
    if (at(end) == '.' && !isLetter(at(end + 1))) ++end;
    if (isWordByte(at(end)) || isDigit(at(end))) return -1;
    const Case c = phraseCase(n, CaseCount, true);
    sayCount(n, unit, c, unit->gender, n.next.start, slash, false);
    if (at(end - 1) == '.' && sentenceEndsAfter(end)) perWords.push_back('.');
    replace(slash, end, " " + perWords);
    return end;
}

// "2/3" reads "две третьих", "1/4 пути" "одна четвёртая пути", in the phrase's case.
int SpokenBuilder::fraction(NumberSpan& n) {
    const int j = n.a.end;
    if (at(j) != '/' || !isDigit(at(j + 1)) || n.minus || n.dollar) return -1;
    const Integer d = integerAt(j + 1);
    if (!d.inRange || d.end - d.start > 3 || d.value < 2 || n.a.value > 999 ||
        at(d.end) == '/' || isDigit(at(d.end)) || isWordByte(at(d.end)) ||
        (at(d.end) == '.' && isDigit(at(d.end + 1))))
        return -1;
    const Case c = phraseCase(n, CaseCount, true);
    const unsigned last = unsigned(n.a.value % 100);
    const bool one = last % 10 == 1 && last != 11;
    std::string words = n.words;
    cardinal(words, n.a.value, c, Fem);
    words.push_back(' ');
    ordinal(words, d.value, one ? c : (c == Nom || c == Acc ? Gen : c), one ? Fem : Plural);
    replace(n.start, d.end, words);
    return d.end;
}

// "версия 2.5", "п. 3.2.1", "раздел 4.1": numbers with points after a word that names a
// version or a section, each read on its own with "точка" between.
int SpokenBuilder::pointedNumber(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    const int j = n.a.end;
    if (at(j) != '.' || !isDigit(at(j + 1)) || n.minus || n.dollar) return -1;
    Word before = n.before;
    int k = n.start;
    while (k > 0 && isBlank(at(k - 1))) --k;
    if (!before && at(k - 1) == '.') before = wordBefore(k - 1);
    if (!before) return -1;
    const std::string& b = before.lower;
    const bool abbreviated = at(before.end) == '.';
    bool section = false;
    for (const std::string& stem : v.sectionStems)
        if (b.compare(0, stem.size(), stem) == 0 && (b.size() - stem.size() <= 3 || abbreviated))
            section = true;
    if (!section && !(abbreviated && v.sectionAbbreviations.count(b))) return -1;
    std::string words = n.words;
    k = n.a.start;
    while (true) {
        int end = k;
        std::uint64_t value = 0;
        while (isDigit(at(end))) value = value * 10 + std::uint64_t(at(end++) - '0');
        if (end - k <= 12 && !(at(k) == '0' && end - k > 1))
            cardinal(words, value, Nom, Masc);
        else
            digits(words, s_.substr(size_t(k), size_t(end - k)));
        k = end;
        if (at(k) != '.' || !isDigit(at(k + 1))) break;
        words.push_back(' ');
        words += v.point;
        ++k;
    }
    replace(n.start, k, words);
    return k;
}

// "03.11.1999", "3.11.99": the day's ordinal in the date's case, the month, the year.
int SpokenBuilder::numericDate(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    const int j = n.a.end;
    if (at(j) != '.' || n.minus || n.dollar || n.a.end - n.a.start > 2) return -1;
    if (!isDigit(at(j + 1)) || !isDigit(at(j + 2)) || at(j + 3) != '.' || !isDigit(at(j + 4)))
        return -1;
    const int month = (at(j + 1) - '0') * 10 + (at(j + 2) - '0');
    std::uint64_t day = 0;
    for (int m = n.a.start; m < j; ++m) day = day * 10 + std::uint64_t(at(m) - '0');
    int k = j + 4;
    while (isDigit(at(k)) && k - (j + 4) < 5) ++k;
    const int yearDigits = k - (j + 4);
    if (month < 1 || month > 12 || day < 1 || day > 31 || isDigit(at(k)) ||
        isWordByte(at(k)) || (yearDigits != 2 && yearDigits != 4) ||
        (at(k) == '.' && isDigit(at(k + 1))))
        return -1;
    std::uint64_t year = 0;
    for (int m = j + 4; m < k; ++m) year = year * 10 + std::uint64_t(at(m) - '0');
    if (yearDigits == 2) year += year >= 30 ? 1900 : 2000;
    Case c = Nom;
    if (v.prepositions.count(n.prep) || v.governing.count(n.prep))
        c = phraseCase(n, CaseCount, true);
    else if (n.before && !v.nominativeDate.count(n.prep))
        c = Gen;
    std::string words = n.words;
    ordinal(words, day, c, Neut);
    words.push_back(' ');
    words += v.monthNames[size_t(month - 1)];
    words.push_back(' ');
    ordinal(words, year, Gen, Masc);
    // The year's noun: "года", unless the text gives it ("г.", "года").
    int end = k;
    const Word after = wordAfter(k);
    const bool yearWord = after && (v.yearForms.count(after.lower) ||
                                    (after.lower == W("г") && at(after.end) == '.'));
    if (after && after.lower == W("г") && at(after.end) == '.') {
        end = after.end + 1;
        words += ' ' + v.year->singular[Gen];
        if (sentenceEndsAfter(end)) words.push_back('.');
    } else if (!yearWord) {
        words += ' ' + v.year->singular[Gen];
    }
    replace(n.start, end, words);
    return end;
}

}  // namespace zv
