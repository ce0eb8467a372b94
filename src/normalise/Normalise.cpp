/*
 * Walks a Windows-1251 text once from left to right, puts numbers, signs and abbreviations into
 * words, and records which input bytes each replacement came from. run() chooses a rule by the
 * byte at hand; a rule writes through replace() and returns the offset to go on from. The rules
 * look at neighbouring words with wordBefore() and wordAt(), and the case functions turn a
 * preposition into a grammatical case through vocabulary(). SpokenText then uses the recorded
 * segments to map a span of the result back to the input. Replacements and kept() queries have to
 * move forward through the input.
 */
#include "Normalise.h"

#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

// ----- the position map -----

std::pair<int, int> SpokenText::rangeOf(int position) const {
    // Finds the first segment that starts after position, so the one before it is the last that
    // starts at or before it. This needs segments_ sorted by spokenStart.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), position,
                               [](int p, const Segment& s) { return p < s.spokenStart; });
    if (it != segments_.begin()) {
        const Segment& s = *(it - 1);
        // Inside a replacement there is no finer mapping, so a byte gives the whole original span.
        // Past it the text runs one to one again: with spoken [2, 10) made from original [2, 4),
        // position 12 gives 4 + (12 - 10) = 6.
        if (position < s.spokenEnd) return {s.originalStart, s.originalEnd};
        const int o = s.originalEnd + (position - s.spokenEnd);
        return {o, o + 1};
    }
    return {position, position + 1};
}

int SpokenText::originalOf(int position) const {
    if (position >= int(text_.size())) return originalLength_;
    return rangeOf(std::max(position, 0)).first;
}

void SpokenText::toOriginal(int start, int length, int& outStart, int& outLength) const {
    outStart = originalOf(start);
    if (length <= 0 || start >= int(text_.size())) {
        outLength = 0;
        return;
    }
    // The end is taken from the last byte of the span, so a selection inside a replacement widens
    // to the whole input behind it.
    const int last = std::min(start + length, int(text_.size())) - 1;
    outLength = std::max(std::min(rangeOf(last).second, originalLength_) - outStart, 0);
}

void SpokenBuilder::replace(int from, int to, const std::string& words) {
    flushTo(from);
    SpokenText::Segment seg;
    seg.spokenStart = int(out_.text_.size());
    out_.text_ += words;
    seg.spokenEnd = int(out_.text_.size());
    seg.originalStart = from;
    seg.originalEnd = to;
    // Wording that is empty but removes input still needs a segment, or later offsets would be
    // wrong by the removed length. spokenStart is the size of the growing output, so the segments
    // come out sorted.
    if (seg.spokenEnd > seg.spokenStart || to > from) out_.segments_.push_back(seg);
    copied_ = to;
}

// Tells whether [from, to) overlaps a kept span. keepIndex_ never moves back, so keep_ must be
// sorted and from must not decrease between calls: the span {5, 3} covers [5, 8) and is dropped
// for good by kept(8, 10).
bool SpokenBuilder::kept(int from, int to) {
    while (keepIndex_ < keep_.size() && keep_[keepIndex_].first + keep_[keepIndex_].second <= from)
        ++keepIndex_;
    return keepIndex_ < keep_.size() && keep_[keepIndex_].first < to;
}

Word SpokenBuilder::wordAt(int start) const {
    Word w;
    if (!isLetter(at(start))) return w;
    w.start = start;
    int i = start;
    while (i < size() && isWordByte(at(i))) {
        // A stress mark sets the flag but stays out of lower, so end - start can be larger than
        // the length of lower.
        if (at(i) == uchar(kStressMarkByte))
            w.marked = true;
        else
            w.lower.push_back(char(lower(at(i))));
        ++i;
    }
    // "из-за": the one hyphenated word the rules know.
    if (at(i) == '-' && w.lower == W("из") && lower(at(i + 1)) == 0xE7 &&
        lower(at(i + 2)) == 0xE0 && !isWordByte(at(i + 3))) {
        w.lower = W("из-за");
        i += 3;
    }
    w.end = i;
    return w;
}

Word SpokenBuilder::wordAfter(int position) const { return wordAt(skipBlanks(position)); }

Word SpokenBuilder::wordBefore(int position) const {
    int i = position;
    int k = 0;
    while (k < 3 && i > 0 && isBlank(at(i - 1))) --i, ++k;
    int end = i;
    while (i > 0 && isWordByte(at(i - 1)) && end - i < 40) --i;
    if (i == end || (i > 0 && isWordByte(at(i - 1)))) return {};
    Word w = wordAt(i);
    // The word is read again forwards and must stop where the backward scan began; "из" with "-за"
    // after it reads on to "из-за" and is refused.
    if (w.end != end) return {};
    return w;
}

SpokenBuilder::Integer SpokenBuilder::integerAt(int i) const {
    Integer n;
    n.start = i;
    int e = i;
    while (isDigit(at(e))) ++e;
    // Digit groups: "10 000", "10 000 000".
    std::string digitsText(s_.substr(size_t(i), size_t(e - i)));
    // Only a first run of one to three digits can open a grouped number, and each group needs
    // exactly three digits: "10 000" is 10000, while "1812 100" stays 1812.
    if (e - i <= 3)
        while (isBlank(at(e)) && isDigit(at(e + 1)) && isDigit(at(e + 2)) && isDigit(at(e + 3)) &&
               !isDigit(at(e + 4))) {
            digitsText.append(s_.substr(size_t(e + 1), 3));
            e += 4;
        }
    n.end = e;
    // Twelve digits fit the 64-bit value with room to spare. A leading zero, except in "0" itself,
    // clears inRange, and value then stays 0.
    n.inRange = digitsText.size() <= 12 && (digitsText.size() == 1 || digitsText[0] != '0');
    if (n.inRange)
        for (const char d : digitsText) n.value = n.value * 10 + std::uint64_t(d - '0');
    return n;
}

// The case a count takes from the word before it and the form of the noun after: a
// preposition's own case, or its other one when the noun shows that ("в 5 домах").
Case SpokenBuilder::prepositionCase(const std::string& prep, Case hint, bool accusative) const {
    const Vocabulary& v = vocabulary();
    const auto p = v.prepositions.find(prep);
    if (p != v.prepositions.end()) {
        // The second case is taken only when the hint matches it. For a pair (Acc, Pre) the hint
        // Pre gives Pre, and any other hint gives Acc, or Nom when accusative is false.
        Case c = hint == p->second.second ? p->second.second : p->second.first;
        if (c == Acc && !accusative) c = Nom;
        return c;
    }
    const auto g = v.governing.find(prep);
    if (g != v.governing.end()) return g->second;
    // Without a governing word a genitive hint proves nothing, since a plain count already has it
    // ("пять домов"); the other oblique cases do show the case of the phrase.
    if (hint == Dat || hint == Ins || hint == Pre) return hint;
    return Nom;
}

// The case of the noun that an abbreviation or a sign before a number stands for: "в табл.
// 3" "в таблице", "по ул. Садовой" "по улице", "за д. 5" "за домом".
Case SpokenBuilder::nounCase(const Word& before) const {
    if (!before) return Nom;
    const Vocabulary& v = vocabulary();
    const auto prep = v.prepositions.find(before.lower);
    if (prep != v.prepositions.end()) {
        const auto [first, second] = prep->second;
        if (second == Pre) return Pre;
        if (first == Acc && second == Dat) return Dat;
        if (second == Ins) return first == Gen ? Gen : Ins;
        return first;
    }
    return v.governing.count(before.lower) ? Gen : Nom;
}

// "§ 5", "§§ 3–4", "№ 7", "№№ 1–3": the noun in the case the word before gives it.
int SpokenBuilder::sectionSign(int i) {
    const Vocabulary& v = vocabulary();
    const uchar sign = at(i);
    const bool two = at(i + 1) == sign;
    const int end = i + (two ? 2 : 1);
    const Noun* noun = sign == kNumero ? v.number : v.paragraph;
    const Case c = nounCase(wordBefore(i));
    std::string words = two ? noun->plural[c] : noun->singular[c];
    // In "§5" the noun would run into the digit. The number itself is left for the next turn of
    // run().
    if (isDigit(at(end))) words.push_back(' ');
    replace(i, end, words);
    return end;
}

// The case of a period noun ("г.", "в.") that the text leaves to the preposition.
Case SpokenBuilder::periodCase(const Word& before) const {
    if (!before) return Nom;
    const Vocabulary& v = vocabulary();
    if (v.months.count(before.lower)) return Gen;
    const std::string& p = before.lower;
    const auto prep = v.prepositions.find(p);
    if (prep != v.prepositions.end()) {
        const auto [first, second] = prep->second;
        if (first == Pre || second == Pre) return p == W("на") ? Acc : Pre;
        return p == W("под") || p == W("подо") ? Ins : first;
    }
    return v.governing.count(p) ? v.governing.at(p) : Nom;
}

SpokenText SpokenBuilder::run() {
    const int n = size();
    int i = 0;
    while (i < n) {
        const uchar c = at(i);
        const uchar prev = i > 0 ? at(i - 1) : 0;
        const bool freeStart = !isWordByte(prev) && !isDigit(prev);
        int next = i + 1;
        if (isDigit(c) && freeStart) {
            int e = i;
            while (isDigit(at(e))) ++e;
            next = kept(i, e) ? e : number(i);
        } else if (c == '-' && isDigit(at(i + 1)) && (i == 0 || isBlank(prev) || prev == '(' ||
                                                      prev == '\n')) {
            // A kept number loses only its sign here; the digits are checked against keep_ again
            // on the next turn.
            next = kept(i, i + 2) ? i + 1 : number(i);
        } else if ((c == '$' || c == 0x88) && freeStart &&
                   (isDigit(at(i + 1)) || (isBlank(at(i + 1)) && isDigit(at(i + 2))))) {
            next = number(i);  // "$5", "€ 20"
        } else if (c == '+' && isDigit(at(i + 1)) && freeStart) {
            next = kept(i, i + 2) ? i + 1 : number(i);
        } else if (c == 0xA7 || c == kNumero) {  // §, №
            next = sectionSign(i);
        } else if (isLetter(c) && freeStart) {
            const Word w = wordAt(i);
            next = kept(w.start, w.end) ? w.end : word(i);
        } else if (isDigit(c) || isWordByte(c)) {
            // Inside a word or a number that the rules leave: to its end at once.
            while (next < n && (isDigit(at(next)) || isWordByte(at(next)))) ++next;
        }
        // Guarantees progress even if a rule returns its own start.
        i = std::max(next, i + 1);
    }
    flushTo(n);
    return std::move(out_);
}

SpokenText normaliseRussian(std::string_view cp1251Text, const std::vector<std::pair<int, int>>& keep) {
    return SpokenBuilder(cp1251Text, keep).run();
}

}  // namespace zv
