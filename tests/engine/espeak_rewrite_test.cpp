// The stress dictionary in espeak-ng's phoneme input: the stress moved in the engine's
// phonemes, the rewritten text and its positions.
#include "DictionaryEntries.h"
#include "EspeakRewrite.h"

#include <gtest/gtest.h>

using namespace zv;

using test::entry;
using test::u32;

TEST(EspeakRewrite, StressMovedInTheEnginesPhonemes) {
    struct Case {
        const char* phonemes;  // espeak-ng's, separated
        int vowel;
        const char* word;
        const char* expected;
    };
    const Case cases[] = {
        {"z_a_m_'o_k", 0, "замок", "z'amVk"},        // the "о" that loses the stress is reduced
        {"z_a_m_'o_k", 1, "замок", "zam'ok"},        // already there
        {"z_a_m_'o_k", -1, "замок", "zam'ok"},       // no mark: the engine's own stress
        {"z_a_m_'o_k", 2, "замок", "zam'ok"},        // no such vowel
        {"z_a_m_'o_k", 0, "замоко", "zam'ok"},       // vowels do not pair with letters
        {"'A_t_l_V_s", 1, "атлас", "Vtl'as"},        // the reduced vowel takes its full sound
        {"'ja_b_l_V_k_V", 2, "яблоко", "jIblVk'o"},  // "я" is one vowel phoneme, its glide stays
        {"@-_r_a_j_'o_n_", 0, "район", "@-r'ajVn"},  // the glide before "р" is no vowel
        {",a_b_'o", 0, "або", "'abV"},
        {"m_'A_m_a#", 1, "мама", "mVm'a"},
        {"S_t_'o s_t_'o", 0, "что", "St'o st'o"},  // two engine words for one: as they are
        {"", 0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeStress(c.phonemes, c.vowel, u32(QString::fromUtf8(c.word))), c.expected)
            << c.phonemes << " " << c.vowel;
}

TEST(EspeakRewrite, RewrittenTextAndItsPositions) {
    const Lexicon lexicon(
        {entry("замок", "з+амок"), entry("два слова", "дв+а сл+ова"), entry("пусто", "")});
    auto phonemes = [&](int e) -> std::string_view {
        const PreparedPronunciation& p = lexicon.pronunciation(e);
        if (p.words.empty()) return {};
        return p.words.size() == 2 ? "dv'a sl'ovV" : "z'amok";
    };
    const QString text = QStringLiteral("[замок [[x]] два слова, пусто конец");
    const SpeechRewrite rw = rewriteForSpeech(u32(text), lexicon, phonemes);
    ASSERT_TRUE(rw.changed());
    EXPECT_EQ(QString::fromStdString(rw.utf8()),
              QStringLiteral(" [[z'amok]] [ x]] [[dv'a sl'ovV]], пусто конец"));
    const QString out = QString::fromStdString(rw.utf8());
    // Every position of the rewritten text maps into the original.
    struct Probe {
        QString at;  // text at the rewritten position
        int start, length;
    };
    const Probe probes[] = {
        {QStringLiteral("z'amok"), 1, 5},  {QStringLiteral("dv'a"), 13, 3},
        {QStringLiteral("sl'ovV"), 17, 5}, {QStringLiteral("x]]"), 9, -1},
        {QStringLiteral("пусто"), 24, -1}, {QStringLiteral("конец"), 30, -1},
    };
    for (const Probe& p : probes) {
        const int at = int(out.indexOf(p.at));
        ASSERT_GE(at, 0) << p.at.toStdString();
        int length = -1;
        EXPECT_EQ(rw.toOriginal(at, length), p.start) << p.at.toStdString();
        EXPECT_EQ(length, p.length) << p.at.toStdString();
        if (p.length < 0) {
            EXPECT_EQ(text.mid(p.start, 3), out.mid(at, 3)) << p.at.toStdString();
        }
    }
    // No word of the dictionary: the text is left as it is.
    EXPECT_FALSE(
        rewriteForSpeech(u32(QStringLiteral("ничего [[x]]")), lexicon, phonemes).changed());
}

// The text's own stress marks: a word with a usable mark goes as the phonemes the engine
// gives for it, even when the dictionary has the word; the marks that stress nothing are
// left out. Either way the word maps back to the whole word as written, mark included.
TEST(EspeakRewrite, TheTextsStressMarks) {
    const Lexicon lexicon({entry("замок", "зам+ок"), entry("мок", "м+ок"), entry("дом", "д+ом")});
    auto phonemes = [&](int e) -> std::string_view {
        return lexicon.pronunciation(e).words[0] == U"дом" ? "d'om" : "zVm'ok";
    };
    auto marked = [](std::u32string_view word, int vowel) {
        return word == U"замок" ? "W" + std::to_string(vowel) : std::string();
    };
    const QString text = QStringLiteral("за`мок, замок; [за`мок зам`ок дом ` x");
    const SpeechRewrite rw = rewriteForSpeech(u32(text), lexicon, phonemes, marked);
    ASSERT_TRUE(rw.changed());
    const QString out = QString::fromStdString(rw.utf8());
    EXPECT_EQ(out, QStringLiteral("[[W0]], [[zVm'ok]];  [[W0]] замок [[d'om]]  x"));
    struct Probe {
        QString at;
        int from;  // search from here in the rewritten text
        int start, length;
    };
    const Probe probes[] = {
        {QStringLiteral("W0"), 0, 0, 6},    {QStringLiteral("zVm'ok"), 0, 8, 5},
        {QStringLiteral("W0"), 10, 16, 6},  {QStringLiteral("замок"), 0, 23, 6},
        {QStringLiteral("d'om"), 0, 30, 3}, {QStringLiteral("x"), 30, 36, -1},
    };
    for (const Probe& p : probes) {
        const int at = int(out.indexOf(p.at, p.from));
        ASSERT_GE(at, 0) << p.at.toStdString();
        int length = -1;
        EXPECT_EQ(rw.toOriginal(at, length), p.start) << p.at.toStdString();
        EXPECT_EQ(length, p.length) << p.at.toStdString();
    }
    // Without phonemes for marked words (another language): the words as written.
    EXPECT_EQ(rewriteForSpeech(u32(QStringLiteral("за`мок и`")), Lexicon(), phonemes).utf8(),
              "замок и");
}
