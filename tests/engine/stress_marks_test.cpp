// The stress marks of a text, word by word: which vowel a usable mark stresses, and the
// marks that say nothing.
#include "DictionaryEntries.h"
#include "StressMarks.h"

#include <gtest/gtest.h>

using namespace zv;
using test::u32;

TEST(StressMarks, EachMarkedWordWithItsVowel) {
    struct Case {
        const char* text;
        std::vector<MarkedWord> words;  // start, length, mark, vowel index
    };
    const Case cases[] = {
        {"за`мок", {{0, 6, 2, 0}}},
        {"замо`к", {{0, 6, 4, 1}}},
        {"мука`, ЗАМО`К", {{0, 5, 4, 1}, {7, 6, 11, 1}}},
        {"ё`лка и`", {{0, 5, 1, 0}, {6, 2, 7, 0}}},
        {"ку`пи-ка", {{0, 5, 2, 0}}},                         // a hyphen ends the word
        {"о`й\u0306 ча`йник", {{0, 4, 1, 0}, {5, 7, 7, 0}}},  // combining marks inside
        // Marks that stress nothing: at the start, after a consonant, two in a word,
        // after a Latin vowel, on their own.
        {"`замок зам`ок за`мо`к", {{0, 6, -1, -1}, {7, 6, -1, -1}, {14, 7, -1, -1}}},
        {"cafe` ` `", {{0, 5, -1, -1}, {6, 1, -1, -1}, {8, 1, -1, -1}}},
        {"без отметок", {}},
    };
    for (const Case& c : cases) {
        const std::vector<MarkedWord> found = findStressMarks(u32(QString::fromUtf8(c.text)));
        ASSERT_EQ(found.size(), c.words.size()) << c.text;
        for (size_t i = 0; i < found.size(); ++i) {
            const MarkedWord &f = found[i], &e = c.words[i];
            EXPECT_EQ(std::vector<int>({f.start, f.length, f.mark, f.vowelIndex}),
                      std::vector<int>({e.start, e.length, e.mark, e.vowelIndex}))
                << c.text << " word " << i;
        }
    }
    EXPECT_EQ(withoutStressMarks(U"`за`мо`к`"), U"замок");
}
