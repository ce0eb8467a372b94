#include "FileNames.h"

#include "Cp1251.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace zv {
namespace {
// Index of the extension's dot in path, or -1 when the file-name part has no dot.
qsizetype extensionDot(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > path.lastIndexOf(u'/') ? dot : -1;
}
}  // namespace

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

namespace {
bool entryExists(const QByteArray& bytes) {
    struct stat st;
    return ::lstat(bytes.constData(), &st) == 0;
}
}  // namespace

QByteArray fileSystemName(const QString& path) {
    const QByteArray utf8 = QFile::encodeName(path);
    if (path.isEmpty() || entryExists(utf8)) return utf8;
    QByteArray found;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) found += '/';
        const QByteArray asUtf8 = QFile::encodeName(parts[i]);
        const std::string asCp1251 = toCp1251(parts[i]);
        const QByteArray cp(asCp1251.data(), static_cast<qsizetype>(asCp1251.size()));
        // A name the code page cannot hold would come back with '?' in it: not a candidate.
        const bool cpDiffers = cp != asUtf8 && fromCp1251(asCp1251) == parts[i];
        if (!entryExists(found + asUtf8) && cpDiffers && entryExists(found + cp))
            found += cp;
        else
            found += asUtf8;
    }
    return found;
}

bool fileExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(fileSystemName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

QString xdgAppFolder(const char* variable, const char* fallbackUnderHome) {
    // Only an absolute path counts; a relative one is ignored, as the XDG rules say.
    const QString set = qEnvironmentVariable(variable);
    const QString base =
        !set.isEmpty() && QDir::isAbsolutePath(set)
            ? set
            : QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
    return base + QStringLiteral("/zvuchar");
}

}  // namespace zv
