// Telephone numbers, read group by group.
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

// A telephone number, as a reader tells it from a count:
//  - "+" and a country code before the digits: "+7 (812) 123-45-67", "+79001112233";
//  - digit groups whose last two have two digits each and are joined by hyphens:
//    "8 900 111-22-33", "123-45-67" (a year, a range or a count has one hyphen at most;
//    "2020-05-17", four digits first, is a date);
//  - three groups or more with one in brackets: "8 (812) 1234567";
//  - any digits after a word that asks for a number to call: "звоните 112", "тел. 2-12-85".
// A count in groups of three joined by spaces ("1 000 000", "12 500") has no hyphen,
// bracket or "+", and stays one number. A group is read as a count ("сто двенадцать"),
// one that starts with a zero digit by digit ("ноль пять").
int SpokenBuilder::telephone(int i) {
    const Vocabulary& v = vocabulary();
    struct Group {
        int start, end;
        bool afterHyphen;
    };
    Group groups[12];
    int count = 0, total = 0;
    bool brackets = false;
    int k = i;
    const bool plus = at(k) == '+';
    if (plus) ++k;
    bool hyphen = false;
    while (count < 12 && isDigit(at(k))) {
        int e = k;
        while (isDigit(at(e)) && e - k < 12) ++e;
        if (isDigit(at(e))) return -1;
        groups[count++] = {k, e, hyphen};
        total += e - k;
        // The separator: blanks, a hyphen, brackets, two characters at most.
        int m = e;
        hyphen = false;
        for (int s = 0; s < 2; ++s) {
            const uchar c = at(m);
            if (c == '(' || c == ')') brackets = true;
            else if (c == '-') hyphen = true;
            else if (c != ' ') break;
            ++m;
        }
        if (m == e || !isDigit(at(m)) || (at(e) == '-' && at(e + 1) == '-')) break;
        k = m;
    }
    if (count == 0 || isWordByte(at(groups[count - 1].end))) return -1;
    const auto digitsOf = [&](int g) { return groups[g].end - groups[g].start; };
    const bool hyphenTail = count >= 3 && groups[count - 1].afterHyphen &&
                            groups[count - 2].afterHyphen && digitsOf(count - 1) == 2 &&
                            digitsOf(count - 2) == 2 && !(count == 3 && digitsOf(0) == 4);
    bool called = false;
    if (!plus) {
        Word before = wordBefore(i);
        int b = i;
        while (b > 0 && isBlank(at(b - 1))) --b;
        if (!before && at(b - 1) == '.') before = wordBefore(b - 1);
        called = before && v.callWords.count(before.lower);
    }
    const bool phone = (plus && total >= 7) || hyphenTail || (brackets && count >= 3) || called;
    if (!phone) return -1;
    std::string words;
    if (plus) {
        words = v.plus;
        replace(i, i + 1, words + ' ');
    }
    for (int g = 0; g < count; ++g) {
        if (g > 0) replace(groups[g - 1].end, groups[g].start, " ");
        words.clear();
        const std::string_view text = s_.substr(size_t(groups[g].start), size_t(digitsOf(g)));
        if (text[0] == '0' || text.size() > 4) {
            digits(words, text);
        } else {
            std::uint64_t value = 0;
            for (const char d : text) value = value * 10 + std::uint64_t(d - '0');
            cardinal(words, value, Nom, Masc);
        }
        replace(groups[g].start, groups[g].end, words);
    }
    return groups[count - 1].end;
}

}  // namespace zv
