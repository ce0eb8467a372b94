// The dictionary on the real espeak-ng engine: the stress reaches espeak-ng as phonemes,
// "/i" ignores letter case, the highlight positions stay those of the original text,
// and a changed file takes effect at the next text. No sound: espeak-ng's own trace of
// the phonemes it speaks shows what was said.
#include "DictionaryFile.h"
#include "EspeakDictionary.h"
#include "EspeakEngine.h"

#include <QTemporaryDir>
#include <cstdio>
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;

namespace {

struct Collect : SynthesisSink {
    bool audio(const std::int16_t*, std::size_t count) override {
        samples += count;
        return true;
    }
    void mark(const WordMark& m) override {
        if (m.kind == WordMark::Word) words.push_back({m.start, m.length});
    }
    bool cancelled() const override { return false; }
    bool changedParams(EngineParams&) override { return false; }
    std::size_t samples = 0;
    std::vector<std::pair<int, int>> words;
    std::string phonemes;  // as espeak-ng spoke them, a line per clause
};

// One engine for the whole process: espeak-ng keeps global state. Voice 0 is Russian.
EspeakEngine& engine() {
    static EspeakEngine e;
    static bool once = [] {
        e.connect();
        e.setVoice(0);
        e.setParams({175, 100, 50});
        return true;
    }();
    (void)once;
    return e;
}

std::u32string u32(const QString& s) {
    std::u32string out;
    for (char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

class EspeakDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine().voices()[0].language, QStringLiteral("ru"));
        path = dir.filePath(QStringLiteral("exc_rus.txt"));
    }
    void save(std::vector<TRecord> entries) { SaveDictionary(path, entries); }
    // What the component hands to espeak-ng for a text with voice 0.
    std::string handed(const QString& text) {
        EspeakDictionary d;
        d.setFile(path);
        const SpeechRewrite rw = d.rewrite(u32(text), 0, true);
        return rw.changed() ? rw.utf8() : text.toStdString();
    }
    Collect speak(const QString& text, const QString& dictionary) {
        engine().setDictionaryFile(dictionary);
        Collect c;
        FILE* trace = std::tmpfile();
        espeak_SetPhonemeTrace(espeakPHONEMES_SHOW, trace);
        engine().synthesize(text.toStdString(), c);
        espeak_SetPhonemeTrace(0, nullptr);
        std::rewind(trace);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, trace)) > 0;)
            c.phonemes.append(buffer, n);
        std::fclose(trace);
        return c;
    }
    QTemporaryDir dir;
    QString path;
};

TRecord entry(const char* word, const char* pronunciation, const char* flags = "") {
    return {0, QString::fromUtf8(word), QString::fromUtf8(pronunciation), QString::fromUtf8(flags)};
}

}  // namespace

TEST_F(EspeakDictionaryTest, StressGoesToTheMarkedVowel) {
    save({entry("замок", "з+амок")});
    EXPECT_EQ(handed(QStringLiteral("замок")), "[[z'amVk]]");
    save({entry("замок", "зам+ок")});
    EXPECT_EQ(handed(QStringLiteral("замок")), "[[zam'ok]]");
    save({entry("атлас", "атл+ас")});  // espeak-ng's own stress is on the first syllable
    EXPECT_EQ(handed(QStringLiteral("атлас")), "[[Vtl'as]]");
    save({entry("замок", "з+амок")});
    EXPECT_EQ(handed(QStringLiteral("ЗАМОК")), "ЗАМОК");  // an exact entry
    save({entry("замок", "з+амок", "/i")});
    EXPECT_EQ(handed(QStringLiteral("ЗАМОК, Замок")), "[[z'amVk]], [[z'amVk]]");
    // A respelling is spoken as written, with espeak-ng's stress.
    save({entry("что", "што")});
    EXPECT_EQ(handed(QStringLiteral("что")), "[[St'o]]");
}

TEST_F(EspeakDictionaryTest, SpokenWithTheStressAndHighlightedAsWritten) {
    const QString text = QStringLiteral("Старый замок стоит на горе, и ЗАМОК виден издалека.");
    const Collect plain = speak(text, QString());
    EXPECT_NE(plain.phonemes.find("zam'ok"), std::string::npos) << plain.phonemes;
    ASSERT_EQ(plain.words.size(), 9u);
    EXPECT_EQ(plain.words[1], (std::pair<int, int>{7, 5}));

    save({entry("замок", "з+амок", "/i")});
    const Collect first = speak(text, path);
    EXPECT_EQ(first.phonemes.find("zam'ok"), std::string::npos) << first.phonemes;
    EXPECT_NE(first.phonemes.find("z'AmVk"), std::string::npos) << first.phonemes;
    EXPECT_EQ(first.words, plain.words);

    // Saved again with the other stress: the next text is spoken with it, no restart.
    save({entry("замок", "зам+ок", "/i"), entry("стоит", "ст+оит")});
    const Collect second = speak(text, path);
    EXPECT_EQ(second.phonemes.find("z'AmVk"), std::string::npos) << second.phonemes;
    EXPECT_NE(second.phonemes.find("zam'ok"), std::string::npos) << second.phonemes;
    EXPECT_EQ(second.words, plain.words);
}

TEST_F(EspeakDictionaryTest, OnlyWithARussianVoice) {
    save({entry("castle", "c+astle", "/i")});
    engine().setVoice(3);
    ASSERT_NE(engine().voices()[3].language, QStringLiteral("ru"));
    const Collect without = speak(QStringLiteral("castle"), QString());
    const Collect withFile = speak(QStringLiteral("castle"), path);
    engine().setVoice(0);
    EXPECT_FALSE(without.phonemes.empty());
    EXPECT_EQ(withFile.phonemes, without.phonemes);
}

TEST_F(EspeakDictionaryTest, UnusableMarksAndHugeEntriesStillSpeak) {
    std::vector<TRecord> entries{entry("один", "+++"), entry("два", "дв+"),
                                 entry("три", "+три"), entry("четыре", "ч+е+т+ы+р+е+++"),
                                 entry("пять", "[[x"), entry("шесть", "")};
    entries.push_back({0, QStringLiteral("семь"), QString(100000, u'а'), {}});
    save(entries);
    const QString text = QStringLiteral("один два три четыре пять шесть семь восемь");
    const Collect plain = speak(text, QString());
    const Collect c = speak(text, path);
    EXPECT_GT(c.samples, 0u);
    ASSERT_FALSE(c.words.empty());
    EXPECT_EQ(c.words.front(), plain.words.front());
    EXPECT_EQ(c.words.back(), plain.words.back());
}

// The text's stress mark after a vowel: the word is handed over as the engine's phonemes
// with the stress moved there, whatever the dictionary says of it; a mark that stresses
// nothing, and every mark for another language, is left out.
TEST_F(EspeakDictionaryTest, TheTextsStressMarksMoveTheStress) {
    save({entry("замок", "зам+ок", "/i")});
    struct Case {
        const char* text;
        const char* handed;
    };
    const Case cases[] = {
        {"за`мок", "[[z'amVk]]"},
        {"Замо`к, за`мок", "[[zam'ok]], [[z'amVk]]"},
        {"атла`с", "[[Vtl'as]]"},
        {"замок", "[[zam'ok]]"},  // unmarked: the dictionary's
        {"`замок зам`ок за`мо`к ` конец", "замок замок замок  конец"},
    };
    for (const Case& c : cases) EXPECT_EQ(handed(QString::fromUtf8(c.text)), c.handed) << c.text;
    EspeakDictionary d;
    d.setFile(path);
    EXPECT_EQ(d.rewrite(U"за`мок, замок", 0, false).utf8(), "замок, замок");
}

TEST_F(EspeakDictionaryTest, AMarkedWordIsSpokenWithItsStressAndHighlightedWhole) {
    const QString marked = QStringLiteral("Старый за`мок стоит.");
    const Collect plain = speak(QStringLiteral("Старый замок стоит."), QString());
    const Collect c = speak(marked, QString());
    EXPECT_NE(plain.phonemes.find("zam'ok"), std::string::npos) << plain.phonemes;
    EXPECT_EQ(c.phonemes.find("zam'ok"), std::string::npos) << c.phonemes;
    EXPECT_NE(c.phonemes.find("z'AmVk"), std::string::npos) << c.phonemes;
    EXPECT_EQ(c.words, (std::vector<std::pair<int, int>>{{0, 6}, {7, 6}, {14, 5}}));
    // The marks that stress nothing are not heard at all: the same phonemes as without
    // them (espeak-ng would break the word with a pause), the words as written.
    const Collect bad = speak(QStringLiteral("Старый `замок стоит`."), QString());
    EXPECT_EQ(bad.phonemes, plain.phonemes);
    EXPECT_EQ(bad.words, (std::vector<std::pair<int, int>>{{0, 6}, {7, 6}, {14, 6}}));
    // Another language: the mark is not spoken either.
    engine().setVoice(3);
    const Collect english = speak(QStringLiteral("a cast`le"), QString());
    const Collect englishPlain = speak(QStringLiteral("a castle"), QString());
    engine().setVoice(0);
    EXPECT_EQ(english.phonemes, englishPlain.phonemes);
    EXPECT_EQ(english.words, (std::vector<std::pair<int, int>>{{0, 1}, {2, 7}}));
}
