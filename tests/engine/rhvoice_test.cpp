// RHVoice as the second engine family, on the real library: the one voice list, word
// positions, parameters, stopping, the stress dictionary and a book's own stress marks.
// Skipped where RHVoice or its Russian voices are not installed.
#include "ConnectedEngine.h"
#include "DictionaryEntries.h"
#include "EngineFamilies.h"
#include "Error.h"
#include "Lexicon.h"
#include "Needs.h"
#include "RhvoiceText.h"
#ifdef ZV_HAVE_RHVOICE
#include "RhvoiceEngine.h"
#endif

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

struct Collect : SynthesisSink {
    bool audio(const std::int16_t* s, std::size_t count) override {
        samples.insert(samples.end(), s, s + count);
        return true;
    }
    void mark(const WordMark& m) override {
        (m.kind == WordMark::Word ? words : sentences).push_back(m);
    }
    bool cancelled() const override {
        return stopAfter >= 0 && std::int64_t(samples.size()) > stopAfter;
    }
    bool changedParams(EngineParams& p) override {
        if (!offer || sentences.size() < 2) return false;
        p = *offer;
        offer.reset();
        return true;
    }
    std::vector<std::int16_t> samples;
    std::int64_t stopAfter = -1;
    std::optional<EngineParams> offer;  // handed over at the second sentence
    std::vector<WordMark> words, sentences;
};

CombinedEngine& combined() { return connectedEngine(); }

int rhvoiceCount() {
    int n = 0;
    for (int i = 0; i < int(combined().voices().size()); ++i)
        if (combined().engineNameOf(i).startsWith(QLatin1String("RHVoice"))) ++n;
    return n;
}

#define REQUIRE_RHVOICE()                                                                          \
    ZV_NEED(rhvoiceCount() > 0, "RHVoice with Russian voices is not installed")

std::vector<std::string> spoken(const QString& text, const std::vector<WordMark>& marks) {
    std::vector<std::string> out;
    for (const WordMark& m : marks) out.push_back(text.mid(m.start, m.length).toStdString());
    return out;
}

#ifdef ZV_HAVE_RHVOICE
// A voice of its own for each test: RHVoice keeps no state between texts.
struct Aleksandr {
    RhvoiceEngine engine;
    Aleksandr() {
        engine.connect();
        engine.setVoice(0);  // Aleksandr, the first in RHVoice's list
    }
    Collect say(const std::string& text) {
        Collect c;
        engine.synthesize(text, c);
        return c;
    }
};
#endif

}  // namespace

TEST(RhvoiceFamily, OneListRussianFirstInRussianNamesEachOnce) {
    REQUIRE_RHVOICE();
    const std::vector<VoiceDescription> v = combined().voices();
    const int rh = rhvoiceCount();
    EXPECT_EQ(rh, 14);
    const char* russianNames[] = {"Александр", "Александр HQ", "Анна",    "Арина",  "Артемий",
                                  "Елена",     "Евгений",      "Ирина",   "Михаил", "Павел",
                                  "Татьяна",   "Виктория",     "Виталий", "Юрий"};
    for (int i = 0; i < rh; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[size_t(i)].language, QStringLiteral("ru"));
        EXPECT_EQ(v[size_t(i)].name, QString::fromUtf8(russianNames[i]));
        EXPECT_TRUE(combined().engineNameOf(i).startsWith(QLatin1String("RHVoice 1.")));
        EXPECT_EQ(combined().sampleRateOf(i), 24000);
    }
    EXPECT_EQ(v[1].description, QStringLiteral("Aleksandr-hq"));
    EXPECT_EQ(v[2].gender, QStringLiteral("женский"));
    // espeak-ng's Russian voices next, then the other languages.
    EXPECT_EQ(v[size_t(rh)].name, QStringLiteral("Русский"));
    EXPECT_EQ(v[size_t(rh + 2)].name, QStringLiteral("Русский женский"));
    EXPECT_TRUE(combined().engineNameOf(rh).startsWith(QLatin1String("espeak-ng")));
    EXPECT_EQ(combined().sampleRateOf(rh), 22050);
    for (size_t i = size_t(rh + 3); i < v.size(); ++i) EXPECT_NE(v[i].language, QStringLiteral("ru"));
    QSet<QString> names;
    for (const VoiceDescription& d : v) names.insert(d.name);
    EXPECT_EQ(names.size(), qsizetype(v.size()));
    // The ranges are each family's own.
    EXPECT_EQ(combined().rangesOf(0).rate.min, -100);
    EXPECT_EQ(combined().rangesOf(rh).rate.normal, combined().rangesOf(rh + 1).rate.normal);
    EXPECT_NE(combined().rangesOf(0).volume.max, combined().rangesOf(rh).volume.max);
}

#ifdef ZV_HAVE_RHVOICE

TEST(RhvoiceFamily, UnknownVoicesKeepTheirOwnNames) {
    EXPECT_EQ(rhvoiceVoiceName(QStringLiteral("Evgeniy-Rus")), QStringLiteral("Евгений"));
    EXPECT_EQ(rhvoiceVoiceName(QStringLiteral("Slt")), QStringLiteral("Slt"));
}

TEST(RhvoiceFamily, WordMarksAreCharacterSpansOfTheTextPassed) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Старый замок, Hello world, 1812 год.",
         {"Старый", "замок", "Hello", "world", "1812", "год"}},
        {"В 1999 году было 25 человек.", {"В", "1999", "году", "было", "25", "человек"}},
        {"   Ёлка — «это» дерево.", {"Ёлка", "это", "дерево"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Collect got = a.say(c.text);
        EXPECT_EQ(spoken(QString::fromUtf8(c.text), got.words), c.words);
        ASSERT_FALSE(got.words.empty());
        // Each mark at the audio delivered so far: in order, and within the text's sound.
        for (size_t i = 1; i < got.words.size(); ++i)
            EXPECT_GT(got.words[i].sample, got.words[i - 1].sample) << i;
        EXPECT_LT(got.words.back().sample, std::int64_t(got.samples.size()));
        EXPECT_FALSE(got.sentences.empty());
    }
}

TEST(RhvoiceFamily, RateVolumeAndPitchChangeTheSound) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    const std::string text = "Старый замок стоит на горе.";
    const Collect normal = a.say(text);
    a.engine.setParams({100, 0, 0});
    const Collect fast = a.say(text);
    a.engine.setParams({0, -100, 0});
    const Collect quiet = a.say(text);
    a.engine.setParams({0, 0, 100});
    const Collect high = a.say(text);
    EXPECT_LT(fast.samples.size(), normal.samples.size() * 3 / 4);
    auto peak = [](const Collect& c) {
        int p = 0;
        for (std::int16_t s : c.samples) p = std::max(p, std::abs(int(s)));
        return p;
    };
    EXPECT_LT(peak(quiet), peak(normal) / 2);
    EXPECT_NE(high.samples, normal.samples);
}

TEST(RhvoiceFamily, NewValuesTakeEffectWhereTheNextSentenceBegins) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    const std::string text = "Первое предложение здесь. Второе предложение тут. Третье в конце.";
    const Collect plain = a.say(text);
    Collect faster;
    faster.offer = EngineParams{100, 0, 0};
    a.engine.synthesize(text, faster);
    // Every word still once, at its place; the first sentence as before, the rest faster.
    EXPECT_EQ(spoken(QString::fromUtf8(text.c_str()), faster.words),
              spoken(QString::fromUtf8(text.c_str()), plain.words));
    ASSERT_EQ(faster.sentences.size(), 3u);
    EXPECT_EQ(faster.sentences[1].start, plain.sentences[1].start);
    EXPECT_EQ(faster.sentences[1].sample, plain.sentences[1].sample);
    EXPECT_LT(faster.samples.size(), plain.samples.size() * 9 / 10);
}

TEST(RhvoiceFamily, StopEndsTheSynthesisSoon) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    std::string text;
    for (int i = 0; i < 20; ++i) text += "Это длинный текст, который не должен быть прочитан. ";
    Collect c;
    c.stopAfter = 24000;
    a.engine.synthesize(text, c);
    EXPECT_LT(c.samples.size(), 24000u * 3);
}

TEST(RhvoiceFamily, InvalidUtf8NeverReachesTheEngine) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    const std::string text = std::string("Слово \xFF\xC3 и ещё") + std::string(1, '\0') + "слово.";
    const Collect c = a.say(text);
    EXPECT_GT(c.samples.size(), 10000u);
    EXPECT_GE(c.words.size(), 3u);
}

// The stress dictionary and a book's mark make the same stressed word; both differ from the
// engine's own stress ("з+амок" is RHVoice's default for "замок", "зам+ок" is not).
TEST(RhvoiceFamily, AStressedWordSoundsAsMarked) {
    REQUIRE_RHVOICE();
    Aleksandr a;
    const std::vector<std::int16_t> plain = a.say("Старый замок.").samples;
    const std::vector<std::int16_t> book = a.say("Старый замо`к.").samples;
    EXPECT_NE(book, plain);
    a.engine.setDictionaryEntries(formatDictionary({entry("замок", "зам+ок")}));
    const Collect dictionary = a.say("Старый замок.");
    EXPECT_EQ(dictionary.samples, book);
    EXPECT_EQ(spoken(QStringLiteral("Старый замок."), dictionary.words),
              (std::vector<std::string>{"Старый", "замок"}));
    // A book's mark wins over the dictionary for its word.
    EXPECT_EQ(a.say("Старый за`мок.").samples, plain);
    // A respelling is spoken as written.
    a.engine.setDictionaryEntries(formatDictionary({entry("замок", "дом")}));
    EXPECT_EQ(a.say("Старый замок.").samples, a.say("Старый дом.").samples);
}

#endif

// The text RHVoice gets: the book's "`" after a vowel as U+0301, anywhere else nothing;
// the positions back to the text passed.
TEST(RhvoiceText, ABooksStressMarkBecomesTheCombiningAcuteOrNothing) {
    struct Case {
        const char* text;
        const char* sent;
    };
    const Case cases[] = {
        {"за`мок", "за\u0301мок"},
        {"замо`к стоит", "замо\u0301к стоит"},
        {"вода`.", "вода\u0301."},
        {"`замок", "замок"},        // the word's start
        {"зам`ок", "замок"},        // after a consonant
        {"за`мо`к", "замок"},       // twice in one word
        {"за``мок", "замок"},       // twice after one vowel
        {"слово ` слово", "слово  слово"},
        {"Hello` world", "Hello world"},  // a Latin vowel
        {"Ё`лка", "Ё\u0301лка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rhvoiceText(u32(QString::fromUtf8(c.text)), nullptr).utf8(), std::string(c.sent));
    }
    // A word with a mark spans the mark in the original.
    const std::u32string original = u32(QStringLiteral("Старый за`мок"));
    const RhvoiceText t = rhvoiceText(original, nullptr);
    int start = 0, length = 0;
    t.toOriginal(unsigned(std::string("Старый ").size()), unsigned(std::string("за\u0301мок").size()),
                 start, length);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(length, 6);
}

TEST(RhvoiceText, DictionaryWordsMapBackToTheWordTheyReplace) {
    const Lexicon lexicon({entry("замок", "зам+ок"), entry("ЦБ", "центральный банк")});
    const std::u32string original = u32(QStringLiteral("В ЦБ замок."));
    const RhvoiceText t = rhvoiceText(original, &lexicon);
    EXPECT_EQ(t.utf8(), std::string("В центральный банк замо\u0301к."));
    auto back = [&](const char* before, const char* word) {
        int s = 0, n = 0;
        t.toOriginal(unsigned(std::string(before).size()), unsigned(std::string(word).size()), s, n);
        return std::pair(s, n);
    };
    EXPECT_EQ(back("В ", "центральный"), std::pair(2, 2));
    EXPECT_EQ(back("В центральный ", "банк"), std::pair(2, 2));
    EXPECT_EQ(back("В центральный банк ", "замо\u0301к"), std::pair(5, 5));
    EXPECT_EQ(back("В центральный банк замо\u0301к", "."), std::pair(10, 1));
    // A NUL is a blank, and a marked word keeps the book's stress, not the dictionary's.
    EXPECT_EQ(rhvoiceText(u32(QStringLiteral("за`мок")), &lexicon).utf8(),
              std::string("за\u0301мок"));
    EXPECT_EQ(rhvoiceText(std::u32string(U"а\0б", 3), nullptr).utf8(), std::string("а б"));
}
