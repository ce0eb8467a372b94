#pragma once
// What a book says of itself beside its text: title, authors, year, cover and the chapters
// with their places in the text the window holds. Audiobook players sort by these tags and
// jump by these chapters; the project file does not keep them, they are read from the book
// again whenever it is loaded.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace zv {

struct BookChapter {
    QString title;
    qsizetype position = 0;  // offset of the chapter's first character in the formatted text
    int level = 0;           // 0 for a top chapter, 1 for a chapter inside it, ...
};

struct BookInfo {
    QString title;           // empty when the book names none
    QStringList authors;     // "First Last", in the book's order
    QString genre;
    int year = 0;            // 0 when unknown
    QString annotation;
    QByteArray cover;        // the image's bytes, empty when none
    QString coverMime;       // "image/jpeg" or "image/png"
    std::vector<BookChapter> chapters;  // ascending by position
};

}  // namespace zv
