#pragma once
// The words of one recorded audio file and when each is heard in it: what subtitles and a
// read-along book are made from.
//
// One timeline per audio file (the whole book's file, or one fragment's): its text is the
// text that file was recorded from, and its times count from the start of that file, in
// samples of the audio as the engine made it (before any resampling by the file's format).
//
// The words are the text's own, as the window shows it: "1812", not the words an engine
// says for it. A word is a run of letters and digits, with the hyphens and apostrophes
// between them ("кто-то", "д'Артаньян") and the stress marks in it. Each word of the text is
// in `words` exactly once, in text order, whatever the engine reported:
//  - a word the engine marked begins where its first mark begins;
//  - a word the engine gave no mark of its own (a second word inside one mark, a word the
//    engine passed over) begins evenly between the marked words around it;
//  - a word ends where the next one begins; the last one at the end of the audio. The pause
//    after a sentence therefore belongs to its last word.
// Begins never fall from one word to the next, and every time lies in [0, samples].
//
// The words are grouped into sentences as the text reads: a sentence ends at its stop (the
// stop of an abbreviation, "т. е.", goes on) with the closing quotes and brackets after it,
// and always at a line end; a line is a paragraph of the book. A sentence of signs alone
// ("* * *") has no words.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TimedWord {
    int start = 0;   // 0-based character offset in the timeline's text
    int length = 0;  // in characters, the stress marks in it included
    std::int64_t begin = 0;  // samples from the file's start where the word is first heard
    std::int64_t end = 0;    // where the next word begins, or the audio's end
};

struct TimedSentence {
    int start = 0;   // in the text, from the sentence's first character that is no blank
    int length = 0;  // to its stop and the closing quotes and brackets after it
    int paragraph = 0;            // 0-based line of the text it stands on
    std::size_t firstWord = 0;    // index into WordTimeline::words
    std::size_t wordCount = 0;    // 0: a sentence of signs alone
};

struct WordTimeline {
    std::string text;            // Windows-1251, the text the file was recorded from
    int sampleRate = 0;          // of the sample counts below
    std::int64_t samples = 0;    // the length of the file's audio
    std::vector<TimedWord> words;
    std::vector<TimedSentence> sentences;  // every part of the text but blanks, in order

    double seconds(std::int64_t sample) const {
        return sampleRate > 0 ? double(sample) / sampleRate : 0.0;
    }
    // The word as the window shows it, without its stress marks.
    QString shown(const TimedWord& word) const { return shownText(word.start, word.length); }
    // A stretch of the text as the window shows it, without stress marks.
    QString shownText(int start, int length) const;
    // A sentence's first and last sample: from its first word's begin to its last word's
    // end; a sentence without words has none (begin == end, at the next word's begin).
    std::int64_t sentenceBegin(const TimedSentence& s) const;
    std::int64_t sentenceEnd(const TimedSentence& s) const;
};

// The words of a Windows-1251 text, as the timeline counts them: [start, length) in order.
std::vector<std::pair<int, int>> timelineWords(std::string_view cp1251Text);

}  // namespace zv
