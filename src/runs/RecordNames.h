#pragma once
// The names of a recording's files. A fragment's file is the folder of the source text,
// the fragment's label, " ", the book name, "." and the format name; the single file is
// the folder, the book name, "." and the format name.
#include <QString>
#include <cstdint>

namespace zv {

// Everything up to and including the last "/"; empty when there is none.
QString folderOf(const QString& sourceFileName);

// ChunkStart and ChunkEnd, each with leading zeros to the width of TextLength's decimal
// digits (as unsigned 32-bit values; a longer number keeps its last digits), joined by "-".
QString fragmentLabel(std::int32_t chunkStart, std::int32_t chunkEnd, std::int32_t textLength);

QString fragmentFileName(const QString& folder, const QString& label, const QString& bookName,
                         const QString& formatName);
QString singleFileName(const QString& folder, const QString& bookName, const QString& formatName);

// A book name that would lead the files out of their folder ("/" in it, "." or "..")
// raises Error.
void checkBookName(const QString& bookName);

// A recording that was killed can leave the temporary file of the file it was writing
// beside it (where the file system has no unnamed temporary files, or when it was killed
// between naming the temporary and renaming it). Removes those of this book's files in this
// format, their subtitles and the book's playlist from the folder (empty: the current
// folder); files of other books, other formats and other programs stay. Called only by the recording that
// holds the book's lock, so that no running recording's file goes.
void removeStaleTemporaryFiles(const QString& folder, const QString& bookName,
                               const QString& formatName);
// The same for the project file at projectPath and the state kept beside it.
void removeStaleProjectTemporaries(const QString& projectPath);

}  // namespace zv
