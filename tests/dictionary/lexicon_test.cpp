// The editor's list order and entry list, and the dictionary as speech applies it:
// stress marks, whole-word lookup, and the file read again when it changes.
#include "DictionaryEntries.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "Lexicon.h"
#include "Warnings.h"

#include "Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <malloc.h>

using namespace zv;

using test::entry;
using test::u32;

TEST(ListOrder, Collation) {
    const char* ordered[] = {"-x", "=",       "=абв",  "1",   "9б", "a",  "B",
                             "c",  "абрикос", "Банан", "ель", "ёж", "яма"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const QString a = QString::fromUtf8(ordered[i]), b = QString::fromUtf8(ordered[i + 1]);
        EXPECT_LT(compareListTexts(a, b), 0) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(compareListTexts(b, a), 0) << ordered[i + 1] << " > " << ordered[i];
    }
    EXPECT_EQ(compareListTexts(u"замок", u"замок"), 0);
}

TEST(ListOrder, EntryListKeepsRowsWhereASortedListWould) {
    EntryList list;
    std::vector<TRecord> records{entry("замок", "з+амок"), entry("атлас", "атл+ас"),
                                 entry("замок", "зам+ок")};
    for (int i = 0; i < 3; ++i) records[size_t(i)].Id = i + 1;
    list.assign(records);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(0), QStringLiteral("атлас=атл+ас"));
    EXPECT_EQ(list.text(1), QStringLiteral("замок=з+амок"));  // equal words keep file order
    EXPECT_EQ(list.row(2).record.Id, 3);
    // A new entry's row "=" goes first; a changed text stays until the next sort.
    EXPECT_EQ(list.add({7, {}, {}, QStringLiteral("/i")}), 0);
    list.record(0).Word = QStringLiteral("я");
    EXPECT_EQ(list.text(0), QStringLiteral("я="));
    list.sort();
    EXPECT_EQ(list.indexOfId(7), 3);
    list.remove(list.indexOfId(1));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.records()[1].Id, 3);
}

TEST(Stress, MarksInAPronunciation) {
    struct Case {
        const char* pronunciation;
        std::vector<const char*> words;
        std::vector<int> stressed;
    };
    const Case cases[] = {
        {"з+амок", {"замок"}, {0}},
        {"зам+ок", {"замок"}, {1}},
        {"замок", {"замок"}, {-1}},   // a respelling
        {"+замок", {"замок"}, {-1}},  // before a consonant
        {"замок+", {"замок"}, {-1}},  // at the end
        {"з++амок", {"замок"}, {0}},
        {"+а+о+у+", {"аоу"}, {0}},  // more marks than vowels: the first counts
        {"дв+а  сл+ова", {"два", "слова"}, {0, 0}},
        {"+", {}, {}},
        {"молок+о", {"молоко"}, {2}},
    };
    for (const Case& c : cases) {
        const PreparedPronunciation p =
            preparePronunciation(u32(QString::fromUtf8(c.pronunciation)));
        ASSERT_EQ(p.words.size(), c.words.size()) << c.pronunciation;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(p.words[i], u32(QString::fromUtf8(c.words[i]))) << c.pronunciation;
        EXPECT_EQ(p.stressedVowel, c.stressed) << c.pronunciation;
    }
}

TEST(Lexicon, AppliesToRussianVoices) {
    for (const char* language : {"ru", "ru-lv"})
        EXPECT_TRUE(dictionaryAppliesToLanguage(QString::fromUtf8(language)));
    for (const char* language : {"", "en", "en-gb", "rue", "uk", "be"})
        EXPECT_FALSE(dictionaryAppliesToLanguage(QString::fromUtf8(language))) << language;
}

TEST(Lexicon, WholeWordsExactOrIgnoringCase) {
    const Lexicon lexicon({entry("замок", "з+амок"), entry("Атлас", "атл+ас", "/i"),
                           entry("два слова", "дв+а сл+ова"), entry("два", "дв+а"),
                           entry("Кто-то", "кт+о-то")});
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> matches;  // start, length
    };
    const Case cases[] = {
        {"замок", {{0, 5}}},
        {"Замок ЗАМОК замки замоку", {}},  // exact only
        {"в замок, и замок.", {{2, 5}, {11, 5}}},
        {"атлас АТЛАС Атлас", {{0, 5}, {6, 5}, {12, 5}}},  // "/i"
        {"два  слова", {{0, 10}}},                         // the longest entry wins
        {"два, слова", {{0, 3}}},  // a phrase has only blanks between its words
        {"два", {{0, 3}}},
        {"Кто-то", {}},  // no whole word of the text has a hyphen
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<Lexicon::Match> got = lexicon.find(u32(QString::fromUtf8(c.text)));
        std::vector<std::pair<int, int>> spans;
        for (const Lexicon::Match& m : got) spans.push_back({m.start, m.length});
        EXPECT_EQ(spans, c.matches) << c.text;
    }
}

TEST(Lexicon, FileIsReadAgainWhenItChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    LexiconFile file;
    EXPECT_TRUE(file.current(path).empty());  // missing
    SaveDictionary(path, {entry("замок", "з+амок")});
    EXPECT_EQ(file.current(path).size(), 1u);
    const auto generation = file.generation();
    EXPECT_EQ(file.current(path).size(), 1u);
    EXPECT_EQ(file.generation(), generation);  // unchanged: not read again
    SaveDictionary(path, {entry("замок", "з+амок"), entry("атлас", "атл+ас")});
    EXPECT_EQ(file.current(path).size(), 2u);
    EXPECT_NE(file.generation(), generation);
    // Edited by hand in place: same file, other contents.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(formatDictionary({entry("x", "y")}).c_str());
    }
    ASSERT_EQ(file.current(path).size(), 1u);
    EXPECT_EQ(file.current(path).find(U"x").size(), 1u);
    QFile::remove(path);
    EXPECT_TRUE(file.current(path).empty());
}

// A dictionary that cannot be read is spoken without, and its error is told once for the
// file as it stands, however many times and places it is asked for; a file made readable
// again is read.
TEST(Lexicon, AnUnreadableFileIsEmptyAndToldOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    ASSERT_TRUE(QDir().mkdir(path));  // not a regular file
    test::WarningRecorder recorder;
    LexiconFile first, second;
    EXPECT_TRUE(first.current(path).empty());
    EXPECT_TRUE(first.current(path).empty());
    EXPECT_TRUE(second.current(path).empty());
    ASSERT_EQ(recorder.warnings().size(), 1);
    EXPECT_TRUE(
        recorder.warnings()[0].contains(QStringLiteral("Не удалось прочитать файл словаря")))
        << recorder.warnings()[0].toStdString();
    EXPECT_TRUE(recorder.warnings()[0].contains(path));
    ASSERT_TRUE(QDir().rmdir(path));
    SaveDictionary(path, {entry("замок", "з+амок")});
    EXPECT_EQ(first.current(path).size(), 1u);
    EXPECT_EQ(recorder.warnings().size(), 1);
}

TEST(Lexicon, BadInputIsHarmless) {
    std::vector<TRecord> records{entry("+", "+"), entry("а", "+++++"), entry("б", "б+"),
                                 entry("в", "")};
    records.push_back({0, QString(100000, u'ж'), QString(100000, u'+'), {}});
    const Lexicon lexicon(records);
    const std::vector<Lexicon::Match> m =
        lexicon.find(u32(QStringLiteral("а б в + ") + QString(100000, u'ж')));
    EXPECT_EQ(m.size(), 4u);
    for (int e = 0; e < int(lexicon.size()); ++e)
        for (const int s : lexicon.pronunciation(e).stressedVowel) EXPECT_EQ(s, -1);
}

TEST(Lexicon, HoldsALargeFileInLittleMoreThanItsSize) {
    // Every worker and the program hold the dictionary that speech applies: it must not
    // cost many times the file. 80,000 entries of a few words, some multi-word, some "/i".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    const char* syllables[] = {"ба", "ве", "го", "ду", "жи", "зо", "ка", "ле", "ми", "но"};
    std::vector<TRecord> records;
    for (int i = 0; i < 80000; ++i) {
        QString word;
        for (int k = i; k > 0 || word.isEmpty(); k /= 10) word += QString::fromUtf8(syllables[k % 10]);
        QString pronunciation = word;
        pronunciation.insert(1, u'+');
        if (i % 7 == 0) {
            word += QStringLiteral(" слово");
            pronunciation += QStringLiteral(" сл+ово");
        }
        records.push_back({i + 1, word, pronunciation, i % 3 ? QStringLiteral("/i") : QString()});
    }
    SaveDictionary(path, records);
    records.clear();
    records.shrink_to_fit();
    const double fileBytes = double(QFileInfo(path).size());
    ASSERT_GT(fileBytes, 2e6);

    // Heap in use as glibc counts it; a sanitizer's allocator does not report it.
    auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    {
        const double before = heap();
        std::vector<char> probe(1 << 20, 1);
        if (heap() - before < 1e6) GTEST_SKIP() << "the allocator does not report its heap";
    }
    const double before = heap();
    LexiconFile file;
    const Lexicon& lexicon = file.current(path);
    const double held = heap() - before;
    ASSERT_EQ(lexicon.size(), 80000u);
    EXPECT_LT(held, 2 * fileBytes) << held / fileBytes << " times the file";
    // Still the same dictionary: "/i" entries in any case ("баве", entry 10), exact ones
    // only as written ("ба слово", entry 0), phrases whole ("ле слово", entry 7).
    std::vector<std::pair<int, int>> spans;
    for (const Lexicon::Match& m : lexicon.find(U"Баве баве слово жижи ле слово Ба слово ба слово"))
        spans.push_back({m.start, m.length});
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 4}, {5, 4}, {16, 4}, {21, 8}, {39, 8}}));
}
