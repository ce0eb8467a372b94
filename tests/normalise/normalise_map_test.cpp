// The way back from the spoken text to the original, and input that must not break it.
#include "Cp1251.h"
#include "Normalise.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using zv::cp1251;

// The original text a word of the spoken text stands for.
std::string originalOfWord(const zv::SpokenText& s, const std::string& original,
                           const char* spokenWord) {
    const std::string w = cp1251(spokenWord);
    const size_t at = s.text().find(w);
    if (at == std::string::npos) return "<not spoken>";
    int start = 0, length = 0;
    s.toOriginal(int(at), int(w.size()), start, length);
    return zv::fromCp1251(original.substr(size_t(start), size_t(length))).toStdString();
}

struct Origin {
    const char* spoken;
    const char* original;
};

void expectOrigins(const char* utf8, const std::vector<Origin>& cases) {
    const std::string text = cp1251(utf8);
    const zv::SpokenText s = zv::normaliseRussian(text);
    for (const Origin& c : cases)
        EXPECT_EQ(originalOfWord(s, text, c.spoken), c.original) << c.spoken;
}

TEST(NormaliseMap, EachSpokenWordPointsAtTheOriginalWord) {
    expectOrigins("Он родился в 1812 году, т. е. давно; ФСБ и 5 км.", {
        {"Он", "Он"},
        {"тысяча", "1812"},
        {"восемьсот", "1812"},
        {"двенадцатом", "1812"},
        {"году", "году"},
        {"то есть", "т. е."},
        {"есть", "т. е."},
        {"давно", "давно"},
        {"эф-эс-бэ", "ФСБ"},
        {"пять", "5"},
        {"километров", "км."},  // the abbreviation with its dot
    });
}

TEST(NormaliseMap, UnchangedTextMapsOneToOne) {
    const std::string text = cp1251("Мороз и солнце; день чудесный!");
    const zv::SpokenText s = zv::normaliseRussian(text);
    EXPECT_FALSE(s.changed());
    EXPECT_EQ(s.text(), text);
    for (int i = 0; i <= int(text.size()); ++i) EXPECT_EQ(s.originalOf(i), i);
}

TEST(NormaliseMap, TextAfterAReplacementKeepsItsOffsets) {
    const std::string text = cp1251("В 1945 году кончилась война.");
    const zv::SpokenText s = zv::normaliseRussian(text);
    const std::string war = cp1251("война");
    int start = 0, length = 0;
    s.toOriginal(int(s.text().find(war)), int(war.size()), start, length);
    EXPECT_EQ(start, int(text.find(war)));
    EXPECT_EQ(length, int(war.size()));
    // The end of the spoken text is the end of the original.
    EXPECT_EQ(s.originalOf(int(s.text().size())), int(text.size()));
}

TEST(NormaliseMap, TelephonesSignsAndNamesPointAtTheirOriginal) {
    expectOrigins("Звоните +7 (495) 200-30-04, при Иване IV было 15 € и 6 м2.", {
        {"плюс", "+"},         {"четыреста", "495"}, {"двести", "200"},   {"ноль", "04"},
        {"Четвёртом", "IV"},   {"пятнадцать", "15"}, {"шесть", "6"},      {"квадратных", "м2"},
        {"Иване", "Иване"},    {"было", "было"},
    });
}

TEST(NormaliseEdges, LongLinesOfSignsStayLinear) {
    // Each line is 2 MB of one pattern that the new rules look into; a quadratic rule
    // would not finish within the test's time.
    for (const char* unit : {"+7-", "1/2/", "§§", "€€", "12-34-", "1.1.", "5 м2/", "°°C "}) {
        std::string line;
        line.reserve(2 << 20);
        const std::string piece = cp1251(unit);
        while (line.size() < (2u << 20)) line += piece;
        const zv::SpokenText s = zv::normaliseRussian(cp1251("версия ") + line);
        EXPECT_GE(s.text().size(), line.size() / 2) << unit;
        EXPECT_EQ(s.originalOf(int(s.text().size())), int(line.size() + cp1251("версия ").size()));
    }
}

TEST(NormaliseMap, WordsTheCallerKeepsStayAsWritten) {
    const std::string text = cp1251("ФСБ и ФСБ, 5 км");
    // The first acronym is the dictionary's: it is not spelled.
    const zv::SpokenText s = zv::normaliseRussian(text, {{0, 3}});
    EXPECT_EQ(zv::fromCp1251(s.text()).toStdString(), "ФСБ и эф-эс-бэ, пять километров");
}

TEST(NormaliseEdges, HugeAndBrokenInputDoesNotBreak) {
    // A 100 000-digit number is read digit by digit.
    const std::string digits(100000, '7');
    const zv::SpokenText d = zv::normaliseRussian(digits);
    const std::string seven = cp1251("семь");
    EXPECT_EQ(d.text().size(), 100000 * (seven.size() + 1) - 1);
    EXPECT_EQ(d.text().substr(0, seven.size()), seven);

    // A 10 MB line of digits and dots: every number read, every dot kept.
    std::string line;
    line.reserve(10 << 20);
    while (line.size() < (10u << 20)) line += "12.3.";
    const zv::SpokenText l = zv::normaliseRussian(line);
    const std::string twelve = cp1251("двенадцать.три.");
    ASSERT_GE(l.text().size(), twelve.size());
    EXPECT_EQ(l.text().substr(0, twelve.size()), twelve);
    EXPECT_EQ(std::count(l.text().begin(), l.text().end(), '.'),
              std::count(line.begin(), line.end(), '.'));
    int start = 0, length = 0;
    l.toOriginal(int(l.text().size()) - 2, 1, start, length);
    EXPECT_EQ(start, int(line.size()) - 2);  // the last "3"
}

// Random bytes and mutations of rule-laden sentences: no crash, the map stays inside the
// input and never goes backwards (the sanitizer build runs this too).
TEST(NormaliseEdges, FuzzedInputKeepsTheMapInsideTheText) {
    const std::string seeds[] = {
        cp1251("в 1941–1945 гг. и т. д., с 5 до 10 лет, 3,5 км, $5, 10:30, XIX в., ФСБ"),
        cp1251("1 января 2020 г. в г. Москве 1 руб. 50 коп. до н. э. № 5 Глава IV 1990-х"),
        cp1251("+7 (812) 123-45-67, 8 900 111-22-33 между 5 и 6 часами, 20 €, -12 °C, 3 м2, "
               "90 км/ч, 2/3, версия 2.5, 03.11.99, при Иване IV, ЦРУ, 3 суток, § 5"),
    };
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[size_t(round) % 3];
        const int edits = int(random() % 12);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0: text.insert(at, 1, char(random() % 256)); break;
            case 1: if (at < text.size()) text.erase(at, 1); break;
            default: if (at < text.size()) text[at] = "0123456789.-:,% `"[random() % 17];
            }
        }
        if (round % 10 == 0) {
            text.resize(random() % 64);
            for (char& c : text) c = char(random() % 256);
        }
        const zv::SpokenText s = zv::normaliseRussian(text);
        int previous = 0;
        for (int i = 0; i <= int(s.text().size()); ++i) {
            const int o = s.originalOf(i);
            ASSERT_GE(o, previous) << round;
            ASSERT_LE(o, int(text.size())) << round;
            previous = o;
            int start = 0, length = 0;
            s.toOriginal(i, 3, start, length);
            ASSERT_LE(start + length, int(text.size())) << round;
        }
    }
}

}  // namespace
