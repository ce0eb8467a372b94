// The espeak-ng engine itself: voices, exact word positions, parameters. No sound.
#include "EspeakEngine.h"
#include "SpokenInput.h"
#include "Error.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace zv;

namespace {

// Gathers what one synthesis delivers: the number of samples and the word marks in order of
// arrival. Marks of another kind are dropped, because the tests compare whole word lists.
struct Collect : SynthesisSink {
    bool audio(const std::int16_t*, std::size_t count) override {
        samples += std::int64_t(count);
        return true;
    }
    void mark(const WordMark& m) override {
        if (m.kind == WordMark::Word) words.push_back(m);
    }
    // With the default -1 it never cancels. Otherwise it turns true once more than stopAfter
    // samples have arrived, so exactly stopAfter samples do not stop it yet.
    bool cancelled() const override { return stopAfter >= 0 && samples > stopAfter; }
    bool changedParams(EngineParams&) override { return false; }
    std::int64_t samples = 0;
    std::int64_t stopAfter = -1;
    std::vector<WordMark> words;
};

// One engine for the whole process: espeak-ng keeps global state.
EspeakEngine& engine() {
    static EspeakEngine e;
    // The static initialiser connects at the first call only, before any test can use the engine.
    // The voice and the parameters then carry over from test to test, which is why tests select
    // voice 0 again and put changed rates back.
    static bool once = [] {
        e.connect();
        return true;
    }();
    (void)once;
    return e;
}

std::vector<std::string> spoken(const QString& text, const std::vector<WordMark>& marks) {
    std::vector<std::string> out;
    // Start and length count QString characters, not UTF-8 bytes: "мир" in "Привет, мир!" is at 8
    // with length 3, though its byte offset is 14.
    for (const WordMark& m : marks) out.push_back(text.mid(m.start, m.length).toStdString());
    return out;
}

}  // namespace

TEST(Espeak, RussianVoicesComeFirst) {
    const std::vector<VoiceDescription> v = engine().voices();
    // Stops here when the list is short, since the fixed indices below would otherwise read past
    // its end.
    ASSERT_GT(v.size(), 10u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[size_t(i)].language, QStringLiteral("ru")) << i;
    EXPECT_EQ(v[0].name, QStringLiteral("Русский"));
    EXPECT_EQ(v[2].gender, QStringLiteral("женский"));
    EXPECT_EQ(engine().sampleRate(), 22050);
    for (size_t i = 3; i < v.size(); ++i) EXPECT_NE(v[i].name, QStringLiteral("Русский"));
}

// With numbers and abbreviations read in words, the marks still point at the words of
// the text passed: each word said for "1812" is "1812", once.
TEST(Espeak, NormalisedWordsPointAtTheOriginalWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // With normalised speech a mark covers the whole written form: "руб." keeps its full stop, "т.
    // е." is one span with the blank inside, and "10:30" is one word.
    const Case cases[] = {
        {"В 1812 году было 25 человек.", {"В", "1812", "году", "было", "25", "человек"}},
        {"Цена: 3,5 руб.; время 10:30.", {"Цена", "3,5", "руб.", "время", "10:30"}},
        {"Это ФСБ, т. е. служба.", {"Это", "ФСБ", "т. е.", "служба"}},
    };
    for (const Case& c : cases) {
        Collect sink;
        engine().setVoice(0);
        engine().synthesize(c.text, sink);
        EXPECT_EQ(spoken(QString::fromUtf8(c.text), sink.words), c.words) << c.text;
    }
}

TEST(Espeak, WordMarksAreExactCharacterSpans) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // The same price and time as above split differently here: "руб" comes without its full stop
    // and "10:30" gives two marks.
    const Case cases[] = {
        {"Привет, мир!", {"Привет", "мир"}},
        {"   Три пробела впереди", {"Три", "пробела", "впереди"}},
        {"Строка\r\nи ещё\r\n\r\nстрока", {"Строка", "и", "ещё", "строка"}},
        {"В 1999 году было 25 человек.", {"В", "1999", "году", "было", "25", "человек"}},
        {"Ёлка — «это» дерево.", {"Ёлка", "это", "дерево"}},
        {"Цена: 3,5 руб.; время 10:30.", {"Цена", "3,5", "руб", "время", "10", "30"}},
        {"Табуляция\tи\tвсё", {"Табуляция", "и", "всё"}},
    };
    // The engine's own spans, as it reads the text unchanged.
    zv::setNormalisedSpeech(false);
    // The switch outlives this test, so the destructor turns normalised speech on again for the
    // tests that follow, even if synthesis throws.
    struct Restore {
        ~Restore() { zv::setNormalisedSpeech(true); }
    } restore;
    for (const Case& c : cases) {
        Collect sink;
        engine().setVoice(0);
        engine().synthesize(c.text, sink);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(spoken(text, sink.words), c.words) << c.text;
        EXPECT_GT(sink.samples, 0) << c.text;
        // Starts at the second mark, so a list of none or one is not compared. Two words at the
        // same sample fail too.
        for (size_t i = 1; i < sink.words.size(); ++i)
            EXPECT_GT(sink.words[i].sample, sink.words[i - 1].sample) << c.text;
    }
}

TEST(Espeak, MarksStayExactThroughALongText) {
    QString text;
    const char* pieces[] = {
        "Глава 12. ", "Он сказал: «Нет!» ", "В 1812 году — война. ", "\r\n",
        "т.е. ",      "кто-то пришёл… ",    "Ёжик, 25 кг; ",         "(скобки) "};
    // 296 pieces are 37 full rounds of the eight, so the text ends with "(скобки) ", which the
    // check on the last mark relies on.
    for (int i = 0; i < 296; ++i) text += QString::fromUtf8(pieces[i % 8]);
    Collect sink;
    engine().setVoice(0);
    engine().synthesize(text.toUtf8().toStdString(), sink);
    ASSERT_GT(sink.words.size(), 500u);
    int previousEnd = 0;
    for (const WordMark& m : sink.words) {
        // Each mark must begin at or after the end of the one before, so a repeated, overlapping
        // or backward span fails.
        ASSERT_GE(m.start, previousEnd);
        ASSERT_GT(m.length, 0);
        // A word starts at a letter or digit that no letter or digit precedes.
        const QChar first = text.at(m.start);
        ASSERT_TRUE(first.isLetterOrNumber()) << m.start;
        // The first character of the text has nothing before it to look at.
        if (m.start > 0) {
            ASSERT_FALSE(text.at(m.start - 1).isLetterOrNumber()) << m.start;
        }
        previousEnd = m.start + m.length;
    }
    // The last words are found where they are.
    EXPECT_EQ(text.mid(sink.words.back().start, sink.words.back().length),
              QStringLiteral("скобки"));
}

TEST(Espeak, FasterRateGivesShorterSpeech) {
    const std::string text = "Сегодня хорошая погода, и мы пойдём гулять в парк.";
    std::int64_t lengths[3];
    const int rates[3] = {80, 175, 450};
    for (int i = 0; i < 3; ++i) {
        engine().setVoice(0);
        engine().setParams({rates[i], 100, 50});
        Collect sink;
        engine().synthesize(text, sink);
        lengths[i] = sink.samples;
    }
    // Back to the middle rate, or later tests on the shared engine would run at 450.
    engine().setParams({175, 100, 50});
    // Multiplied before dividing, so integer arithmetic keeps the ratio: with 100000 samples at
    // rate 175, rate 80 must give more than 150000 and rate 450 fewer than 66666.
    EXPECT_GT(lengths[0], lengths[1] * 3 / 2);
    EXPECT_LT(lengths[2], lengths[1] * 2 / 3);
}

TEST(Espeak, CancelEndsSynthesisEarly) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Длинный текст, который не нужно дочитывать. ";
    Collect sink;
    // One second of sound at 22050 samples a second. The limit below is three seconds, because
    // audio already under way may still arrive after the sink asks to stop.
    sink.stopAfter = 22050;
    engine().synthesize(text, sink);
    EXPECT_LT(sink.samples, 22050 * 3);
}

TEST(Espeak, FixerTable) {
    // espeak's raw positions, as it reports them for these texts.
    const std::u32string text = U"В 1999 году «это» руб.; время";
    // The fixer takes one-based positions and gives zero-based ones: raw 3 is "1999" at 2. It
    // remembers what it has passed, so the order of these calls is part of the test.
    WordMarkFixer fixer(text);
    WordMark m;
    ASSERT_TRUE(fixer.fixWord(1, 1, m));
    EXPECT_EQ(m.start, 0);
    ASSERT_TRUE(fixer.fixWord(3, 4, m));
    EXPECT_EQ(m.start, 2);
    EXPECT_FALSE(fixer.fixWord(4, 4, m));  // the number's spoken words
    EXPECT_FALSE(fixer.fixWord(4, 4, m));
    ASSERT_TRUE(fixer.fixWord(8, 4, m));
    EXPECT_EQ(m.start, 7);
    // The length is found from the text: "это" runs from 13 to 15 and the closing quote is left
    // out.
    ASSERT_TRUE(fixer.fixWord(14, 0, m));  // no length given
    EXPECT_EQ(m.start, 13);
    EXPECT_EQ(m.length, 3);
    EXPECT_FALSE(fixer.fixWord(12, 0, m));  // an earlier position again
    ASSERT_TRUE(fixer.fixWord(19, 3, m));
    EXPECT_EQ(m.start, 18);
    // Raw 24 would be index 23, the blank before "время". The start moves on to 24 and the length
    // grows from 1 to the word's 5.
    ASSERT_TRUE(fixer.fixWord(24, 1, m));  // one off, one character long
    EXPECT_EQ(m.start, 24);
    EXPECT_EQ(m.length, 5);
    EXPECT_FALSE(fixer.fixWord(40, 2, m));  // past the end
}

TEST(Espeak, ANulByteDoesNotEndTheText) {
    // The length is given explicitly, because a string built from the literal alone would end at
    // the NUL. The 1 counts that byte.
    const std::string text("Раз\0два три", std::strlen("Раз") + 1 + std::strlen("два три"));
    Collect sink;
    engine().setVoice(0);
    engine().synthesize(text, sink);
    EXPECT_EQ(spoken(QString::fromUtf8(text.data(), qsizetype(text.size())), sink.words),
              (std::vector<std::string>{"Раз", "два", "три"}));
}

// What the sink throws inside espeak's callback must not unwind through espeak's C code:
// the synthesis ends with a clear error and the engine goes on working.
TEST(Espeak, ASinkThatThrowsEndsTheSynthesisWithAnError) {
    // Throws from the one callback chosen by where and otherwise behaves like Collect, so
    // synthesis runs normally until it reaches that callback.
    struct Throwing : Collect {
        int where = 0;  // 0 a mark, 1 the audio, 2 the question for new parameters
        int what = 0;   // 0 std::bad_alloc, 1 not a std::exception, 2 zv::Error
        void fail() {
            if (what == 0) throw std::bad_alloc();
            if (what == 1) throw 42;
            throw Error(QStringLiteral("Диск заполнен"));
        }
        bool audio(const std::int16_t* s, std::size_t n) override {
            if (where == 1) fail();
            return Collect::audio(s, n);
        }
        void mark(const WordMark& m) override {
            if (where == 0) fail();
            Collect::mark(m);
        }
        bool changedParams(EngineParams&) override {
            if (where == 2) fail();
            return false;
        }
    };
    // Indexed by what: the first two exceptions are turned into an Error with a general message,
    // while an Error from the sink keeps its own text.
    const char* wanted[] = {"Синтезатор речи остановлен: не хватает памяти",
                            "Синтезатор речи остановлен: внутренняя ошибка программы",
                            "Диск заполнен"};
    for (int where = 0; where < 3; ++where)
        for (int what = 0; what < 3; ++what) {
            SCOPED_TRACE(std::to_string(where) + " " + std::to_string(what));
            Throwing sink;
            sink.where = where;
            sink.what = what;
            try {
                engine().synthesize("Старый замок стоит на горе.", sink);
                // Reached only if synthesize returns normally. An exception of another type passes
                // the catch below and fails the test as well.
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(wanted[what]));
            }
            // A fresh sink after each of the nine failures shows that the same engine still
            // delivers sound and exactly one word mark.
            Collect after;
            engine().synthesize("Дальше.", after);
            EXPECT_GT(after.samples, 5000);
            EXPECT_EQ(after.words.size(), 1u);
        }
}
