#include "TextFile.h"

#include "Error.h"
#include "FileNames.h"
#include "WordProcessor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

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
        throw Error(QStringLiteral("Cannot create a temporary folder. %1").arg(tempDir.errorString()));
    const QString tempFile = tempDir.filePath(QStringLiteral("Zvuchar_Temp.txt"));
    word->FileOpen(path);
    word->FileSaveAs(tempFile, WordProcessor::FormatText);
    word->AppClose();
    word.reset();
    std::string bytes = readFileBytes(tempFile);
    QFile::remove(tempFile);  // a failed deletion is ignored; the folder goes with tempDir
    return bytes;
}
} // namespace

std::string joinTextLines(std::string_view bytes) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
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
    return ext == QLatin1String(".txt") || isDocumentExtension(ext);
}

QString missingFileMessage(const QString& path) {
    return QStringLiteral("Отсутствует файл:\r\r") + path + QStringLiteral("\r\rЗагрузка файла отменена");
}

std::string LoadTextFile(const QString& path, const UserMessages& messages) {
    if (!fileExists(path)) {
        tell(messages.errorBox, missingFileMessage(path));
        return {};
    }
    const QString ext = fileExtension(path);
    if (ext == QLatin1String(".txt")) return joinTextLines(readFileBytes(path));
    if (isDocumentExtension(ext)) return joinTextLines(convertDocument(path, messages));
    return {};
}

std::string readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    std::string bytes;
    bytes.resize(static_cast<size_t>(std::max<qint64>(file.size(), 0)));
    qint64 got = 0;
    // The size is a hint: read on until the end, however long the file has become.
    for (;;) {
        if (got == static_cast<qint64>(bytes.size())) bytes.resize(bytes.size() + 65536);
        const qint64 n = file.read(bytes.data() + got, static_cast<qint64>(bytes.size()) - got);
        if (n < 0)
            throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
        if (n == 0) break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

void writeFileAtomically(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

} // namespace zv
