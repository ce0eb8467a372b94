#pragma once
// Taking down a file's word timeline (WordTimeline.h) from the word marks a recording reports
// for it, as they come.
#include "SpeechEngine.h"
#include "WordTimeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zv {

class TimelineCapture {
public:
    // text: the Windows-1251 text the file is recorded from; sampleRate: that of the marks.
    TimelineCapture(std::string text, int sampleRate);

    // A mark of the file, with its offset in the text and its sample in the file's audio;
    // marks come in text order. Sentence marks are not needed: the text says where its
    // sentences end, the same however the recording was shared among its workers.
    void mark(const WordMark& mark);

    // The timeline of the file, whose audio is `samples` long. Ends the capture.
    WordTimeline finish(std::int64_t samples);

private:
    WordTimeline timeline_;
    std::vector<bool> marked_;  // per word: it has a begin of its own from a mark
    std::size_t next_ = 0;      // the first word a later mark may still fall on
    std::int64_t lastBegin_ = 0;
};

// The sentences of a Windows-1251 text (WordTimeline.h says how it is cut), without words.
std::vector<TimedSentence> timelineSentences(std::string_view cp1251Text);

}  // namespace zv
