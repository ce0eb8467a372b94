// Counts and the noun they count: its case from the phrase, its gender and animacy from
// the lexicon or its ending, and the collective numerals.
#include "NounLexicon.h"
#include "SpokenBuilder.h"

namespace zv {

using namespace numwords;
using namespace norm;

namespace {

// The gender a noun outside the lexicon shows by its ending in the case it is in: in the
// genitive "-а" is masculine or neuter ("для 21 пассажира"), in the nominative feminine.
Gender genderByEnding(const std::string& w, std::uint64_t count, Case c) {
    const Vocabulary& v = vocabulary();
    if (v.feminineSoft.count(w)) return Fem;
    const unsigned last2 = unsigned(count % 100), unit = last2 % 10;
    const uchar e = uchar(w.back());
    const uchar e2 = w.size() > 1 ? uchar(w[w.size() - 2]) : 0;
    const auto isA = [](uchar ch) { return ch == 0xE0 || ch == 0xFF; };  // а, я
    const auto isY = [](uchar ch) { return ch == 0xFB || ch == 0xE8; };  // ы, и
    if (endsExactly(w, "ый") || endsExactly(w, "ий") || endsExactly(w, "ой")) return Masc;
    if (endsExactly(w, "ая") || endsExactly(w, "яя")) return Fem;
    if (unit == 1 && last2 != 11) {
        switch (c) {
        case Gen:
            return isY(e) || endsExactly(w, "ой") || endsExactly(w, "ей") ? Fem : Masc;
        case Dat: case Pre:
            return isY(e) ? Fem : Masc;  // "-е" is both; the numeral agrees alike
        case Ins:
            return (e == 0xE9 && (e2 == 0xEE || e2 == 0xE5)) || e == 0xFE ? Fem : Masc;
        case Acc:
            if (e == 0xF3 || e == 0xFE) return Fem;  // у, ю
            [[fallthrough]];
        default:
            if (isA(e)) return Fem;
            if (e == 0xEE || e == 0xE5 || e == 0xB8) return Neut;  // о, е, ё
            if (endsExactly(w, "ое") || endsExactly(w, "ее")) return Neut;
            return isY(e) ? Fem : Masc;
        }
    }
    if (unit == 2 && last2 != 12 && isY(e) && !(w.size() >= 3 && (endsExactly(w, "ых") || endsExactly(w, "их"))))
        return Fem;
    return Masc;
}

// The oblique case a lexicon form can only be: "часами", "домах".
Case obliqueCase(const NounForm& f) {
    const unsigned all = f.singular | f.plural;
    if (all & ((1u << Nom) | (1u << Gen) | (1u << Acc))) return CaseCount;
    for (Case c : {Dat, Ins, Pre})
        if (all == (1u << c)) return c;
    return CaseCount;
}

}  // namespace

// A count and the noun after it, or no noun.
int SpokenBuilder::count(NumberSpan& n) {
    const Vocabulary& v = vocabulary();
    Case hint = CaseCount;
    Gender g = Masc;
    bool knownGender = false, animate = false, pluralGenitive = false, collectiveNoun = false;
    NounForm form;
    const std::string& prep = n.prep;
    if (n.next) {
        const std::string& w = n.next.lower;
        const auto known = v.nouns.find(w);
        if (known == v.nouns.end()) form = NounLexicon::instance().analyse(w);
        if (known != v.nouns.end()) {
            hint = known->second.hint;
            g = known->second.gender;
            knownGender = true;
        } else if (form.found) {
            hint = obliqueCase(form);
            // "на 21 полке": the form may be two cases; the preposition's other one wins.
            const auto p = v.prepositions.find(prep);
            if (p != v.prepositions.end() && form.has(p->second.second) && !form.has(p->second.first))
                hint = p->second.second;
            g = form.gender;
            knownGender = true;
            animate = form.animate;
            pluralGenitive = (form.plural >> Gen & 1u) && !(form.singular >> Gen & 1u);
            collectiveNoun = form.gender == Plural;
        } else if (w.size() >= 4) {
            if (ends(w, "ами") || ends(w, "ями") || ends(w, "ыми") || ends(w, "ими"))
                hint = Ins;
            else if (ends(w, "ах") || ends(w, "ях"))
                hint = Pre;
            else if (ends(w, "ам") || ends(w, "ям") || ends(w, "ым") || ends(w, "им"))
                hint = Dat;
            else if ((ends(w, "ых") || ends(w, "их")) &&
                     (prepositional(prep) || prep == W("в") || prep == W("на")))
                hint = Pre;
        }
    }
    Case c = phraseCase(n, hint, true);
    if (n.next && !knownGender) g = genderByEnding(n.next.lower, n.count, c);
    const unsigned last2 = unsigned(n.count % 100);
    const bool one = last2 % 10 == 1 && last2 != 11;
    if (form.found && !n.range && n.fractionEnd < 0 && !n.minus) {
        // "на 3 этаже", "в 5 классе", "до 2 класса": a singular in a case where a count
        // would take the plural numbers the thing, as an ordinal ("в 5 или 6 классе" too).
        if (c != Nom && c != Acc && !one && ((form.singular >> c) & 1u) && !((form.plural >> c) & 1u)) {
            emitNumbers(n, [&](std::string& out, std::uint64_t value, bool) { ordinal(out, value, c, g); });
            return n.last;
        }
        // "вижу 1 врача": one living being in the accusative, which is its genitive.
        if ((c == Nom || c == Acc) && one && !n.shared && !((form.singular >> Nom) & 1u) &&
            ((form.singular >> Acc) & 1u))
            c = animate && g == Masc ? Gen : Acc;
    }
    if (collectiveNoun && !n.range && n.fractionEnd < 0 && !n.shared) {
        const int r = collective(n, c, animate);
        if (r >= 0) return r;
    }
    // Two, three or four with a plural genitive after it count people or animals in the
    // accusative: "вижу 2 друзей" reads "двух друзей" (a thing takes the singular: "2 дома").
    if ((c == Nom || c == Acc) && n.next && n.count >= 2 && n.count <= 4 && !n.range &&
        n.fractionEnd < 0 && !v.nouns.count(n.next.lower) && n.next.lower.size() >= 4) {
        const std::string& w = n.next.lower;
        if (knownGender) {
            if (animate && pluralGenitive) c = Gen;
        } else {
            for (const char* e : {"ей", "ов", "ев", "ёв"})
                if (w.compare(w.size() - 2, 2, W(e)) == 0) c = Gen;
        }
    }
    return sayCount(n, nullptr, c, g, n.last, n.last, false);
}

// "двое суток", "трое детей", "о пятерых ребятах": nouns without a singular (the lexicon's
// plural-only ones) take the
// collective numeral from two to four in the nominative and the accusative; children and
// young people from two to ten, in every case but the instrumental, where a reader keeps
// the cardinal ("с тремя ребятами").
int SpokenBuilder::collective(NumberSpan& n, Case c, bool animate) {
    const Vocabulary& v = vocabulary();
    const bool people = animate;
    if (n.count < 2 || n.count > (people ? 10 : 4)) return -1;
    if ((!people && c != Nom && c != Acc) || c == Ins) return -1;
    // An accusative of living beings is their genitive ("вижу троих детей"); with no
    // preposition, the count names how many there are ("у них трое детей").
    if (c == Acc && people && v.prepositions.count(n.prep)) c = Gen;
    std::string words = n.words;
    words += v.collectives[size_t(n.count - 2)][c];
    replace(n.start, n.a.end, words);
    return n.a.end;
}

}  // namespace zv
