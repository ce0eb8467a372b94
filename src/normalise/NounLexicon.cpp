/*
 * Recognises the inflected forms of Russian nouns and tells their gender, animacy and possible
 * cases. parse() gives each lemma a declension from its gender and last letters, then files its
 * stem, and any stem with a dropped or inserted vowel, in a map that points to the entry.
 * analyse() cuts a word into stem and ending at several places, looks the stem up and compares the
 * ending with the declension's table. The tables are written in UTF-8 and converted once, while
 * words and stems are lowercase Windows-1251. instance() loads the data file on first use and
 * shares the result.
 */
#include "NounLexicon.h"

#include "Chars.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zv::norm {

using namespace numwords;

namespace {

// The endings of each declension, singular then plural, by case; "|" parts a choice.
// The lexicon's lemma tells the declension: its gender and its last letters.
struct ParadigmText {
    const char* singular[CaseCount];
    const char* plural[CaseCount];
};
// The rows are indexed by the Paradigm enum, so they must stand in its order, from HardMasc to
// Indeclinable. The columns run nominative, genitive, dative, accusative, instrumental,
// prepositional.
const ParadigmText kParadigms[] = {
    // стол, пассажир
    {{"", "а", "у", "", "ом|ем", "е|у"}, {"ы|и|а|я", "ов|ей|ев", "ам|ям", "ы|и|а|я", "ами|ями", "ах|ях"}},
    // рубль, гость
    {{"ь", "я", "ю", "ь", "ем|ём", "е"}, {"и|я", "ей|ев", "ям", "и|я", "ями", "ях"}},
    // музей, гений
    {{"й", "я", "ю", "й", "ем|ём", "е|и"}, {"и", "ев|ёв|ей", "ям", "и", "ями", "ях"}},
    // книга, мужчина
    {{"а", "ы|и", "е", "у", "ой|ою|ей|ею", "е"}, {"ы|и", "", "ам", "ы|и", "ами", "ах"}},
    // неделя, линия
    {{"я", "и", "е|и", "ю", "ей|ею", "е|и"}, {"и", "ь|й|ей|", "ям", "и", "ями", "ях"}},
    // ночь
    {{"ь", "и", "и", "ь", "ью", "и"}, {"и", "ей", "ям|ам", "и", "ями|ами|ьми", "ях|ах"}},
    // окно
    {{"о", "а", "у", "о", "ом", "е"}, {"а|и", "|ов|ей", "ам", "а|и", "ами", "ах"}},
    // поле, здание
    {{"е|ё", "я|а", "ю|у", "е|ё", "ем|ём", "е|и"}, {"я|а", "ей|ий|", "ям|ам", "я|а", "ями|ами", "ях|ах"}},
    // время
    {{"мя", "мени", "мени", "мя", "менем", "мени"}, {"мена", "мён", "менам", "мена", "менами", "менах"}},
    // сутки, деньги
    {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     {"и|ы|а", "ок|ек|ей|ов|ев|", "ам|ям", "и|ы|а", "ами|ями|ьми", "ах|ях"}},
    // пальто, евро
    {{"", "", "", "", "", ""}, {"", "", "", "", "", ""}},
};

using Cell = std::vector<std::string>;  // the endings one case may have, Windows-1251
struct Endings {
    std::array<Cell, CaseCount> singular, plural;
};

// Splits a choice into endings: "ы|и" gives two, and "|ов|ей" gives an empty ending and two more.
// A null pointer gives no endings, so the case cannot match, whereas "" gives one empty ending,
// which matches the bare stem.
Cell cell(const char* utf8) {
    Cell c;
    if (!utf8) return c;
    std::string_view rest(utf8);
    while (true) {
        const size_t bar = rest.find('|');
        c.push_back(cp1251(std::string(rest.substr(0, bar)).c_str()));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return c;
}

const std::vector<Endings>& paradigms() {
    static const std::vector<Endings> all = [] {
        std::vector<Endings> p;
        for (const ParadigmText& t : kParadigms) {
            Endings one;
            for (int c = 0; c < CaseCount; ++c) {
                one.singular[size_t(c)] = cell(t.singular[c]);
                one.plural[size_t(c)] = cell(t.plural[c]);
            }
            p.push_back(std::move(one));
        }
        return p;
    }();
    return all;
}

// Returns one bit for each case that allows the ending, as one ending often serves several: in the
// singular of "книга", "е" is both dative and prepositional.
unsigned casesOf(const std::array<Cell, CaseCount>& cells, std::string_view ending) {
    unsigned bits = 0;
    for (int c = 0; c < CaseCount; ++c)
        for (const std::string& e : cells[size_t(c)])
            if (e == ending) bits |= 1u << c;
    return bits;
}

// The comparison is strict, so a word that consists of the ending alone does not count and a stem
// always remains.
bool endsWith(const std::string& s, const std::string& e) {
    return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string lowered(std::string s) {
    for (char& c : s) c = char(lower(uchar(c)));
    return s;
}

const std::string kCitizensPlural = cp1251("е");

// The set holds lowercase letters only, so the argument must already be lowered.
bool isVowel(uchar c) { return cp1251("аеёиоуыэюя").find(char(c)) != std::string::npos; }

}  // namespace

// The stem of the vowel that drops or comes in, guessed for the common endings, so that
// the file need not list them: "кусок: куск", "огонёк: огоньк", "отец: отц", "боец: бойц",
// "палец: пальц", "камень: камн"; and the genitive plural of "-ка": "ложка: ложек",
// "лодка: лодок", "копейка: копеек". A wrong guess is a stem no word of the text has.
std::string NounLexicon::droppedVowelStem(const std::string& lemma, Paradigm paradigm) {
    const size_t n = lemma.size();
    // With four bytes or more, head is not empty and the three-byte comparison below stays inside
    // the lemma.
    if (n < 4) return {};
    const std::string head = lemma.substr(0, n - 2), tail = lemma.substr(n - 2);
    const uchar before = uchar(head.back());
    if (paradigm == HardMasc) {
        if (tail == cp1251("ок") || tail == cp1251("ек")) return head + cp1251("к");
        // After a vowel the lost "ё" or "е" leaves "й", otherwise "ь" here: "огонёк" has the head
        // "огон", whose last letter is a consonant, and gives "огоньк".
        if (tail == cp1251("ёк")) return head + cp1251(isVowel(before) ? "йк" : "ьк");
        if (tail == cp1251("ец"))
            return head + cp1251(isVowel(before) ? "йц" : before == uchar(cp1251("л")[0]) ? "ьц" : "ц");
    }
    if (paradigm == SoftMasc && lemma.compare(n - 3, 3, cp1251("ень")) == 0)
        return lemma.substr(0, n - 3) + cp1251("н");
    if (paradigm == FemA && tail == cp1251("ка") && !isVowel(before)) {
        // The "й" or "ь" gives way to the vowel instead of standing before it: "копейка" has the
        // head "копей", which loses its last letter and gives "копеек"; "неделька" gives "неделек"
        // in the same way.
        if (before == uchar(cp1251("й")[0])) return head.substr(0, head.size() - 1) + cp1251("ек");
        if (before == uchar(cp1251("ь")[0])) return head.substr(0, head.size() - 1) + cp1251("ек");
        if (cp1251("жшчщц").find(char(before)) != std::string::npos) return head + cp1251("ек");
        return head + cp1251("ок");
    }
    return {};
}

// Different lemmas may share a stem, so each stem keeps a list.
void NounLexicon::addStem(const std::string& stem, Stem s) { stems_[stem].push_back(s); }

bool NounLexicon::parse(std::string_view utf8, std::string* error) {
    std::istringstream in{std::string(utf8)};
    std::string line;
    int number = 0;
    bool ok = true;
    std::unordered_map<std::string, int> seen;
    // Only the first failure is written to error, because ok is already false for later ones;
    // parsing goes on so that good lines are still added.
    auto fail = [&](const std::string& why) {
        if (error && ok) *error = "line " + std::to_string(number) + ": " + why;
        ok = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string lemmaText, genderText, animacy, extra;
        if (!(fields >> lemmaText >> genderText >> animacy)) {
            // A line of blanks alone is passed over without an error, but a lemma with missing
            // fields is reported.
            if (lemmaText.empty()) continue;
            fail("a lemma, its gender and its animacy are needed");
            continue;
        }
        Entry e;
        if (genderText == "м") e.gender = Masc;
        else if (genderText == "ж") e.gender = Fem;
        else if (genderText == "с") e.gender = Neut;
        else if (genderText == "мн") e.gender = Plural;
        else { fail("unknown gender \"" + genderText + "\""); continue; }
        if (animacy != "од" && animacy != "неод") { fail("unknown animacy \"" + animacy + "\""); continue; }
        e.animate = animacy == "од";
        const std::string lemma = lowered(cp1251(lemmaText.c_str()));
        if (!seen.emplace(lemma, number).second) { fail("\"" + lemmaText + "\" twice"); continue; }
        std::vector<std::string> alternatives;
        bool indeclinable = false;
        while (fields >> extra) {
            if (extra == "нескл") indeclinable = true;
            else alternatives.push_back(lowered(cp1251(extra.c_str())));
        }
        const auto ends = [&](const char* e8) { return endsWith(lemma, cp1251(e8)); };
        // cut is the number of letters taken off the lemma to get its stem: "неделя" loses one and
        // gives "недел", "время" loses two and gives "вре", "стол" loses none.
        size_t cut = 1;
        // The order of the tests matters. An indeclinable "пальто" must not reach the "о" test,
        // nor "время" the "я" test. The tests for "а" and "я" ignore gender, so "мужчина" declines
        // like "книга".
        if (indeclinable) e.paradigm = Indeclinable, cut = 0;
        else if (e.gender == Plural) e.paradigm = PluralOnly;
        else if (e.gender == Neut && ends("мя")) e.paradigm = NeutMya, cut = 2;
        else if (ends("а")) e.paradigm = FemA;
        else if (ends("я")) e.paradigm = FemYa;
        else if (e.gender == Neut && ends("о")) e.paradigm = NeutO;
        else if (e.gender == Neut && (ends("е") || ends("ё"))) e.paradigm = NeutE;
        else if (ends("ь")) e.paradigm = e.gender == Fem ? FemSoft : SoftMasc;
        else if (ends("й")) e.paradigm = JotMasc;
        else if (e.gender == Masc) e.paradigm = HardMasc, cut = 0;
        else { fail("no declension for \"" + lemmaText + "\""); continue; }
        if (lemma.size() <= cut) { fail("\"" + lemmaText + "\" is too short"); continue; }
        // Stems hold an index, not a pointer, because entries_ may move its elements as it grows.
        const int index = int(entries_.size());
        entries_.push_back(e);
        addStem(lemma.substr(0, lemma.size() - cut), {index, false});
        const std::string dropped = droppedVowelStem(lemma, e.paradigm);
        if (!dropped.empty()) addStem(dropped, {index, true});
        for (const std::string& a : alternatives) addStem(a, {index, true});
    }
    return ok;
}

NounForm NounLexicon::analyse(const std::string& w) const {
    NounForm form;
    const std::vector<Endings>& all = paradigms();
    const size_t longest = std::min<size_t>(5, w.size() > 0 ? w.size() - 1 : 0);
    // Tries the empty ending first and then longer ones, always leaving at least one byte of stem.
    // For "недели" the stem "недел" with "и" gives the singular genitive, dative and
    // prepositional, and the plural nominative and accusative.
    for (size_t k = 0; k <= longest; ++k) {
        const auto it = stems_.find(w.substr(0, w.size() - k));
        if (it == stems_.end()) continue;
        const std::string_view ending = std::string_view(w).substr(w.size() - k);
        for (const Stem& s : it->second) {
            const Entry& e = entries_[size_t(s.entry)];
            const Endings& p = all[size_t(e.paradigm)];
            unsigned sg = casesOf(p.singular, ending), pl = casesOf(p.plural, ending);
            // An extra stem without an ending is a genitive plural, such as "ложек" or "граждан".
            // The hard masculine table alone would call "граждан" a nominative singular.
            if (s.alternative && ending.empty()) sg = 0, pl = 1u << Gen;
            if (s.alternative && e.paradigm == HardMasc && ending == kCitizensPlural)
                pl |= (1u << Nom) | (1u << Acc);  // "граждан: граждане"
            // This has to follow the two adjustments above, so that a genitive set there
            // ("граждан") also gives the accusative.
            if (e.animate) {  // the accusative of a living being is its genitive
                if (sg & (1u << Gen)) sg |= 1u << Acc;
                if (pl & (1u << Gen)) pl |= 1u << Acc;
            }
            // The stem matched by chance but the ending does not belong to its declension, so it
            // must not set found or the gender.
            if (!sg && !pl) continue;
            // Gender and animacy come from the first match, which has the longest stem; the cases
            // of later matches are still merged in.
            if (!form.found) {
                form.found = true;
                form.gender = e.gender;
                form.animate = e.animate;
            }
            form.singular |= sg;
            form.plural |= pl;
        }
    }
    return form;
}

std::string nounLexiconPath() {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset. A named path is returned without a check,
    // so a bad one shows up when instance() opens it.
    if (const char* named = std::getenv("ZV_NOUNS"); named && *named) return named;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* up : {"..", "../.."}) {
        // For a program at /opt/x/bin/p the first candidate becomes
        // /opt/x/share/zvuchar/nouns.txt. The first regular file found wins.
        const fs::path candidate = program.parent_path() / up / "share/zvuchar/nouns.txt";
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return {};
}

const NounLexicon& NounLexicon::instance() {
    static const NounLexicon lexicon = [] {
        NounLexicon l;
        const std::string path = nounLexiconPath();
        std::ifstream in(path, std::ios::binary);
        // The program goes on with an empty lexicon, in which analyse() finds nothing.
        if (path.empty() || !in) {
            std::fprintf(stderr, "zvuchar: the noun lexicon (nouns.txt) is missing; numbers "
                                 "take the gender their noun's ending shows\n");
            return l;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        // A bad line is reported but does not discard the lexicon: the entries from good lines are
        // kept.
        if (!l.parse(text.str(), &error))
            std::fprintf(stderr, "zvuchar: %s: %s\n", path.c_str(), error.c_str());
        return l;
    }();
    return lexicon;
}

}  // namespace zv::norm
