#include "TextFile.h"

#include "BookFormats.h"
#include "BookStructure.h"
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
    BookInfo* book = &report->book;
    QStringList* notes = &report->notes;
    const QString ext = textFileExtension(path);
    // A plain text says nothing of itself; its chapters are found by their heading lines.
    const auto withHeadings = [book](std::string text) {
        book->chapters = headingChapters(text);
        return text;
    };
    if (ext == QLatin1String(".txt")) {
        const std::string bytes = readFileBytes(path);
        if (auto decoded = decodeUtf8Text(bytes, replaced))
            return withHeadings(joinTextLines(*decoded));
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
