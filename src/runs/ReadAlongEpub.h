#pragma once
// A read-along book: EPUB 3 whose text lights up with its audio. Each chapter is one XHTML
// document (a <p> a paragraph, a <span id> a sentence, and a word when the overlay goes by
// words), one MP3 and one media overlay (SMIL) that pairs the text's spans with stretches of
// that MP3. Readers that play media overlays highlight each span while its stretch plays.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zv {

// Times are seconds from the start of the chapter's audio.
struct ReadAlongWord {
    qsizetype offset = 0;  // in the sentence's text, in UTF-16 units
    qsizetype length = 0;
    double begin = 0;
    double end = 0;
};

struct ReadAlongSentence {
    QString text;
    double begin = 0;
    double end = 0;
    std::vector<ReadAlongWord> words;  // in text order
};

// Its sentences are shown one after another, a space between them.
struct ReadAlongParagraph {
    std::vector<ReadAlongSentence> sentences;
};

struct ReadAlongChapter {
    QString title;  // the table of contents' entry
    std::vector<ReadAlongParagraph> paragraphs;
    QString audioPath;    // the chapter's MP3 on disk, copied into the book
    double duration = 0;  // of that audio
};

struct ReadAlongBook {
    QString title;
    QStringList authors;
    QString language = QStringLiteral("ru");
    QString identifier;  // a URN that stays with the book; empty: one is made up
    QDateTime modified;  // invalid: now
    QByteArray cover;    // JPEG or PNG bytes, empty when none
    QString coverMime;   // "image/jpeg" or "image/png"
    std::vector<ReadAlongChapter> chapters;
    // The overlay pairs each word with its stretch instead of each sentence; a sentence
    // without words keeps its own.
    bool byWords = false;
};

// The clock value the overlays use for a time: "H:MM:SS.mmm", rounded to the millisecond.
QString smilClock(double seconds);

// Writes the book to `path` atomically: under a temporary name in its folder, renamed into
// place once complete, so that a failure leaves nothing under the name and the file that
// was there as it was. Throws zv::Error in the words a recording's file error uses (a full
// disk says so). cancelled, polled while the audio is copied in: true stops the writing,
// nothing is left, and the function returns false.
bool writeReadAlongEpub(const QString& path, const ReadAlongBook& book,
                        const std::function<bool()>& cancelled = {});

}  // namespace zv
