/*
 * Prepares what a read-along book is made of, in separate steps that share no state. The main text
 * is cut into parts at its chapters, and a part's word timeline is regrouped into paragraphs,
 * sentences and words with times in seconds. The metadata comes from the book's own data, with an
 * identifier derived from title and authors.
 */
#include "ReadAlongRecording.h"

#include "BookTags.h"
#include "RecordingResume.h"

#include <QDateTime>
#include <QUuid>

namespace zv {

QString readAlongBookFileName(const QString& folder, const QString& bookName) {
    return folder + bookName + QStringLiteral(".epub");
}

std::vector<ReadAlongPart> readAlongParts(const BookInfo& book, const QString& bookName,
                                          std::string_view text) {
    const std::vector<BookChapter> chapters = recordingChapters(book, bookName, text);
    const auto length = static_cast<qsizetype>(text.size());
    std::vector<ReadAlongPart> parts;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Positions are held inside the text: with a length of 100 and chapters at 0, 40 and 130
        // the parts are [0, 40), [40, 100) and an empty [100, 100), which hasTextToRecord drops.
        const qsizetype begin = std::clamp<qsizetype>(chapters[i].position, 0, length);
        const qsizetype end =
            i + 1 < chapters.size() ? std::clamp<qsizetype>(chapters[i + 1].position, begin, length)
                                    : length;
        if (!hasTextToRecord(text.substr(size_t(begin), size_t(end - begin)))) continue;
        parts.push_back({chapters[i].title, begin, end});
    }
    return parts;
}

ReadAlongChapter readAlongChapter(const WordTimeline& t, const QString& title,
                                  const QString& audioPath) {
    ReadAlongChapter chapter{title, {}, audioPath, t.seconds(t.samples)};
    int paragraph = -1;
    for (const TimedSentence& s : t.sentences) {
        // The second test opens a paragraph for the first sentence whatever its number, so that
        // back() below has an element.
        if (s.paragraph != paragraph || chapter.paragraphs.empty()) {
            chapter.paragraphs.emplace_back();
            paragraph = s.paragraph;
        }
        ReadAlongSentence sentence;
        sentence.begin = t.seconds(t.sentenceBegin(s));
        sentence.end = t.seconds(t.sentenceEnd(s));
        // The sentence's text is put together piece by piece, so that each word's place in
        // it is known after the stress marks are gone.
        int at = s.start;
        for (std::size_t k = s.firstWord; k < s.firstWord + s.wordCount && k < t.words.size(); ++k) {
            const TimedWord& w = t.words[k];
            sentence.text += t.shownText(at, w.start - at);
            const QString shown = t.shown(w);
            // The offset is taken before the word is appended: in "Hello, world" the words get 0
            // and 7.
            sentence.words.push_back({sentence.text.size(), shown.size(), t.seconds(w.begin),
                                      t.seconds(w.end)});
            sentence.text += shown;
            at = w.start + w.length;
        }
        // What follows the last word, such as a full stop; a sentence without words gets its whole
        // text here.
        sentence.text += t.shownText(at, s.start + s.length - at);
        chapter.paragraphs.back().sentences.push_back(std::move(sentence));
    }
    return chapter;
}

ReadAlongBook readAlongBook(const BookInfo& book, const QString& bookName) {
    ReadAlongBook out;
    out.title = book.title.isEmpty() ? bookName : book.title;
    out.authors = book.authors;
    out.cover = book.cover;
    out.coverMime = book.coverMime;
    out.modified = QDateTime::currentDateTimeUtc();
    // A name-based UUID of what names the book.
    static const QUuid space(QStringLiteral("{5f1d3a52-9c43-4d1e-8f2b-0c7a6e3b9d41}"));
    // The cover and the time stay out of the name, while another title or another order of authors
    // gives another identifier.
    out.identifier = QStringLiteral("urn:uuid:") +
                     QUuid::createUuidV5(space, out.title + QLatin1Char('\n') +
                                                    book.authors.join(QLatin1Char('\n')))
                         .toString(QUuid::WithoutBraces);
    return out;
}

}  // namespace zv
