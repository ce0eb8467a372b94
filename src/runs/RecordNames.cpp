/*
 * Builds the names of a recording's files by joining their pieces, and clears away temporaries
 * left beside them. The folder is expected to end with its slash, as folderOf returns it. The
 * cleaning goes the other way: it takes the target's name out of a temporary's name and compares
 * it with the names a book's files can have, so a change to the form of a name has to be made in
 * both places.
 */
#include "RecordNames.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "ReplacingFile.h"
#include "TextOps.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

namespace zv {

QString folderOf(const QString& sourceFileName) {
    // Without a slash lastIndexOf gives -1, so left(0) returns the empty string.
    return sourceFileName.left(sourceFileName.lastIndexOf(u'/') + 1);
}

QString fragmentLabel(std::int32_t chunkStart, std::int32_t chunkEnd, std::int32_t textLength) {
    // One width for both numbers makes the names sort in reading order: a text of 12345 characters
    // gives "00001-01000".
    const int width = static_cast<int>(std::to_string(textLength).size());
    return QString::fromLatin1(leadingZeros(static_cast<std::uint32_t>(chunkStart), width) + "-" +
                               leadingZeros(static_cast<std::uint32_t>(chunkEnd), width));
}

QString fragmentFileName(const QString& folder, const QString& label, const QString& bookName,
                         const QString& formatName) {
    return folder + label + u' ' + bookName + u'.' + formatName;
}

QString singleFileName(const QString& folder, const QString& bookName, const QString& formatName) {
    return folder + bookName + u'.' + formatName;
}

void checkBookName(const QString& bookName) {
    if (bookName.contains(u'/') || bookName == u"." || bookName == u"..")
        throw Error(Messages::tr("Недопустимое имя книги «%1»: оно не может содержать «/» "
                                 "и не может быть «.» или «..», иначе файлы записи легли бы "
                                 "вне папки текста")
                        .arg(bookName));
}

namespace {

// Removes from the folder the temporaries (ReplacingFile's pattern) whose target isOurs takes.
// Only names of that pattern: a name that merely looks temporary, "book.MP3.backup", is
// someone's file.
template <typename Accept>
void removeTemporariesOf(const QString& folder, const Accept& isOurs) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden is needed for names that begin with a dot, which QDir::Files alone leaves out.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = temporaryNameTarget(name);
        if (!target.isEmpty() && isOurs(target)) QFile::remove(dir.filePath(name));
    }
}

}  // namespace

void removeStaleTemporaryFiles(const QString& folder, const QString& bookName,
                               const QString& formatName) {
    // For "0001-0500 Book.mp3" the match covers the first ten characters, and "Book.mp3" is then
    // compared whole, so "0001-0500 Other Book.mp3" stays.
    static const QRegularExpression label(QStringLiteral("^[0-9]+-[0-9]+ "));
    // The audio and the subtitles beside each file, whole or a fragment's, and the playlist.
    const QStringList files{bookName + u'.' + formatName, bookName + QStringLiteral(".vtt"),
                            bookName + QStringLiteral(".lrc")};
    const QString playlist = bookName + QStringLiteral(".m3u8");
    removeTemporariesOf(folder, [&](const QString& target) {
        // Tested before the label, so that a book whose own name begins like a label is still
        // found.
        if (target == playlist || files.contains(target)) return true;
        const QRegularExpressionMatch l = label.match(target);
        return l.hasMatch() && files.contains(target.mid(l.capturedLength()));
    });
}

void removeStaleProjectTemporaries(const QString& projectPath) {
    const QFileInfo project(projectPath);
    const QString name = project.fileName();
    const QString state = name + QStringLiteral(".state");
    removeTemporariesOf(project.path(), [&](const QString& target) {
        return target == name || target == state;
    });
}

}  // namespace zv
