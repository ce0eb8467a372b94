#pragma once
// What the command line writes: UTF-8 on standard output and standard error, line breaks as
// a terminal wants them, and the messages it ends with.
#include "TextFile.h"

#include <QString>

namespace zv {

void printOut(const QString& text);
// The text and a line end.
void printErr(const QString& text);
// The program's messages use CR for their line breaks (message boxes); a terminal wants LF.
QString plain(QString text);
// The messages of a book's reading, on standard error.
UserMessages toStandardError();

// The message on standard error, then the exit status of a bad argument or of an error.
int badArgument(const QString& message);
int failure(const QString& message);

// A value from a file, short enough for a message.
QString elided(const QString& value);

}  // namespace zv
