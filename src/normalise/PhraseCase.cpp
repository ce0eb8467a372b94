// The case that the phrase around a number gives it: the word before, a phrase such as
// "не было", and a noun that two numbers share.
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

namespace {

bool isConnector(const std::string& w) {
    return w == W("и") || w == W("или") || w == W("по") || w == W("до");
}

}  // namespace

Case SpokenBuilder::phraseCase(const NumberSpan& n, Case hint, bool accusative) const {
    const Vocabulary& v = vocabulary();
    if (n.before && !v.prepositions.count(n.prep) && !v.governing.count(n.prep)) {
        if (v.negatedGenitive.count(n.prep)) {
            const Word no = wordBefore(n.before.start);
            if (no && no.lower == W("не")) return Gen;
        }
        if (n.prep == W("и") || n.prep == W("или")) {
            const std::string first = pairPreposition(n.before);
            if (!first.empty()) return prepositionCase(first, hint, accusative);
        }
    }
    return prepositionCase(n.prep, hint, accusative);
}

// The preposition before the first number of "между 5 и 6", seen from the "и".
std::string SpokenBuilder::pairPreposition(const Word& connector) const {
    int i = connector.start;
    for (int k = 0; k < 3 && isBlank(at(i - 1)); ++k) --i;
    const int end = i;
    while (i > 0 && end - i < 20 && (isDigit(at(i - 1)) || (isBlank(at(i - 1)) && isDigit(at(i - 2)))))
        --i;
    if (i == end || isDigit(at(i - 1))) return {};
    const Word p = wordBefore(i);
    if (!p || !vocabulary().prepositions.count(p.lower)) return {};
    return p.lower;
}

// "между 5 и 6 часами", "от 5 до 10 рублей", "с 1918 по 1920 год": the first number has no
// noun of its own, and reads in the gender and the kind that the second's noun gives.
void SpokenBuilder::sharedNoun(NumberSpan& n) const {
    if (!n.next || n.range || n.fractionEnd >= 0 || !isConnector(n.next.lower)) return;
    const int k = skipBlanks(n.next.end);
    if (k == n.next.end || !isDigit(at(k))) return;
    const Integer second = integerAt(k);
    if (!second.inRange || at(second.end) == ',' || at(second.end) == ':') return;
    const Word noun = wordAfter(second.end);
    if (!noun || noun.marked || noun.start == second.end || isConnector(noun.lower)) return;
    n.next = noun;
    n.dotAfter = at(noun.end) == '.';
    n.shared = true;
}

}  // namespace zv
