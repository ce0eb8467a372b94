// A file's word timeline from the marks its recording reports: the text's own words, each
// once and in order, their times from the marks (a word without one placed between its
// neighbours), and the sentences and paragraphs the text reads as.
#include "Cp1251.h"
#include "TimelineCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;

namespace {

// A mark on the first occurrence (from `from`) of `word` in the text, at `sample`.
struct MarkAt {
    const char* word;  // UTF-8; empty: the offset itself
    std::int64_t sample;
    // Set only where a mark must cover more than its word: 6 on "1812" makes the mark span "1812
    // г", so the second word gets no mark of its own.
    int length = -1;  // -1: the word's own
    int offset = -1;  // with an empty word
};

// Times are samples and the interval is half-open, so a word that begins where another ends shares
// no sample with it. The defaulted comparison lets whole vectors be checked at once.
struct Heard {
    std::string shown;  // UTF-8
    std::int64_t begin, end;
    bool operator==(const Heard&) const = default;
};

// GoogleTest picks this up to print a mismatch as words and times instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << h.shown << " [" << h.begin << ", " << h.end << ")";
}

// Plays the part of a recording: the marks go in one by one in the order listed, then the length
// of the audio closes the timeline. The text must already be Windows-1251, since the marks carry
// byte offsets into it and one byte there is one character.
WordTimeline capture(const std::string& text, const std::vector<MarkAt>& marks,
                     std::int64_t samples) {
    // At 1000 samples a second one sample is a millisecond, which keeps the expected times round.
    TimelineCapture c(text, 1000);
    std::size_t from = 0;
    for (const MarkAt& m : marks) {
        WordMark mark;
        mark.sample = m.sample;
        if (*m.word) {
            const std::string w = cp1251(m.word);
            const std::size_t at = text.find(w, from);
            // A word that is not found fails the test but does not stop it; the mark then goes in
            // with a useless offset.
            EXPECT_NE(at, std::string::npos) << m.word;
            // The next search starts one character past the start of this match, not past its end.
            // Marks with words must therefore follow the order of the text, a repeated word is
            // found further on, and matches may overlap: after "кто" at 0 in "кто-то", "то" is
            // found at 1.
            from = at + 1;
            mark.start = int(at);
            mark.length = m.length >= 0 ? m.length : int(w.size());
        } else {
            mark.start = m.offset;
            // The default of -1 means the word's own length, and there is no word here, so it
            // becomes 0.
            mark.length = std::max(m.length, 0);
        }
        c.mark(mark);
    }
    return c.finish(samples);
}

std::vector<Heard> heard(const WordTimeline& t) {
    std::vector<Heard> out;
    for (const TimedWord& w : t.words)
        out.push_back({t.shown(w).toStdString(), w.begin, w.end});
    return out;
}

}  // namespace

TEST(TimelineCapture, EachWordOfTheTextOnceWithItsTime) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<MarkAt> marks;
        std::int64_t samples;
        std::vector<Heard> words;
    };
    // Unmarked words split the gap around them evenly: n words make n + 1 parts. With "раз" at 0
    // and 900 samples, two words follow at 300 and 600. With no marks at all the gap starts at 0,
    // so of two words the first begins at 300, not 0. A word ends where the next begins, and the
    // last one ends with the audio.
    const Case cases[] = {
        {"every word marked; the last ends with the audio",
         "Привет, мир.",
         {{"Привет", 100}, {"мир", 500}},
         1000,
         {{"Привет", 100, 500}, {"мир", 500, 1000}}},
        // The normaliser's marks come back as one per word of the text: "1812" is one word.
        {"a number said in several words is one word",
         "В 1812 году.",
         {{"В", 0}, {"1812", 200}, {"году", 900}},
         1200,
         {{"В", 0, 200}, {"1812", 200, 900}, {"году", 900, 1200}}},
        {"stress marks are dropped from the words shown",
         "За`мок стои`т.",
         {{"За`мок", 50}, {"стои`т", 450}},
         800,
         {{"Замок", 50, 450}, {"стоит", 450, 800}}},
        {"a word the engine passed over lies halfway between its neighbours",
         "один два три",
         {{"один", 100}, {"три", 300}},
         400,
         {{"один", 100, 200}, {"два", 200, 300}, {"три", 300, 400}}},
        {"one mark over two words: the second is placed after it",
         "1812 г. Москва",
         {{"1812", 0, 6}, {"Москва", 600}},
         900,
         {{"1812", 0, 300}, {"г", 300, 600}, {"Москва", 600, 900}}},
        {"a word after the last mark shares what is left of the audio",
         "раз два три",
         {{"раз", 0}},
         900,
         {{"раз", 0, 300}, {"два", 300, 600}, {"три", 600, 900}}},
        {"without marks the words share the audio",
         "раз два",
         {},
         900,
         {{"раз", 300, 600}, {"два", 600, 900}}},
        {"two marks in one word: the first one counts",
         "кто-то д'Артаньян",
         {{"кто", 10}, {"то", 40}, {"д", 80}, {"Артаньян", 90}},
         200,
         {{"кто-то", 10, 80}, {"д'Артаньян", 80, 200}}},
        {"a mark on a sign or outside the text says nothing",
         "Да — нет",
         {{"Да", 10}, {"—", 20}, {"нет", 30}, {"", 40, 1, 100}},
         60,
         {{"Да", 10, 30}, {"нет", 30, 60}}},
        {"a mark earlier than the one before does not take time back",
         "раз два",
         {{"раз", 500}, {"два", 400}},
         900,
         {{"раз", 500, 500}, {"два", 500, 900}}},
        {"a mark past the audio's end is held to it",
         "раз",
         {{"раз", 5000}},
         900,
         {{"раз", 900, 900}}},
        {"no words at all", "— … !", {{"…", 10}}, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = cp1251(c.text);
        const WordTimeline t = capture(text, c.marks, c.samples);
        EXPECT_EQ(heard(t), c.words);
        EXPECT_EQ(t.samples, c.samples);
        EXPECT_EQ(t.sampleRate, 1000);
        // The timeline keeps the text as given, stress marks included; they are dropped only from
        // what is shown.
        EXPECT_EQ(t.text, text);
    }
}

TEST(TimelineCapture, SentencesAsTheTextReads) {
    struct Sentence {
        std::string shown;  // UTF-8
        // Counts line ends from 0, with CR LF as one and empty lines included: after "Глава 1" and
        // an empty line the text is in paragraph 2.
        int paragraph;
        std::size_t words;
        bool operator==(const Sentence&) const = default;
    };
    struct Case {
        const char* what;
        const char* text;
        std::vector<Sentence> sentences;
    };
    const Case cases[] = {
        {"stops end sentences, the quotes after them go with them",
         "Он сказал: «Иди!» Она ушла. А потом?",
         {{"Он сказал: «Иди!»", 0, 3}, {"Она ушла.", 0, 2}, {"А потом?", 0, 2}}},
        {"an abbreviation's stop goes on",
         "Это т. е. то же. Конец",
         {{"Это т. е. то же.", 0, 5}, {"Конец", 0, 1}}},
        {"a line end ends a sentence: each line a paragraph",
         "Глава 1\r\n\r\nТекст главы. Ещё\r\nНовый абзац",
         {{"Глава 1", 0, 2}, {"Текст главы.", 2, 2}, {"Ещё", 2, 1}, {"Новый абзац", 3, 2}}},
        {"a lone LF and a lone CR end lines too", "раз\nдва\rтри",
         {{"раз", 0, 1}, {"два", 1, 1}, {"три", 2, 1}}},
        {"signs alone are a sentence without words", "* * *\r\nДа.",
         {{"* * *", 0, 0}, {"Да.", 1, 1}}},
        {"blanks alone are nothing", " \r\n\t ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No marks are needed, as only the division into sentences is checked here, not the times.
        const WordTimeline t = capture(cp1251(c.text), {}, 1000);
        std::vector<Sentence> got;
        // The index the next sentence must start at. A sentence without words leaves it unchanged,
        // so "* * *" and the "Да." after it both have first word 0.
        std::size_t next = 0;
        for (const TimedSentence& s : t.sentences) {
            got.push_back({t.shownText(s.start, s.length).toStdString(), s.paragraph, s.wordCount});
            // The sentences take the words in turn, all of them.
            EXPECT_EQ(s.firstWord, next);
            next += s.wordCount;
        }
        // No word may be left over after the last sentence; for blanks alone both sides are 0.
        EXPECT_EQ(next, t.words.size());
        EXPECT_EQ(got, c.sentences);
    }
}

TEST(TimelineCapture, ASentenceSpansItsWordsAndOneWithoutWordsStandsAtTheNext) {
    const WordTimeline t =
        capture(cp1251("Раз два.\r\n* * *\r\nТри."),
                {{"Раз", 100}, {"два", 200}, {"Три", 700}}, 1000);
    // Must stop the test on failure, because the lines below index three sentences.
    ASSERT_EQ(t.sentences.size(), 3u);
    EXPECT_EQ(t.sentenceBegin(t.sentences[0]), 100);
    EXPECT_EQ(t.sentenceEnd(t.sentences[0]), 700);  // the pause after it is its last word's
    // With no words of its own, the sentence takes both ends from the start of "Три" at 700 and so
    // has no length.
    EXPECT_EQ(t.sentenceBegin(t.sentences[1]), 700);
    EXPECT_EQ(t.sentenceEnd(t.sentences[1]), 700);
    EXPECT_EQ(t.sentenceBegin(t.sentences[2]), 700);
    EXPECT_EQ(t.sentenceEnd(t.sentences[2]), 1000);
    EXPECT_DOUBLE_EQ(t.seconds(t.sentenceEnd(t.sentences[2])), 1.0);
}
