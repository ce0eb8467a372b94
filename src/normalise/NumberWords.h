#pragma once
// Russian number words in Windows-1251: cardinals and ordinals in every case and gender,
// and the nouns that numbers count.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::numwords {

enum Case { Nom, Gen, Dat, Acc, Ins, Pre, CaseCount };
enum Gender { Masc, Fem, Neut, Plural };

inline constexpr std::uint64_t kLargest = 999'999'999'999ull;

// n <= kLargest. "тысяча", not "одна тысяча", for a count of exactly one thousand.
void cardinal(std::string& out, std::uint64_t n, Case c, Gender g);
// The ordinal: all words but the last in the nominative, the last an adjective
// ("тысяча восемьсот двенадцатом", "двухтысячного").
void ordinal(std::string& out, std::uint64_t n, Case c, Gender g);
// Each digit by its name ("один два ноль").
void digits(std::string& out, std::string_view digitText);

// The noun forms a count takes: the singular of its case, or the plural.
struct Noun {
    Gender gender = Masc;
    const std::string* singular = nullptr;  // [CaseCount]
    const std::string* plural = nullptr;    // [CaseCount]
    const std::string* countedPlural = nullptr;  // genitive plural after five and more
};
// The noun that agrees with the count n in case c: after a nominative or accusative
// count, singular for 1, genitive singular for 2-4, genitive plural for the rest;
// after other cases the singular for 1 and the plural of the case for the rest.
// fraction: a decimal count takes the genitive singular.
const std::string& agreeing(const Noun& noun, std::uint64_t n, Case c, bool fraction = false);

// Nouns by name (UTF-8 lemma): "год", "век", "рубль", "километр"... nullptr if unknown.
const Noun* noun(const char* lemma);

}  // namespace zv::numwords
