/*
 * Finds the words of a Windows-1251 text as byte ranges, turns such ranges into displayable text,
 * and gives the bounds of a sentence from its first and last words. Positions count stored bytes,
 * stress marks included.
 */
#include "WordTimeline.h"

#include "Cp1251.h"

#include <QChar>

namespace zv {

namespace {

bool isWordLetter(unsigned char b) { return QChar(cp1251ToUnicode(b)).isLetterOrNumber(); }

// A hyphen or apostrophe joins the letters on both sides into one word.
bool isJoiner(unsigned char b) { return b == '-' || b == '\'' || b == 0x92 /* ’ */; }

}  // namespace

std::vector<std::pair<int, int>> timelineWords(std::string_view text) {
    std::vector<std::pair<int, int>> words;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isWordLetter(at(i))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // In "don't stop-" the apostrophe has a letter after it, so both are taken at once, giving
        // (0, 5); the last hyphen has none, so the second word is (6, 4).
        while (i < text.size()) {
            if (isWordLetter(at(i)) || at(i) == static_cast<unsigned char>(kStressMarkByte)) {
                ++i;
            } else if (isJoiner(at(i)) && i + 1 < text.size() && isWordLetter(at(i + 1))) {
                i += 2;
            } else {
                break;
            }
        }
        words.emplace_back(int(start), int(i - start));
    }
    return words;
}

QString WordTimeline::shownText(int start, int length) const {
    QString out;
    if (start < 0 || length <= 0 || std::size_t(start) >= text.size()) return out;
    const std::size_t end = std::min(text.size(), std::size_t(start) + std::size_t(length));
    out.reserve(qsizetype(end - std::size_t(start)));
    // Stress marks are dropped, so the result can be shorter than length.
    for (std::size_t i = std::size_t(start); i < end; ++i)
        if (text[i] != kStressMarkByte)
            out += QChar(cp1251ToUnicode(static_cast<unsigned char>(text[i])));
    return out;
}

// A sentence whose firstWord lies past the last word begins at samples.
std::int64_t WordTimeline::sentenceBegin(const TimedSentence& s) const {
    if (s.firstWord < words.size()) return words[s.firstWord].begin;
    return samples;
}

std::int64_t WordTimeline::sentenceEnd(const TimedSentence& s) const {
    // Without words there is no last word to index, so the sentence ends where it begins.
    if (s.wordCount == 0) return sentenceBegin(s);
    return words[s.firstWord + s.wordCount - 1].end;
}

}  // namespace zv
