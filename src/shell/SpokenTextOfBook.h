#pragma once
// What the engines would be given for a book: loaded and formatted as the open command
// does, each paragraph read for a Russian voice (numbers, dates and abbreviations in
// words; the words the stress dictionary names left to it). Needs no display.
#include <QByteArray>
#include <QString>

namespace zv {

// The book's paragraphs as spoken, one a line ending in "\n", in UTF-8. dictionaryPath:
// the stress dictionary (a missing one is none). Raises Error naming the file when it is
// missing, cannot be read or is no book this program reads.
QByteArray spokenTextOfBook(const QString& path, const QString& dictionaryPath);

// `zvuchar --spoken-text FILE`: the book as spoken on standard output, with the dictionary
// the settings file names; 0, or 1 with the reason on standard error.
int printSpokenText(const QString& path);

}  // namespace zv
