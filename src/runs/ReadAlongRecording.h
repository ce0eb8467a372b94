#pragma once
// What a read-along book is made of: the book's text cut at its chapters, each recorded
// into an MP3 of its own, and each file's word timeline turned into the chapter's
// paragraphs, sentences and words with their times.
#include "BookInfo.h"
#include "ReadAlongEpub.h"
#include "WordTimeline.h"

#include <QString>
#include <string_view>
#include <vector>

namespace zv {

// The book a read-along recording makes: BOOK.epub in the folder (with its final "/").
QString readAlongBookFileName(const QString& folder, const QString& bookName);

// A chapter's stretch of the main text: [begin, end) as 0-based offsets.
struct ReadAlongPart {
    QString title;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The book's chapters as they are recorded (a text before the first one under the book's
// title, the whole text as one when there are none), each up to the next; those without
// anything to record are left out.
std::vector<ReadAlongPart> readAlongParts(const BookInfo& book, const QString& bookName,
                                          std::string_view text);

// A recorded chapter as the book shows it: a paragraph for each line of its text that holds
// a sentence, each sentence and word as the window shows it (without stress marks), with
// the times the timeline gives.
ReadAlongChapter readAlongChapter(const WordTimeline& timeline, const QString& title,
                                  const QString& audioPath);

// The book's metadata: its title (the book's name when it has none), authors, cover and an
// identifier that stays the same for the same book, so that a reader knows a recording made
// again as the book it had.
ReadAlongBook readAlongBook(const BookInfo& book, const QString& bookName);

}  // namespace zv
