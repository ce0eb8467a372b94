#include "TextFile.h"

#include "BookFormats.h"
#include "BookStructure.h"
#include "Error.h"
#include "FileNames.h"
#include "MessageTranslation.h"
#include "WordProcessor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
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
            Messages::tr("Не удалось создать временную папку. %1").arg(tempDir.errorString()));
    const QString tempFile = tempDir.filePath(QStringLiteral("Zvuchar_Temp.txt"));
    word->FileOpen(path);
    word->FileSaveAs(tempFile, WordProcessor::FormatText);
    word->AppClose();
    word.reset();
    std::string bytes = readFileBytes(tempFile);
    QFile::remove(tempFile);  // a failed deletion is ignored; the folder goes with tempDir
    return bytes;
}
// Makes the bytes what joinTextLines would give, in place, when that only takes a
// CR LF after the last line: no NUL, and every line end CR LF already. False otherwise.
bool joinInPlace(std::string& text) {
    const std::string_view bytes = text;
    if (bytes.empty()) return true;
    if (std::memchr(bytes.data(), '\0', bytes.size())) return false;
    const std::size_t crs = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
    const std::size_t lfs = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (crs != lfs) return false;
    // As many CRs as LFs, each LF after a CR: no CR or LF stands alone.
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1))
        if (lf == 0 || bytes[lf - 1] != '\r') return false;
    if (bytes.back() == '\r') return false;  // a lone CR at the very end
    if (bytes.back() != '\n') text += "\r\n";
    return true;
}
}  // namespace

bool isWordProcessorExtension(const QString& ext) { return isDocumentExtension(ext); }

bool isTextFileExtension(const QString& ext) {
    return ext == QLatin1String(".txt") || isDocumentExtension(ext) ||
           ext == QLatin1String(".fb2") || ext == QLatin1String(".fb2.zip") ||
           ext == QLatin1String(".epub");
}

QString textFileExtension(const QString& path) {
    const QString zippedFb2 = QStringLiteral(".fb2.zip");
    return fileNamePart(path).endsWith(zippedFb2) ? zippedFb2 : fileExtension(path);
}

QString bookNameOf(const QString& path) {
    const QString name = fileNamePart(path);
    const QString ext = textFileExtension(name);
    return ext == QLatin1String(".fb2.zip") ? name.chopped(ext.size()) : removeFileExtension(name);
}

QString missingFileMessage(const QString& path) {
    return Messages::tr("Отсутствует файл:\r\r%1\r\rЗагрузка файла отменена").arg(path);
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
    BookInfo* book = &report->book;
    QStringList* notes = &report->notes;
    const QString ext = textFileExtension(path);
    // A plain text says nothing of itself; its chapters are found by their heading lines.
    const auto withHeadings = [book](std::string text) {
        book->chapters = headingChapters(text);
        return text;
    };
    if (ext == QLatin1String(".txt")) {
        std::string bytes = readFileBytes(path);
        if (auto decoded = decodeUtf8Text(bytes, replaced))
            return withHeadings(joinTextLines(*decoded));
        // Most files already are what joining their lines gives: no copy of them is made.
        if (joinInPlace(bytes)) return withHeadings(std::move(bytes));
        return withHeadings(joinTextLines(bytes));
    }
    if (isDocumentExtension(ext))
        return withHeadings(joinTextLines(convertDocument(path, messages)));
    if (ext == QLatin1String(".fb2")) return readFb2File(path, replaced, book, notes);
    if (ext == QLatin1String(".fb2.zip")) return readZippedFb2File(path, replaced, book, notes);
    if (ext == QLatin1String(".epub")) return readEpubFile(path, replaced, book, notes);
    return {};
}

}  // namespace zv
