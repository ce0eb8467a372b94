/*
 * Turns a recording's source path, next position and book name into a three-line file and back.
 * Both ways of reading go through readProjectFile, which splits the bytes but leaves the position
 * as plain text; projectStart and projectBookName interpret the lines later, when a caller asks.
 * encodeProjectPath and decodeProjectPath are two halves of one rule and must change together, or
 * stored paths stop reading back.
 */
#include "ProjectFile.h"

#include "Convert.h"
#include "Cp1251.h"
#include "Error.h"
#include "FileNames.h"
#include "MessageTranslation.h"

#include <QUrl>

namespace zv {
namespace {
constexpr std::string_view kUrlPrefix = "file:///";

bool cp1251CanHoldAll(const QString& text) {
    for (QChar ch : text)
        if (!cp1251CanHold(ch.unicode())) return false;
    return true;
}
}  // namespace

QString projectPathFor(const QString& sourcePath) {
    return changeFileExtension(sourcePath, QStringLiteral(".zvc"));
}

QString missingProjectMessage(const QString& projectPath) {
    return Messages::tr("Отсутствует файл проекта:\r\r%1\r\rЗагрузка файла проекта отменена")
        .arg(projectPath);
}

std::string encodeProjectPath(const QString& path) {
    // A path the code page holds is stored as it stands, even one that begins like a
    // URL: it is relative then, and a relative "file:" folder is not worth a special case.
    if (cp1251CanHoldAll(path)) return toCp1251(path);
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    return std::string(url.constData(), static_cast<size_t>(url.size()));
}

QString decodeProjectPath(std::string_view line) {
    if (line.substr(0, kUrlPrefix.size()) == kUrlPrefix) {
        const QUrl url =
            QUrl::fromEncoded(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
        // Only a URL the writer could have made is decoded; anything else is a path.
        if (url.isLocalFile() && !cp1251CanHoldAll(url.toLocalFile())) return url.toLocalFile();
    }
    return fromCp1251(line);
}

void WriteProjectFile(QString& projectFileName, const QString& sourcePath, int nextStart,
                      const QString& bookName) {
    projectFileName = projectPathFor(sourcePath);
    std::string bytes = encodeProjectPath(sourcePath);
    bytes += "\r\n";
    bytes += std::to_string(nextStart);
    bytes += "\r\n";
    bytes += toCp1251(bookName);
    bytes += "\r\n";
    writeFileAtomically(projectFileName, bytes, LinkAtName::Replace);
}

std::optional<ProjectLines> readProjectFile(const QString& projectPath,
                                            const UserMessages& messages) {
    if (!fileExists(projectPath)) {
        if (messages.errorBox) messages.errorBox(missingProjectMessage(projectPath));
        return std::nullopt;
    }
    const std::string bytes = readFileBytes(projectPath);
    // Lines end at LF; a CR just before it belongs to the line end.
    std::string_view rest(bytes);
    // The views point into bytes, which must live until the return converts them. Once the text
    // runs out, rest is empty and so are the remaining lines: "a\r\n5" gives "a", "5" and "".
    // Anything after the third line is ignored.
    std::string_view lines[3];
    for (std::string_view& value : lines) {
        const auto lf = rest.find('\n');
        value = rest.substr(0, lf);
        // Without an LF after it, a final CR stays in the value.
        if (lf != std::string_view::npos && !value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    }
    return ProjectLines{decodeProjectPath(lines[0]), fromCp1251(lines[1]), fromCp1251(lines[2])};
}

int projectStart(const ProjectLines& lines) {
    const int start = strToInt(lines.nextStart);
    if (start < 0)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(lines.nextStart));
    return start;
}

QString projectBookName(const ProjectLines& lines) {
    return lines.bookName.isEmpty() ? bookNameOf(lines.sourcePath) : lines.bookName;
}

QString ReadProjectLine(const QString& projectPath, int index, const UserMessages& messages) {
    const std::optional<ProjectLines> lines = readProjectFile(projectPath, messages);
    if (!lines) return {};
    // The file is read before the index is looked at, so an index out of range still shows the
    // message when the project is missing.
    switch (index) {
    case 1: return lines->sourcePath;
    case 2: return lines->nextStart;
    case 3: return lines->bookName;
    default: return {};
    }
}

std::optional<OpenedProject> openProjectFile(const QString& projectPath,
                                             const UserMessages& messages) {
    std::optional<ProjectLines> lines = readProjectFile(projectPath, messages);
    if (!lines) return std::nullopt;
    OpenedProject project{std::move(*lines), {}, {}};
    project.text = LoadTextFile(project.lines.sourcePath, messages, &project.report);
    // The flag decides, not empty text: a source that exists but is empty, or has an extension the
    // loader does not read, still opens.
    if (project.report.fileMissing) return std::nullopt;
    return project;
}

}  // namespace zv
