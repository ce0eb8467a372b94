#pragma once
// The pieces of a book's structure that every reader shares: the cover's check, the
// year in a date, the chapter headings of a plain text, and the chapters' places carried
// from the loaded text into the formatted one.
#include "BookInfo.h"
#include "MessageTranslation.h"
#include "ProgressOverlay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace zv {

// Covers larger than this are not kept: no player needs them, and they would be copied
// into every recorded file.
constexpr qsizetype kMaxCoverBytes = 10LL * 1024 * 1024;
// The note for a cover over that size.
inline QString coverTooLarge() { return Messages::tr("Обложка пропущена: она больше 10 МБ"); }

// "image/jpeg" or "image/png" when the bytes begin as such a file does; empty otherwise.
QString imageMimeOf(const QByteArray& bytes);

// Keeps the bytes as the book's cover when they are a JPEG or PNG image of at most
// kMaxCoverBytes; otherwise leaves the cover empty and adds a note saying why.
void takeCover(BookInfo& info, QByteArray bytes, QStringList* notes);

// The first run of four digits in a date ("2003-05-01", "май 1999"); 0 when none.
int yearOf(QStringView date);

// Paragraph text with every run of white space as one space, trimmed.
QString simplifiedTitle(QStringView text);

// The chapter headings of a loaded plain text (Windows-1251, lines ended by LF or CR LF):
// lines of their own that begin with Глава, Часть, Книга, Пролог, Эпилог, Предисловие
// or Послесловие, and lines that hold only a Roman or Arabic number. Positions are the
// offsets of the lines' starts in `text`.
std::vector<BookChapter> headingChapters(std::string_view text);

// Formats a loaded text as FormatText does and moves the book's chapters to their places
// in the result: sorted by position (a table of contents need not follow the text),
// those that point outside the text or at its very end dropped. A book without chapters
// that has a title gets one chapter, at the start, named by it.
std::string formatBook(ProgressOverlay& overlay, std::string_view loaded, BookInfo& book);

}  // namespace zv
