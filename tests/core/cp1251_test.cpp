#include "Cp1251.h"
#include "Error.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(Cp1251, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString shown = fromCp1251(all);
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(toCp1251(shown), all);
    EXPECT_EQ(shown[0x98].unicode(), 0x98);  // unassigned in the code page, still kept
}

TEST(Cp1251, KnownLetters) {
    struct {
        const char* utf8;
        unsigned char byte;
    } cases[] = {
        {"А", 0xC0}, {"я", 0xFF}, {"Ё", 0xA8},      {"ё", 0xB8}, {"—", 0x97},
        {"–", 0x96}, {"«", 0xAB}, {"»", 0xBB},      {"„", 0x84}, {"“", 0x93},
        {"”", 0x94}, {"…", 0x85}, {"\u00A0", 0xA0}, {"№", 0xB9}, {"€", 0x88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(cp1251(c.utf8), std::string(1, static_cast<char>(c.byte)));
        EXPECT_EQ(fromCp1251(std::string(1, static_cast<char>(c.byte))), QString::fromUtf8(c.utf8));
    }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // A Chinese letter, a Greek one, and an emoji (a surrogate pair: one character, one '?').
    EXPECT_EQ(toCp1251(QString::fromUtf8("a中bβc😀d")), "a?b?c?d");
}
