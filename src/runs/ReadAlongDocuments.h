#pragma once
// The documents inside a read-along book, each made whole in memory: a chapter's XHTML and
// media overlay, the package document, the navigation and the style.
#include "ReadAlongEpub.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace zv::readalong {

// The folder of the book's own files inside the archive.
inline const QString kFolder = QStringLiteral("OEBPS/");

// META-INF/container.xml: where the package document is.
inline const QByteArray kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

struct ChapterFiles {
    QByteArray xhtml;
    QByteArray smil;         // empty: the chapter has no overlay (no audio to pair)
    qint64 durationMs = 0;   // the overlay's clips together
};

// "chapter001.xhtml" and the like: the name of chapter `number`'s file of that kind.
QString chapterName(int number, const char* extension);
// A chapter's document and overlay; the overlay's audio is chapterName(number, "mp3").
ChapterFiles chapterFiles(const ReadAlongChapter& chapter, int number, const ReadAlongBook& book);
QByteArray navOf(const ReadAlongBook& book, const QString& title);
bool hasCover(const ReadAlongBook& book);
QString coverName(const ReadAlongBook& book);
QByteArray packageOf(const ReadAlongBook& book, const QString& title,
                     const std::vector<ChapterFiles>& files);
QByteArray styleOf();

}  // namespace zv::readalong
