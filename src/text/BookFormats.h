#pragma once
// Books in the formats Russian readers keep them: UTF-8 text, FB2, zipped FB2 and EPUB,
// each turned into the raw text that LoadTextFile gives (Windows-1251, every line ended
// by CR LF). A character Windows-1251 cannot hold becomes "?" and is counted in
// *replaced. A book that cannot be read raises zv::Error naming the file; no temporary
// file is made on the way.
#include "BookInfo.h"

#include <QByteArray>
#include <QStringList>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// Bytes that are valid UTF-8 and hold a character beyond ASCII (a byte-order mark
// counts), decoded and converted; nothing for any other bytes, which are read as
// Windows-1251. The decision and the text stop at the first NUL, as the text does.
std::optional<std::string> decodeUtf8Text(std::string_view bytes, qsizetype* replaced);

// The main body of a FictionBook document: its sections in order, each title and
// paragraph (poem lines, subtitles, epigraph authors, table cells too) a line, an
// empty-line an empty line. The description, the notes with the links to them and the
// binaries are left out.
// `name` is the file the error messages speak of.
// With `info`, the book's title-info, its cover and a chapter for each titled section
// (at its title's offset in the returned text, a nested section a level deeper) are
// read too; a cover that is skipped adds a note to `notes`.
std::string fb2Text(const QByteArray& document, const QString& name, qsizetype* replaced,
                    BookInfo* info = nullptr, QStringList* notes = nullptr);

std::string readFb2File(const QString& path, qsizetype* replaced, BookInfo* info = nullptr,
                        QStringList* notes = nullptr);
// A zip archive holding one ".fb2" document.
std::string readZippedFb2File(const QString& path, qsizetype* replaced,
                              BookInfo* info = nullptr, QStringList* notes = nullptr);
// The documents of the package's spine in order (items outside the reading order,
// linear="no", left out), each block element (p, h1 to h6, li, a div with text of its
// own...) a line; notes marked as such and the links to them are left out. A book
// protected by DRM is refused.
// With `info`, the package's title, creators, date and cover, and the chapters of its
// table of contents (the EPUB 3 navigation document, else the NCX, else each spine
// document's first heading) at their offsets in the returned text; entries that point
// outside the spine are skipped.
std::string readEpubFile(const QString& path, qsizetype* replaced, BookInfo* info = nullptr,
                         QStringList* notes = nullptr);

}  // namespace zv
