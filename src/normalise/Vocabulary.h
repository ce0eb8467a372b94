#pragma once
// The words the normaliser's rules look for, in Windows-1251, built once from the tables
// of Vocabulary.cpp.
#include "NumberWords.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zv::norm {

using numwords::Case;
using numwords::Gender;
using numwords::Noun;
using Forms = std::array<std::string, numwords::CaseCount>;

struct Vocabulary {
    std::unordered_map<std::string, int> months;  // genitive name -> month
    struct Preposition {
        Case first, second;
    };
    std::unordered_map<std::string, Preposition> prepositions;
    std::unordered_map<std::string, Case> governing;
    std::unordered_set<std::string> negatedGenitive, nominativeDate;
    std::array<Forms, 9> collectives;  // двое .. десятеро
    std::unordered_map<std::string, Gender> names, nameStems;  // rulers' names; "петр" of "пётр"
    std::unordered_set<std::string> acronymWords;               // "НАТО": read as words
    std::unordered_map<std::string, std::string> acronymReadings;  // "США": "сэ-шэ-а"
    std::unordered_map<unsigned char, const Noun*> signsAfter;     // "%", "€", "°"...
    std::unordered_map<std::string, std::string> perUnits;          // "ч": "в час"
    std::vector<std::string> sectionStems;                          // "верси", "пункт"...
    std::unordered_set<std::string> sectionAbbreviations, callWords;
    std::array<std::string, 12> monthNames;                         // genitive
    std::string celsius, fahrenheit, point, plus;
    const Noun *euro = nullptr, *number = nullptr, *paragraph = nullptr;
    std::unordered_set<const Noun*> currencies;  // the nouns of currency codes
    struct FixedAbbreviation {
        std::string words;
        std::string after;  // the word it follows, or empty for any
        bool mayEnd = false;  // its stop may end the sentence ("и пр.")
    };
    std::unordered_map<std::string, FixedAbbreviation> fixedAbbreviations;  // "напр"
    struct NounAbbreviation {
        Forms atNumber, atName, inAddress;  // empty where it does not read so
        bool title = false;           // before a person's name: "проф."
        bool afterAdjective = false;  // after a place's adjective: "Тверская обл."
    };
    std::unordered_map<std::string, NounAbbreviation> nounAbbreviations;  // "ул", "р-н"
    std::string takimObrazom, tomChisle;
    std::unordered_map<std::string, Case> yearForms, centuryForms;  // form -> its case
    std::unordered_map<std::string, bool> yearPlural, centuryPlural;
    struct NounHint {
        Gender gender = numwords::Masc;
        Case hint = numwords::CaseCount;  // Dat, Ins or Pre when the form says so
    };
    std::unordered_map<std::string, NounHint> nouns;
    struct Unit {
        const Noun* noun = nullptr;
        bool needsDot = false;
    };
    std::unordered_map<std::string, Unit> units;
    std::unordered_map<std::string, std::pair<Gender, Case>> chapterWords;
    std::unordered_map<std::string, Gender> feminineSoft;
    std::unordered_map<std::string, std::pair<Gender, Case>> suffixes;
    std::array<std::string, 32> letterNames;  // А..Я
    std::string vowels;
    std::string toEst, takDalee, tomuPodobnoe, takKak, drugie, smotri, nasheyEry, nomer,
        tysyach, millionov, milliardov, minus, nolNol, nol, dash;
    Forms whole, wholes;
    const Noun *year, *century, *ruble, *kopeck, *dollar, *percent, *page, *city, *thousand,
        *million, *billion;
};

const Vocabulary& vocabulary();

// Parts of the vocabulary built from the tables of WordTables.cpp.
void addNamesAndAcronyms(Vocabulary& v);
void addSigns(Vocabulary& v);
void addAbbreviations(Vocabulary& v);

// A literal word in Windows-1251, converted once per thread.
const std::string& W(const char* utf8);

// A Roman numeral in its canonical form ("XIX", or with the look-alike Cyrillic letters
// books use), or 0.
int roman(std::string_view w);

}  // namespace zv::norm
