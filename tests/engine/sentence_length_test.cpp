// The length of a sentence event, measured in the text: an abbreviation's stop goes on
// with the sentence, as the normalised text the engine speaks does.
#include "Cp1251.h"
#include "SpeechText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SentenceLength, UpToTheStopThatEndsTheSentence) {
    struct Case {
        const char* text;
        int start;
        const char* sentence;
    };
    const Case cases[] = {
        {"Раз два. Три.", 0, "Раз два."},
        {"Раз два. Три.", 9, "Три."},
        {"Он сказал: «Да!» Потом ушёл.", 0, "Он сказал: «Да!»"},
        {"В 1812 г. Наполеон вошёл в Москву. Дальше.", 0, "В 1812 г. Наполеон вошёл в Москву."},
        {"Река, т. е. Волга, течёт. Да.", 0, "Река, т. е. Волга, течёт."},
        {"Писал А. С. Пушкин. Да.", 0, "Писал А. С. Пушкин."},
        {"Стулья и т. д. Потом.", 0, "Стулья и т. д."},
        {"Было 3.5 л. Мало.", 0, "Было 3.5 л."},
        {"Без конца", 0, "Без конца"},
        {"Раз.", 4, ""},
    };
    for (const Case& c : cases) {
        const std::string text = zv::cp1251(c.text);
        EXPECT_EQ(zv::sentenceLength(text, c.start), int(zv::cp1251(c.sentence).size())) << c.text;
    }
}

}  // namespace
