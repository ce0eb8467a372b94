/*
 * Puts together the names of a recording's files and removes temporary files left under those
 * names. The name builders join their parts as they are, so a folder must be empty or end in "/",
 * as folderOf returns it. They do not check the book name either: checkBookName has to run first,
 * and it throws instead of altering the name.
 */
#include "RecordNames.h"

#include "Error.h"
#include "TextOps.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zv {

QString folderOf(const QString& sourceFileName) {
    // Without a "/" lastIndexOf gives -1, so left(0) returns empty text.
    return sourceFileName.left(sourceFileName.lastIndexOf(u'/') + 1);
}

QString fragmentLabel(std::int32_t chunkStart, std::int32_t chunkEnd, std::int32_t textLength) {
    // A text length of 12000 gives width 5, so 1 and 950 become "00001-00950". Equal widths let a
    // plain sort by name follow the order of the text.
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

// Only the whole names "." and ".." are refused; dots within a longer name pass.
void checkBookName(const QString& bookName) {
    if (bookName.contains(u'/') || bookName == u"." || bookName == u"..")
        throw Error(QStringLiteral("Недопустимое имя книги «%1»: оно не может содержать «/» "
                                   "и не может быть «.» или «..», иначе файлы записи легли бы "
                                   "вне папки текста")
                        .arg(bookName));
}

void removeStaleTemporaryFiles(const QString& folder, const QString& bookName,
                               const QString& formatName) {
    // The speech component saves a file through QSaveFile: where the file system cannot
    // make an unnamed temporary file, the audio goes to the final name followed by "."
    // and six random letters or digits, renamed over the final name when complete.
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression label(QStringLiteral("^[0-9]+-[0-9]+ "));
    const QString single = bookName + u'.' + formatName;

    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden files are asked for too, since a book name beginning with a dot gives hidden
    // temporary files.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = temporary.match(name);
        if (!m.hasMatch()) continue;
        const QString target = m.captured(1);
        const QRegularExpressionMatch l = label.match(target);
        // What remains after the label must equal the single file's name exactly: for the book
        // "Book", "1-500 Book.mp3.a1B2c3" goes, while "1-500 My Book.mp3.a1B2c3" stays. A failed
        // removal is ignored and does not stop the recording.
        if (target == single || (l.hasMatch() && target.mid(l.capturedLength()) == single))
            QFile::remove(dir.filePath(name));
    }
}

}  // namespace zv
