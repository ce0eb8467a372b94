#pragma once
// The project file beside a source text lets an interrupted recording be resumed. It
// holds three lines, each ended by CR LF, in Windows-1251: the source text's path, the
// 1-based position where the next fragment begins, and the book name.
#include "TextFile.h"

#include <QString>
#include <optional>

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

// The three lines of a project file; a line missing because the file ends early is empty.
struct ProjectLines {
    QString sourcePath;  // line 1
    QString nextStart;   // line 2, as written: it is not parsed here
    QString bookName;    // line 3
};

// Line 2 as the position where the recording goes on: a whole number, not negative, that
// an int holds. Raises Error("'<line>' is not a valid integer value") otherwise. A number
// past the text's end is a recording that has finished, which is for the caller to judge.
int projectStart(const ProjectLines& lines);

// Line 3, or when it is empty the book name a new recording of line 1's text would take.
QString projectBookName(const ProjectLines& lines);

// The project's lines, all from one reading of the file, so that a file rewritten
// meanwhile cannot give lines of two versions. A missing project shows the
// missing-project message and gives nothing. Raises Error when it cannot be read.
std::optional<ProjectLines> readProjectFile(const QString& projectPath,
                                            const UserMessages& messages);

// Line index (1 to 3) of the project, read afresh from the file on every call; empty
// text for a missing line or any other index. A missing project shows the
// missing-project message and gives empty text. Raises Error when it cannot be read.
QString ReadProjectLine(const QString& projectPath, int index, const UserMessages& messages);

// A project opened for work: its lines and its text as the loader gave it.
struct OpenedProject {
    ProjectLines lines;
    std::string text;
    LoadReport report;
};

// Reads the project once and loads the text its line 1 names. Gives nothing, after the
// loader's or the missing-project message, when the project or its text is missing, so
// that the caller can keep the text it has. Raises Error as the reader and the loader do.
std::optional<OpenedProject> openProjectFile(const QString& projectPath,
                                             const UserMessages& messages);

// Line 1 as stored: the path in Windows-1251 when the code page can hold it; otherwise
// as a "file:" URL in ASCII, so that it reads back as the same file, never another one.
std::string encodeProjectPath(const QString& path);
QString decodeProjectPath(std::string_view line);

}  // namespace zv
