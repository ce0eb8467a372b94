#include "RecordNames.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "ReplacingFile.h"
#include "TextOps.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zv {

QString folderOf(const QString& sourceFileName) {
    return sourceFileName.left(sourceFileName.lastIndexOf(u'/') + 1);
}

QString fragmentLabel(std::int32_t chunkStart, std::int32_t chunkEnd, std::int32_t textLength) {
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

void removeStaleTemporaryFiles(const QString& folder, const QString& bookName,
                               const QString& formatName) {
    // Only names of our own pattern (ReplacingFile): a name that merely looks temporary,
    // "book.MP3.backup", is someone's file.
    static const QRegularExpression label(QStringLiteral("^[0-9]+-[0-9]+ "));
    const QString single = bookName + u'.' + formatName;

    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = temporaryNameTarget(name);
        if (target.isEmpty()) continue;
        const QRegularExpressionMatch l = label.match(target);
        if (target == single || (l.hasMatch() && target.mid(l.capturedLength()) == single))
            QFile::remove(dir.filePath(name));
    }
}

}  // namespace zv
