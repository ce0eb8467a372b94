/*
 * Cuts a book's text into fragments, names them, and fills the tags that the files of one book
 * share. FragmentPlan does its work in the constructor: it settles the chapter list, lays out the
 * fragments before the run and then the run's own, and numbers the parts within a chapter. Later
 * calls look a fragment up by its start and change nothing. The plan keeps a view of the text, not
 * a copy, so the text must outlive it.
 */
#include "BookTags.h"

#include "Chunking.h"
#include "TextOps.h"

#include <algorithm>

namespace zv {

std::vector<BookChapter> recordingChapters(const BookInfo& book, const QString& bookName,
                                           std::string_view text) {
    std::vector<BookChapter> chapters = book.chapters;
    const qsizetype first = chapters.empty() ? qsizetype(text.size()) : chapters.front().position;
    // A negative position would turn into a huge count and take in the whole text, so it is
    // clamped to 0.
    const std::string_view before =
        text.substr(0, size_t(std::clamp<qsizetype>(first, 0, qsizetype(text.size()))));
    // Bytes up to the space, and 0xA0, the no-break space of single-byte code pages, count as
    // blank. The casts keep bytes above 127 from comparing as negative where char is signed.
    const bool textBefore = std::any_of(before.begin(), before.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) != 0xA0;
    });
    if (chapters.empty() || (first > 0 && textBefore))
        chapters.insert(chapters.begin(), {book.title.isEmpty() ? bookName : book.title, 0, 0});
    return chapters;
}

AudioTags bookTags(const BookInfo& book, const QString& bookName, const QString& voice) {
    AudioTags tags;
    tags.album = book.title.isEmpty() ? bookName : book.title;
    const QString authors = book.authors.join(QStringLiteral(", "));
    tags.artist = authors.isEmpty() ? voice : authors;
    tags.albumArtist = authors;
    tags.performer = voice;
    tags.genre = kAudiobookGenre;
    tags.year = book.year;
    tags.cover = book.cover;
    tags.coverMime = book.coverMime;
    return tags;
}

namespace {
// The 0-based offset of the first character of [start, end] that is no line end.
qsizetype firstTextOffset(std::string_view text, std::int32_t start, std::int32_t end) {
    // Starts are 1-based, but the first fragment may start at 0, so 0 and 1 both mean offset 0.
    // With an LF at start 121 the search begins at offset 120 and gives 121.
    qsizetype i = std::max(start, 1) - 1;
    while (i < end && i < qsizetype(text.size()) && (text[size_t(i)] == '\r' || text[size_t(i)] == '\n'))
        ++i;
    return i;
}
}  // namespace

FragmentPlan::FragmentPlan(const BookInfo& book, const QString& bookName, std::string_view text,
                           std::int32_t start, std::int32_t step, std::int32_t textLength,
                           bool byChapters)
    : chapters_(recordingChapters(book, bookName, text)),
      bookTitle_(book.title.isEmpty() ? bookName : book.title), text_(text), step_(std::max(step, 1)),
      length_(textLength) {
    if (byChapters)
        for (const BookChapter& c : chapters_) cuts_.push_back(c.position);
    // With CRs at 120 and 230, length 300, step 100 and start 121, the first pass keeps 0-120 and
    // the second makes 121-230 and 231-300, so runFragments_ is 2.
    const auto cutFrom = [this](std::int32_t from, std::int32_t until, bool run) {
        for (std::int32_t s = from; s < length_;) {
            const std::int32_t e = nextChunkEnd(text_, s, step_, length_, cuts_);
            // An earlier fragment that would reach the run's start is dropped, so starts stay
            // ascending across both passes, as the binary search in find needs.
            if (!run && e >= until) break;
            // A chapter is the last one that begins at or before the fragment's text.
            const qsizetype first = firstTextOffset(text_, s, e);
            const auto after = std::upper_bound(
                chapters_.begin(), chapters_.end(), first,
                [](qsizetype p, const BookChapter& c) { return p < c.position; });
            const int chapter = int(after - chapters_.begin()) - 1;  // -1: before the first
            fragments_.push_back({s, e, chapter, 0});
            if (run) ++runFragments_;
            s = e + 1;
        }
    };
    cutFrom(0, start, false);
    cutFrom(start, 0, true);
    partsOf_.assign(chapters_.size() + 1, 0);
    // Slot 0 counts fragments before the first chapter (-1). Fragments without text take a number
    // too.
    for (Fragment& f : fragments_) f.part = ++partsOf_[size_t(f.chapter + 1)];
}

std::vector<std::pair<std::int32_t, std::int32_t>> FragmentPlan::fragmentsWithText() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const Fragment& f : fragments_)
        if (!rangeView(text_, f.start, f.end).empty()) out.emplace_back(f.start, f.end);
    return out;
}

const FragmentPlan::Fragment* FragmentPlan::find(std::int32_t chunkStart) const {
    // The book's fragments are in order of their starts, the run's after the earlier ones.
    const auto it = std::lower_bound(
        fragments_.begin(), fragments_.end(), chunkStart,
        [](const Fragment& f, std::int32_t s) { return f.start < s; });
    return it == fragments_.end() || it->start != chunkStart ? nullptr : &*it;
}

std::int32_t FragmentPlan::endOf(std::int32_t chunkStart) const {
    if (const Fragment* f = find(chunkStart)) return f->end;
    // A start that the plan does not hold is cut by the same rule and the same chapter starts.
    return nextChunkEnd(text_, chunkStart, step_, length_, cuts_);
}

QString FragmentPlan::titleOf(std::int32_t chunkStart) const {
    const Fragment* f = find(chunkStart);
    if (!f) return {};
    // Text before the first chapter belongs to the book as a whole: its first chapter's
    // name is no name for it, the book's is.
    QString title = f->chapter >= 0 ? chapters_[size_t(f->chapter)].title : bookTitle_;
    if (partsOf_[size_t(f->chapter + 1)] > 1)
        title += QStringLiteral(" (часть %1)").arg(f->part);
    return title;
}

}  // namespace zv
