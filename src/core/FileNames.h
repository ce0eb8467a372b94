#pragma once
// The program's file-name rules. A path's file-name part is everything after its last
// "/"; its extension is the part of the file-name part from the last dot, the dot
// included, or empty when the name has no dot. Extensions are compared byte for byte,
// letter case included.
#include <QString>

namespace zv {

QString fileNamePart(const QString& path);
QString fileExtension(const QString& path);
// Replaces the extension, or appends newExt when the name has none. The folder part is
// never changed, even when a folder name holds a dot.
QString changeFileExtension(const QString& path, const QString& newExt);
// The path without its extension and without that extension's dot.
QString removeFileExtension(const QString& path);

// The bytes by which the file system knows the path. Names on the disk are UTF-8 as a
// rule, but a file from a Windows system may carry its name in Windows-1251, which is
// not valid UTF-8 and which Qt cannot name. So each part of the path is looked up as
// UTF-8 first and, when no entry has that name, as Windows-1251 bytes; a part that
// exists in neither form (a new file) stays UTF-8. When both forms exist, UTF-8 wins.
QByteArray fileSystemName(const QString& path);

// A regular file exists at the path (a directory does not count).
bool fileExists(const QString& path);

// The program's folder under an XDG base directory: $variable when it is an absolute
// path, else ~/fallbackUnderHome; "/zvuchar" appended.
QString xdgAppFolder(const char* variable, const char* fallbackUnderHome);

}  // namespace zv
