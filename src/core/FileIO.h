#pragma once
// Whole files as bytes: read, written atomically, and split into lines.
#include <QString>
#include <string>
#include <string_view>

namespace zv {

// Splits bytes into lines (a line ends at CR LF, at a CR alone or at an LF alone; a NUL
// ends the whole text; a last line without a line end still counts) and joins them,
// each followed by CR LF.
std::string joinTextLines(std::string_view bytes);

// Reads a whole file opened for reading only. Raises Error naming the file and the
// system's reason when it cannot be opened or read.
std::string readFileBytes(const QString& path);

// What a symbolic link at a written file's name means: the user's own choice of where the
// file lives (settings, dictionary, a text saved), whose target is then replaced; or, for
// the files a recording leaves in the book's folder, which others may write into, nothing
// of ours: the link itself is replaced (see ReplacingFile).
enum class LinkAtName { Follow, Replace };

// Writes a whole file atomically (temporary file in the same folder, then rename), so a
// failed write leaves the previous file whole. Raises Error naming the file and reason.
void writeFileAtomically(const QString& path, std::string_view bytes,
                         LinkAtName link = LinkAtName::Follow);

}  // namespace zv
