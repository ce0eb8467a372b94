#include "DialogueRoles.h"

#include "Chars.h"
#include "SentenceEnds.h"

#include <algorithm>

namespace zv {

namespace {

using norm::isBlank;
using norm::isDash;
using norm::isDigit;
using norm::isLetter;
using norm::isUpper;
using norm::uchar;

constexpr uchar kEllipsis = 0x85, kGuillemetOpen = 0xAB, kGuillemetClose = 0xBB;
constexpr uchar kLowQuote = 0x84, kLeftQuote = 0x93, kRightQuote = 0x94;

bool isBreak(uchar c) { return c == '\r' || c == '\n'; }
bool isStop(uchar c) { return c == '.' || c == '!' || c == '?' || c == kEllipsis; }
// What stands before the dash that opens a remark: "Да, — сказал он", "Да? — спросил он".
bool opensRemark(uchar c) { return isStop(c) || c == ','; }
// What stands before the dash that ends one: "сказал он, — да", "добавил: — Да".
bool closesRemark(uchar c) { return isStop(c) || c == ',' || c == ':' || c == ';'; }
bool isClosingMark(uchar c) {
    return c == kGuillemetClose || c == kLeftQuote || c == kRightQuote || c == '"' || c == ')';
}

// Collects the segments' beginnings: neighbours of one role merge, and a sentence takes no
// more than kMostSegmentsPerSentence of them (further changes of role are not made).
class Segments {
public:
    explicit Segments(std::string_view text) : text_(text) {}

    void paragraph(int at) {
        seen_ = at;
        inSentence_ = 0;
    }

    void begin(DialogueRole role, int at) {
        passTo(at);
        if (!out_.empty() && out_.back().role == role) return;
        if (!out_.empty() && out_.back().start == at) {
            out_.back().role = role;
            if (out_.size() > 1 && out_[out_.size() - 2].role == role) out_.pop_back();
            return;
        }
        if (out_.empty()) at = 0;  // the first covers the text from its beginning
        else if (inSentence_ >= kMostSegmentsPerSentence) return;
        out_.push_back({at, 0, role});
        ++inSentence_;
    }

    std::vector<DialogueSegment> finish() {
        if (out_.empty() && !text_.empty()) out_.push_back({0, 0, DialogueRole::Author});
        for (std::size_t i = 0; i < out_.size(); ++i) {
            const int end = i + 1 < out_.size() ? out_[i + 1].start : int(text_.size());
            out_[i].length = end - out_[i].start;
        }
        return std::move(out_);
    }

private:
    // Counts the sentences that end between the last beginning and `at`.
    void passTo(int at) {
        for (; seen_ < at; ++seen_) {
            if (isStop(uchar(text_[size_t(seen_)])) && seen_ + 1 < int(text_.size()) &&
                isBlank(uchar(text_[size_t(seen_) + 1])))
                inSentence_ = out_.empty() ? 0 : 1;
        }
    }

    std::string_view text_;
    std::vector<DialogueSegment> out_;
    int seen_ = 0;
    int inSentence_ = 0;
};

class Paragraph {
public:
    Paragraph(std::string_view text, int from, int to, Segments& out)
        : t_(text), from_(from), to_(to), out_(out) {}

    void read() {
        const int first = skipBlanks(from_, to_);
        if (first == to_) return;  // blank: part of the segment before
        out_.paragraph(first);
        if (isSpeechLine(first)) {
            speech(first, to_);
        } else {
            out_.begin(DialogueRole::Author, first);
            quotations(first);
        }
    }

private:
    uchar at(int i) const { return uchar(t_[size_t(i)]); }

    int skipBlanks(int i, int to) const {
        while (i < to && isBlank(at(i))) ++i;
        return i;
    }
    // The last printed character before i, not before `from`; -1 when none.
    int printedBefore(int i, int from) const {
        --i;
        while (i >= from && isBlank(at(i))) --i;
        return i;
    }
    // A dash standing alone: a blank on either side ("Москва — столица", not "кто-то").
    bool isLoneDash(int i, int from, int to) const {
        return isDash(at(i)) && i > from && isBlank(at(i - 1)) && i + 1 < to && isBlank(at(i + 1));
    }
    // The character before a lone dash, looking through a closing quote or bracket
    // ("«нет», — сказал он", "(да)! — крикнул он").
    int punctuationBefore(int dash, int from) const {
        int k = printedBefore(dash, from);
        if (k > from && isClosingMark(at(k)) && !isLetter(at(k - 1))) --k;
        return k < from ? -1 : k;
    }

    // A line that begins with a dash and a blank, then a capital or an opening quote or
    // ellipsis. A lower-case word or a number after the dash, or a line ending in ";" or
    // ",", is an item of a list or a range, not speech.
    bool isSpeechLine(int first) const {
        if (!isDash(at(first)) || first + 1 >= to_ || !isBlank(at(first + 1))) return false;
        int w = skipBlanks(first + 1, to_);
        while (w < to_ && (at(w) == kEllipsis || at(w) == '.' || at(w) == kGuillemetOpen ||
                           at(w) == kLowQuote || at(w) == '"'))
            ++w;
        if (w == to_ || !isLetter(at(w)) || !isUpper(at(w))) return false;
        const int last = printedBefore(to_, first);
        return at(last) != ';' && at(last) != ',';
    }

    // The first lone dash from i on that ends a remark, or `to`. Searches start at rising
    // positions, so the last answer serves every start up to it: linear in all.
    int remarkCloser(int i, int to) {
        if (to == closerTo_ && i >= closerFrom_ && i <= closer_) return closer_;
        closerFrom_ = i;
        closerTo_ = to;
        for (closer_ = i; closer_ < to; ++closer_) {
            if (isLoneDash(closer_, from_, to) && closesRemark(at(punctuationBefore(closer_, from_))))
                break;
        }
        return closer_;
    }

    // [from, to) is speech; remarks inside it are found here.
    void speech(int from, int to) {
        out_.begin(DialogueRole::Speech, from);
        int remarkEnd = -1;  // while inside a remark: where the speech resumes
        for (int i = from + 1; i < to; ++i) {
            if (i == remarkEnd) {
                out_.begin(DialogueRole::Speech, i);
                remarkEnd = -1;
                continue;
            }
            if (remarkEnd >= 0 || !isLoneDash(i, from, to)) continue;
            const int k = punctuationBefore(i, from);
            if (k < 0 || !opensRemark(at(k))) continue;
            const int w = skipBlanks(i + 1, to);
            if (w == to || !isLetter(at(w))) continue;
            const int end = remarkCloser(w, to);
            // After a full stop a capital begins a sentence of the author's only where it
            // ends the line or the speech resumes after it ("— Да. — Он кивнул. — Иду.").
            if (at(k) != ',' && isUpper(at(w)) && end != to &&
                !isStop(at(punctuationBefore(end, from_))))
                continue;
            out_.begin(DialogueRole::Remark, i);
            if (end != to) remarkEnd = end;
            else break;
        }
    }

    struct Quote {
        int open, close;  // close: just past the closing quote, or the paragraph's end
    };

    // The next quotation from i, its inner quotes included; one left open ends with the
    // paragraph.
    Quote nextQuote(int i) const {
        for (; i < to_; ++i) {
            if (at(i) != kGuillemetOpen && at(i) != kLowQuote) continue;
            const bool guillemets = at(i) == kGuillemetOpen;
            int depth = 0;
            for (int j = i; j < to_; ++j) {
                const uchar c = at(j);
                if (guillemets) {
                    if (c == kGuillemetOpen) ++depth;
                    else if (c == kGuillemetClose && --depth == 0) return {i, j + 1};
                } else if (j > i && (c == kLeftQuote || c == kRightQuote)) {
                    return {i, j + 1};
                }
            }
            return {i, to_};
        }
        return {to_, to_};
    }

    // The remark after a quotation: "«Да», — сказал он." Returns its dash, or -1.
    int remarkAfter(const Quote& q) const {
        if (q.close >= to_ || q.close - q.open < 3) return -1;
        int i = q.close;
        while (i < to_ && (at(i) == ',' || isStop(at(i)))) ++i;
        if (i >= to_ || !isBlank(at(i))) return -1;
        const int dash = skipBlanks(i, to_);
        if (dash >= to_ || !isLoneDash(dash, from_, to_)) return -1;
        const int w = skipBlanks(dash + 1, to_);
        if (w == to_ || !isLetter(at(w)) || isUpper(at(w))) return -1;
        // Speech ends in its punctuation; a title in quotes has none ("«Война и мир» — роман").
        if (i == q.close && !isStop(at(q.close - 2))) return -1;
        return dash;
    }

    // A colon leads into it and its text begins with a capital: "Она спросила: «Ты где?»".
    bool ledByColon(const Quote& q) const {
        const int k = printedBefore(q.open, from_);
        if (k < 0 || at(k) != ':') return false;
        int w = q.open + 1;
        while (w < q.close && !isLetter(at(w)) && !isDigit(at(w))) ++w;
        return w < q.close && isUpper(at(w));
    }

    // Speech inside quotes split by a remark: "«Приходи, — сказала она, — я жду»".
    bool splitByRemark(const Quote& q) const {
        for (int i = q.open + 1; i < q.close; ++i) {
            if (!isLoneDash(i, q.open, q.close)) continue;
            const int k = punctuationBefore(i, q.open);
            const int w = skipBlanks(i + 1, q.close);
            if (k >= 0 && at(k) == ',' && w < q.close && isLetter(at(w)) && !isUpper(at(w)))
                return true;
        }
        return false;
    }

    // Where a sentence that runs on from i ends (just past its closing punctuation), not
    // past `limit`.
    int sentenceEnd(int i, int limit) const {
        for (; i < limit; ++i) {
            if (isStop(at(i)) && endsSentence(t_.substr(0, size_t(to_)), size_t(i)))
                return std::min(int(pastStops(t_, size_t(i))), limit);
        }
        return limit;
    }
    // The first printed character of the sentence that holds i, not before `from`.
    int sentenceStart(int i, int from) const {
        int j = i;
        while (j > from && !(isStop(at(j - 1)) && isBlank(at(j)))) --j;
        return skipBlanks(j, i);
    }

    void quotations(int first) {
        int cursor = first;
        Quote q = nextQuote(first);
        while (q.open < to_) {
            const Quote next = nextQuote(q.close);
            const int after = remarkAfter(q);
            const bool colon = ledByColon(q);
            if (after >= 0 || colon || splitByRemark(q)) {
                if (colon) out_.begin(DialogueRole::Remark, sentenceStart(q.open, cursor));
                speech(q.open, q.close);
                // The punctuation right after the quote closes the speech: "«Жди»."
                cursor = q.close;
                while (cursor < to_ && (closesRemark(at(cursor)))) ++cursor;
                if (after >= 0) {
                    out_.begin(DialogueRole::Remark, after);
                    cursor = sentenceEnd(after, next.open);
                }
                const int rest = skipBlanks(cursor, to_);
                if (rest < to_) out_.begin(DialogueRole::Author, rest);
            }
            q = next;
        }
    }

    std::string_view t_;
    int from_, to_;
    Segments& out_;
    int closerFrom_ = -1, closerTo_ = -1, closer_ = -1;
};

}  // namespace

std::vector<DialogueSegment> dialogueSegments(std::string_view text) {
    Segments out(text);
    const int n = int(text.size());
    for (int p = 0; p < n;) {
        int q = p;
        while (q < n && !isBreak(uchar(text[size_t(q)]))) ++q;
        Paragraph(text, p, q, out).read();
        p = q;
        while (p < n && isBreak(uchar(text[size_t(p)]))) ++p;
    }
    return out.finish();
}

}  // namespace zv
