#pragma once
// The nouns that follow numbers, with their gender and animacy, read from a data file at
// start (nouns.txt, installed with the program), and the forms a text shows them in: the
// case and number a word's ending gives for the noun it belongs to.
#include "NumberWords.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv::norm {

struct NounForm {
    bool found = false;
    numwords::Gender gender = numwords::Masc;  // Plural for a noun without a singular
    bool animate = false;
    unsigned singular = 0, plural = 0;  // bits (1 << Case) of the cases the form can be
    bool has(numwords::Case c) const { return ((singular | plural) >> c) & 1u; }
};

class NounLexicon {
public:
    // The lexicon the program reads at start: nounLexiconPath(), or empty when missing.
    static const NounLexicon& instance();

    // The file's text (UTF-8). Returns false with a message naming the line for a line
    // that is not "лемма род одушевлённость [нескл] [основы...]"; the good lines stay.
    bool parse(std::string_view utf8, std::string* error = nullptr);

    // lowerCp1251: a word of the text in lowercase Windows-1251.
    NounForm analyse(const std::string& lowerCp1251) const;
    std::size_t size() const { return entries_.size(); }

private:
    enum Paradigm { HardMasc, SoftMasc, JotMasc, FemA, FemYa, FemSoft, NeutO, NeutE, NeutMya,
                    PluralOnly, Indeclinable, ParadigmCount };
    struct Entry {
        numwords::Gender gender = numwords::Masc;
        bool animate = false;
        Paradigm paradigm = HardMasc;
    };
    struct Stem {
        int entry = 0;
        bool alternative = false;  // an extra stem: its plural forms and its bare form
    };
    void addStem(const std::string& stem, Stem s);
    static std::string droppedVowelStem(const std::string& lemma, Paradigm paradigm);
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::vector<Stem>> stems_;
};

// Where the lexicon is: $ZV_NOUNS, else share/zvuchar/nouns.txt beside the program's folder
// (bin/../share/zvuchar in an installation, the build folder's share/zvuchar in a build;
// the worker in libexec/zvuchar looks two folders up).
std::string nounLexiconPath();

}  // namespace zv::norm
