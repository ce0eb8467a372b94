#pragma once
// The tags a recording gives its files from what the book says of itself: album and
// artist from its title and authors, each fragment titled by the chapter it begins in
// ("Глава 2 (часть 3)" for the third fragment of a chapter cut into several), and the
// number of fragments the run makes.
#include "AudioTags.h"
#include "BookInfo.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zv {

// The genre every recorded book carries.
inline const QString kAudiobookGenre = QStringLiteral("Аудиокнига");

// The chapters a recording uses: the book's, and before them one at the start named by the
// book's title (else `bookName`) when `text` holds anything before the first of them (the
// title page, a dedication) or the book has none: the chapters cover the whole book.
std::vector<BookChapter> recordingChapters(const BookInfo& book, const QString& bookName,
                                           std::string_view text);

// Album, artists, performer, genre, year and cover for every file of the book: album is
// the book's title (else `bookName`); artist and album artist its authors; without an
// author the artist stays the voice, as it is for a plain text, and no album artist is
// written. The voice is the performer. Title and track are left to the caller.
AudioTags bookTags(const BookInfo& book, const QString& bookName, const QString& voice);

// The fragments of a recording in fragments and the titles they take.
class FragmentPlan {
public:
    // The run records [start, textLength] in chunks of `step`; with `byChapters` the cut
    // falls also at every chapter start. Fragments before `start` (an earlier run's) are
    // counted as the same cut would make them, so a resumed run numbers a chapter's
    // parts on.
    FragmentPlan(const BookInfo& book, const QString& bookName, std::string_view text,
                 std::int32_t start, std::int32_t step, std::int32_t textLength, bool byChapters);

    // The fragments the run makes from its start.
    int runFragments() const { return runFragments_; }
    // The book's fragments that hold text, and so have a file, in order ([start, end] as
    // the run labels them): the earlier runs' as the same cut made them, then this run's.
    std::vector<std::pair<std::int32_t, std::int32_t>> fragmentsWithText() const;
    // Where the fragment beginning at chunkStart ends.
    std::int32_t endOf(std::int32_t chunkStart) const;
    // The title of the fragment beginning at chunkStart (1-based, as the run counts).
    QString titleOf(std::int32_t chunkStart) const;

private:
    struct Fragment {
        std::int32_t start, end;
        int chapter;  // index into chapters_
        int part;     // 1-based among the chapter's fragments
    };
    const Fragment* find(std::int32_t chunkStart) const;

    std::vector<BookChapter> chapters_;
    QString bookTitle_;
    std::vector<qsizetype> cuts_;  // chapter starts, when the cut falls at them
    std::string_view text_;
    std::int32_t step_, length_;
    std::vector<Fragment> fragments_;  // the book's, those of the run last
    std::vector<int> partsOf_;         // fragments per chapter
    int runFragments_ = 0;
};

}  // namespace zv
