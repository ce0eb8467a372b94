#include "FileNames.h"

#include <QFileInfo>

namespace zv {
namespace {
// Index of the extension's dot in path, or -1 when the file-name part has no dot.
qsizetype extensionDot(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > path.lastIndexOf(u'/') ? dot : -1;
}
} // namespace

QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString fileExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString changeFileExtension(const QString& path, const QString& newExt) {
    return removeFileExtension(path) + newExt;
}

QString removeFileExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace zv
