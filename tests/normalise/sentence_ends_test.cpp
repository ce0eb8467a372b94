// Where a reader ends a sentence: abbreviations and initials go on, "и т. д." before a
// capital ends it. The normaliser, the recording's cut and the sentence events share this.
#include "Cp1251.h"
#include "SentenceEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;

namespace {

// The stops of the text that end a sentence, as the text up to each: "Раз." for "Раз. Два".
std::vector<std::string> sentenceEnds(const std::string& utf8) {
    const std::string text = cp1251(utf8.c_str());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isSentenceStop(static_cast<unsigned char>(text[i]))) continue;
        const std::size_t past = pastStops(text, i);
        if (endsSentence(text, i)) out.push_back(fromCp1251(text.substr(0, past)).toStdString());
        i = past - 1;
    }
    return out;
}

TEST(SentenceEnds, AbbreviationsInitialsAndRealEnds) {
    struct Case {
        const char* text;
        std::vector<std::string> ends;
    };
    const Case cases[] = {
        {"Раз. Два! Три? Четыре… Пять", {"Раз.", "Раз. Два!", "Раз. Два! Три?",
                                          "Раз. Два! Три? Четыре…"}},
        // Inside the sentence whatever follows.
        {"Река, т. е. Волга, течёт.", {"Река, т. е. Волга, течёт."}},
        {"Ушёл, т. к. Иван звал.", {"Ушёл, т. к. Иван звал."}},
        {"См. Приложение.", {"См. Приложение."}},
        {"На стр. 5 и см. рис. 2 тоже.", {"На стр. 5 и см. рис. 2 тоже."}},
        {"Он родился в г. Москва.", {"Он родился в г. Москва."}},
        {"Писал А. С. Пушкин.", {"Писал А. С. Пушкин."}},
        {"А.С. Пушкин и Л. Н. Толстой.", {"А.С. Пушкин и Л. Н. Толстой."}},
        {"В 1812 г. Наполеон вошёл в Москву.", {"В 1812 г. Наполеон вошёл в Москву."}},
        {"В 1941–1945 гг. Ленинград держался.", {"В 1941–1945 гг. Ленинград держался."}},
        {"В XIX в. Россия росла.", {"В XIX в. Россия росла."}},
        {"Стоило 1 руб. 50 коп. всего.", {"Стоило 1 руб. 50 коп. всего."}},
        {"Было 5 тыс. человек.", {"Было 5 тыс. человек."}},
        // A lowercase word after a stop goes on with the sentence.
        {"Столы, стулья и т. д. стояли.", {"Столы, стулья и т. д. стояли."}},
        {"Ушли Иван и др. гости.", {"Ушли Иван и др. гости."}},
        // At a real end, before a capital letter.
        {"Столы, стулья и т. д. Потом ушли.", {"Столы, стулья и т. д.", "Столы, стулья и т. д. Потом ушли."}},
        {"Стулья и т. п. Потом.", {"Стулья и т. п.", "Стулья и т. п. Потом."}},
        {"Пришли Иван и др. Все сели.", {"Пришли Иван и др.", "Пришли Иван и др. Все сели."}},
        {"Это V в. до н. э. Греки жили.", {"Это V в. до н. э.", "Это V в. до н. э. Греки жили."}},
        {"Стоит 100 руб. Дорого.", {"Стоит 100 руб.", "Стоит 100 руб. Дорого."}},
        {"Было 5 тыс. Мало.", {"Было 5 тыс.", "Было 5 тыс. Мало."}},
        {"Длина 5 см. Хватит.", {"Длина 5 см.", "Длина 5 см. Хватит."}},
        // A year without a preposition closes what was said; one with it goes on.
        {"Победа: 1945 г. Конец войны.", {"Победа: 1945 г.", "Победа: 1945 г. Конец войны."}},
        {"Это было в 1812 г.", {"Это было в 1812 г."}},
        // A line break or the text's end after an abbreviation ends the sentence.
        {"Столы и т. п.\r\nСтулья.", {"Столы и т. п.", "Столы и т. п.\r\nСтулья."}},
        {"См. стр.\r\nДалее.", {"См. стр.", "См. стр.\r\nДалее."}},
        // Closing quotes and brackets stay with the stop; no blank after it: no end.
        {"Он сказал: «Да.» Потом ушёл.", {"Он сказал: «Да.»", "Он сказал: «Да.» Потом ушёл."}},
        {"Было 3.5 л, т.е.мало. Да.", {"Было 3.5 л, т.е.мало.", "Было 3.5 л, т.е.мало. Да."}},
        // Words that only end like an abbreviation are ordinary words.
        {"Он встал. Сел.", {"Он встал.", "Он встал. Сел."}},
        {"Вот и всё. Т. е. конец.", {"Вот и всё.", "Вот и всё. Т. е. конец."}},
    };
    for (const Case& c : cases) EXPECT_EQ(sentenceEnds(c.text), c.ends) << c.text;
}

TEST(SentenceEnds, LongLinesOfStopsAndLetters) {
    // 2 MB of "т. ", of dots, of one word: one sentence each, ending at the text's end.
    std::string abbreviations;
    while (abbreviations.size() < 2'000'000) abbreviations += cp1251("т. ");
    std::string dots(2'000'000, '.');
    std::string letters(2'000'000, '\xe0');
    letters += ". ";
    const std::string inputs[] = {abbreviations, dots + " ", letters};
    for (const std::string& text : inputs) {
        std::size_t ends = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!isSentenceStop(static_cast<unsigned char>(text[i]))) continue;
            if (endsSentence(text, i)) ++ends;
            i = pastStops(text, i) - 1;
        }
        EXPECT_EQ(ends, 1u);
    }
}

}  // namespace
