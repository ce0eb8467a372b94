// The noun lexicon: the file the program ships, and the forms of a text it tells apart.
#include "Cp1251.h"
#include "NounLexicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using zv::norm::NounForm;
using zv::norm::NounLexicon;
using namespace zv::numwords;

std::string shippedText() {
    const char* source = std::getenv("ZV_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/nouns.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every line of the shipped file has a lemma, a gender and an animacy, and no noun
// stands twice: parse() refuses both and names the line.
TEST(NounLexicon, TheShippedFileIsWholeAndHasNoNounTwice) {
    NounLexicon lexicon;
    std::string error;
    EXPECT_TRUE(lexicon.parse(shippedText(), &error)) << error;
    EXPECT_GE(lexicon.size(), 2000u);
}

TEST(NounLexicon, BadLinesAreNamed) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"стол м неод\nстул м\n", "line 2: a lemma, its gender and its animacy are needed"},
        {"стол м неод\n# комментарий\nстол м неод\n", "line 3: \"стол\" twice"},
        {"стол x неод\n", "line 1: unknown gender \"x\""},
        {"стол м живой\n", "line 1: unknown animacy \"живой\""},
    };
    for (const auto& c : cases) {
        NounLexicon lexicon;
        std::string error;
        EXPECT_FALSE(lexicon.parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(NounLexicon, FormsGiveTheNounsGenderAnimacyAndCase) {
    NounLexicon lexicon;
    ASSERT_TRUE(lexicon.parse(shippedText()));
    const unsigned gen = 1u << Gen, ins = 1u << Ins, pre = 1u << Pre;
    struct {
        const char* word;
        Gender gender;
        bool animate;
        unsigned singular, plural;  // cases that must be among the form's
    } cases[] = {
        {"пассажира", Masc, true, gen, 0},
        {"девочек", Fem, true, 0, gen},        // a vowel that comes in: guessed
        {"копеек", Fem, false, 0, gen},
        {"дня", Masc, false, gen, 0},          // a vowel that drops: listed
        {"кусков", Masc, false, 0, gen},       // guessed
        {"друзьями", Masc, true, 0, ins},
        {"суток", Plural, false, 0, gen},
        {"детьми", Plural, true, 0, ins},
        {"окон", Neut, false, 0, gen},
        {"времени", Neut, false, gen, 0},
        {"тетради", Fem, false, gen | pre, 0},
        {"пальто", Neut, false, gen | pre, 0},  // does not decline
    };
    for (const auto& c : cases) {
        const NounForm f = lexicon.analyse(zv::cp1251(c.word));
        ASSERT_TRUE(f.found) << c.word;
        EXPECT_EQ(f.gender, c.gender) << c.word;
        EXPECT_EQ(f.animate, c.animate) << c.word;
        EXPECT_EQ(f.singular & c.singular, c.singular) << c.word;
        EXPECT_EQ(f.plural & c.plural, c.plural) << c.word;
    }
    for (const char* unknown : {"бегемотище", "стола-", "а", ""})
        EXPECT_FALSE(lexicon.analyse(zv::cp1251(unknown)).found) << unknown;
}

}  // namespace
