#pragma once
// The project file beside a source text lets an interrupted recording be resumed. It
// holds three lines, each ended by CR LF, in Windows-1251: the source text's path, the
// 1-based position where the next fragment begins, and the book name.
#include "TextFile.h"

#include <QString>

namespace zv {

// The source path with its extension replaced by ".zvc" (appended when it has none).
QString projectPathFor(const QString& sourcePath);

// "Отсутствует файл проекта:\r\r<path>\r\rЗагрузка файла проекта отменена"
QString missingProjectMessage(const QString& projectPath);

// Sets projectFileName to the project path first, so it holds the new path even when
// the write then fails, then writes the three lines. The file is replaced atomically:
// a failed write leaves the previous project whole. Raises Error on failure.
void WriteProjectFile(QString& projectFileName, const QString& sourcePath, int nextStart,
                      const QString& bookName);

// Line index (1 to 3) of the project, read afresh from the file on every call; empty
// text for a missing line or any other index. A missing project shows the
// missing-project message and gives empty text. Raises Error when it cannot be read.
QString ReadProjectLine(const QString& projectPath, int index, const UserMessages& messages);

// Line 1 as stored: the path in Windows-1251 when the code page can hold it; otherwise
// as a "file:" URL in ASCII, so that it reads back as the same file, never another one.
std::string encodeProjectPath(const QString& path);
QString decodeProjectPath(std::string_view line);

}  // namespace zv
