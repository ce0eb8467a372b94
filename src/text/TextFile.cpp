#include "TextFile.h"

#include "BookFormats.h"
#include "Error.h"
#include "FileNames.h"
#include "WordProcessor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {
namespace {
bool isDocumentExtension(const QString& ext) {
    return ext == QLatin1String(".doc") || ext == QLatin1String(".rtf") ||
           ext == QLatin1String(".html") || ext == QLatin1String(".htm");
}

void tell(const std::function<void(const QString&)>& box, const QString& text) {
    if (box) box(text);
}

// The document as plain text through the word processor and a temporary file in a
// private folder; empty when no word processor can be started.
std::string convertDocument(const QString& path, const UserMessages& messages) {
    auto word = WordProcessor::create();
    if (!word) {
        tell(messages.plainBox, QStringLiteral("Could not start MS Word"));
        return {};
    }
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/zvuchar-XXXXXX"));
    if (!tempDir.isValid())
        throw Error(
            QStringLiteral("Не удалось создать временную папку. %1").arg(tempDir.errorString()));
    const QString tempFile = tempDir.filePath(QStringLiteral("Zvuchar_Temp.txt"));
    word->FileOpen(path);
    word->FileSaveAs(tempFile, WordProcessor::FormatText);
    word->AppClose();
    word.reset();
    std::string bytes = readFileBytes(tempFile);
    QFile::remove(tempFile);  // a failed deletion is ignored; the folder goes with tempDir
    return bytes;
}
}  // namespace

std::string joinTextLines(std::string_view bytes) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n') ++e;
        out.append(p, e);
        out += "\r\n";
        if (e == end) break;
        p = (*e == '\r' && e + 1 < end && e[1] == '\n') ? e + 2 : e + 1;
    }
    return out;
}

bool isTextFileExtension(const QString& ext) {
    return ext == QLatin1String(".txt") || isDocumentExtension(ext) ||
           ext == QLatin1String(".fb2") || ext == QLatin1String(".fb2.zip") ||
           ext == QLatin1String(".epub");
}

QString textFileExtension(const QString& path) {
    const QString zippedFb2 = QStringLiteral(".fb2.zip");
    return fileNamePart(path).endsWith(zippedFb2) ? zippedFb2 : fileExtension(path);
}

QString missingFileMessage(const QString& path) {
    return QStringLiteral("Отсутствует файл:\r\r") + path +
           QStringLiteral("\r\rЗагрузка файла отменена");
}

std::string LoadTextFile(const QString& path, const UserMessages& messages, LoadReport* report) {
    LoadReport unused;
    if (!report) report = &unused;
    *report = {};
    if (!fileExists(path)) {
        report->fileMissing = true;
        tell(messages.errorBox, missingFileMessage(path));
        return {};
    }
    qsizetype* replaced = &report->replacedCharacters;
    const QString ext = textFileExtension(path);
    if (ext == QLatin1String(".txt")) {
        const std::string bytes = readFileBytes(path);
        if (auto decoded = decodeUtf8Text(bytes, replaced)) return joinTextLines(*decoded);
        return joinTextLines(bytes);
    }
    if (isDocumentExtension(ext)) return joinTextLines(convertDocument(path, messages));
    if (ext == QLatin1String(".fb2")) return readFb2File(path, replaced);
    if (ext == QLatin1String(".fb2.zip")) return readZippedFb2File(path, replaced);
    if (ext == QLatin1String(".epub")) return readEpubFile(path, replaced);
    return {};
}

namespace {
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes a file whose name only its bytes can give (see fileSystemName): a temporary file
// beside the target, with the target's permissions, then renamed over it. A symbolic link
// is written through: its target is replaced, and the link stays.
void writeByBytes(const QString& path, QByteArray target, std::string_view bytes) {
    const auto fail = [&](const char* what, int error) {
        throw Error(QString::fromUtf8(what).arg(path, systemReason(error)));
    };
    if (char* real = ::realpath(target.constData(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old;
    const bool existed = ::stat(target.constData(), &old) == 0;
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = (slash < 0 ? QByteArray(".") : target.left(slash)) + "/.zvuchar-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail("Не удалось создать файл «%1». %2", errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (!error && existed && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temp.constData());
        fail("Не удалось записать файл «%1». %2", error);
    }
}
}  // namespace

std::string readFileBytes(const QString& path) {
    // Opened by the bytes of its name, so that a name Qt cannot spell opens too.
    const int fd = ::open(fileSystemName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(
            QStringLiteral("Не удалось открыть файл «%1». %2").arg(path, systemReason(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(
            QStringLiteral("Не удалось открыть файл «%1». %2").arg(path, file.errorString()));
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(std::max<qint64>(file.size(), 0)));
    qint64 got = 0;
    // The size is a hint: read on until the end, however long the file has become.
    for (;;) {
        if (got == static_cast<qint64>(bytes.size())) bytes.resize(bytes.size() + 65536);
        const qint64 n = file.read(bytes.data() + got, static_cast<qint64>(bytes.size()) - got);
        if (n < 0)
            throw Error(
                QStringLiteral("Не удалось прочитать файл «%1». %2").arg(path, file.errorString()));
        if (n == 0) break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

void writeFileAtomically(const QString& path, std::string_view bytes) {
    const QByteArray target = fileSystemName(path);
    if (target != QFile::encodeName(path)) return writeByBytes(path, target, bytes);
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here: a buffered one would fail
    // only in the flush inside commit(), which does not notice and puts an empty file in
    // place of the old one (a small file on a full disk).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(
            QStringLiteral("Не удалось создать файл «%1». %2").arg(path, file.errorString()));
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw Error(
            QStringLiteral("Не удалось записать файл «%1». %2").arg(path, file.errorString()));
}

}  // namespace zv
