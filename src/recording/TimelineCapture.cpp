#include "TimelineCapture.h"

#include "SentenceEnds.h"

#include <algorithm>

namespace zv {

namespace {
bool isBlank(unsigned char c) { return c <= ' ' || c == 0xA0; }
bool isLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }
}  // namespace

std::vector<TimedSentence> timelineSentences(std::string_view text) {
    std::vector<TimedSentence> out;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    int line = 0;
    while (i < text.size()) {
        if (isBlank(at(i))) {
            // CR LF is one line end, as a lone CR or LF is.
            if (at(i) == '\n' || (at(i) == '\r' && (i + 1 >= text.size() || at(i + 1) != '\n')))
                ++line;
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t end = text.size();
        while (i < text.size()) {
            if (isLineEnd(at(i))) {
                end = i;
                break;
            }
            if (isSentenceStop(at(i))) {
                const std::size_t past = std::max(pastStops(text, i), i + 1);
                if (endsSentence(text, i)) {
                    end = past;
                    i = past;
                    break;
                }
                i = past;
                continue;
            }
            ++i;
        }
        while (end > start && isBlank(at(end - 1))) --end;
        out.push_back({int(start), int(end - start), line, 0, 0});
    }
    return out;
}

TimelineCapture::TimelineCapture(std::string text, int sampleRate) {
    timeline_.sampleRate = sampleRate;
    for (const auto& [start, length] : timelineWords(text))
        timeline_.words.push_back({start, length, 0, 0});
    marked_.assign(timeline_.words.size(), false);
    timeline_.text = std::move(text);
}

void TimelineCapture::mark(const WordMark& m) {
    if (m.kind != WordMark::Word) return;
    std::vector<TimedWord>& words = timeline_.words;
    // Words wholly before the mark had none of their own.
    while (next_ < words.size() && words[next_].start + words[next_].length <= m.start) ++next_;
    if (next_ >= words.size()) return;
    TimedWord& w = words[next_];
    // The mark must reach into the word: one on a sign between words says nothing of them.
    if (w.start >= m.start + std::max(m.length, 1) || marked_[next_]) return;
    lastBegin_ = std::max(lastBegin_, m.sample);
    w.begin = lastBegin_;
    marked_[next_] = true;
}

WordTimeline TimelineCapture::finish(std::int64_t samples) {
    WordTimeline& t = timeline_;
    t.samples = std::max<std::int64_t>(samples, 0);
    std::vector<TimedWord>& words = t.words;
    // The words without a mark of their own: evenly between the marked ones around them, the
    // start of the audio before the first and its end after the last.
    const std::size_t n = words.size();
    std::size_t i = 0;
    std::int64_t before = 0;  // the begin of the marked word before i (0 at the start)
    std::size_t beforeIndex = 0;  // one past that word
    while (i < n) {
        if (marked_[i]) {
            words[i].begin = std::min(std::max(words[i].begin, before), t.samples);
            before = words[i].begin;
            beforeIndex = i + 1;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && !marked_[j]) ++j;
        const std::int64_t after = j < n ? std::min(std::max(words[j].begin, before), t.samples)
                                         : t.samples;
        // Run [i, j) shares the span from `before` to `after`: k steps out of (j - beforeIndex + 1).
        const std::int64_t steps = std::int64_t(j - beforeIndex) + 1;
        for (std::size_t k = i; k < j; ++k)
            words[k].begin = before + (after - before) * std::int64_t(k - beforeIndex + 1) / steps;
        i = j;
    }
    for (std::size_t k = 0; k < n; ++k) words[k].end = k + 1 < n ? words[k + 1].begin : t.samples;

    t.sentences = timelineSentences(t.text);
    std::size_t w = 0;
    for (TimedSentence& s : t.sentences) {
        while (w < n && words[w].start < s.start) ++w;
        s.firstWord = w;
        while (w < n && words[w].start < s.start + s.length) ++w;
        s.wordCount = w - s.firstWord;
    }
    marked_.clear();
    return std::move(t);
}

}  // namespace zv
