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

TEST(Cp1251, FoldingIntoTheCodePage) {
    struct Case {
        const char* in;
        const char* out;  // UTF-8 of what the code page then holds
    };
    const Case cases[] = {
        // What the code page holds stays, Ukrainian and Belarusian letters included.
        {"Ёжик й ґ Ґ є і ї ў «—–…» „“ ‘’‚ € № \u00A0",
         "Ёжик й ґ Ґ є і ї ў «—–…» „“ ‘’‚ € № \u00A0"},
        // Combining stress accents after a Cyrillic letter: the stress mark after it.
        {"за\u0301мок замо\u0300к", "за`мок замо`к"},
        {"ё\u0301ж е\u0308\u0301ж", "ё`ж ё`ж"},  // ё, precomposed or not, stays whole
        {"и\u0306 и\u0306\u0301", "й й`"},       // a decomposed й is put together
        {"\u0450 \u045D", "е` и`"},              // the Cyrillic letters with a grave
        {"за´мок заˊмок", "за`мок за`мок"},      // spacing and modifier acute
        {"\u0301", "`"},                         // typed on its own
        {"1\u0301", "1`"},
        // Latin letters with diacritics: their base letters, the accent with them.
        {"café naïve Ångström Dvořák e\u0301", "cafe naive Angstrom Dvorak e"},
        {"Straße ẞ æ Æ ø Ø œ Œ ł Ł đ Đ þ Þ ð ı ǿ",
         "Strasse SS ae AE o O oe OE l L d D th Th d i o"},
        {"ﬁ Ｚ ĳ", "fi Z ij"},  // ligatures and full-width letters
        // Typographic characters with a near form.
        {"‛x‟ ′ ″ ʼ − ‐‑ ‒ ― × ½ ² ！", "'x\" ' \" ' - -- – — x 1/2 2 !"},
        {"a\u2002b\u2003c\u2009d\u200Ae\u3000f\u202Fg\u2007h", "a b c d e f\u00A0g\u00A0h"},
        {"a\u200Bb\u200Dc\u2060d\uFEFFe", "abcde"},
        // No near form: "?", one for a character outside the BMP with its marks.
        {"中 β ≠ ӑ а\u0308 😀 ❤\uFE0F ☃\u0301", "? ? ? ? ? ? ? ?`"},
        {"?", "?"},
        // Currency signs outside the code page: the forms the normaliser reads.
        {"20 ₽, £5, ¥300", "20 руб., GBP5, JPY300"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString out = foldToCp1251(in);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(fromCp1251(toCp1251(out)), out) << c.in;  // all of it in the code page
        EXPECT_EQ(needsFoldingToCp1251(in), out != in) << c.in;
    }
}
