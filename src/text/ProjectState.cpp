/*
 * Stores a recording's state as one JSON object in a file next to the project and reads it back.
 * The writer lets a failure through as an error, while the reader turns a missing, unreadable or
 * malformed file into no state. Both functions spell out the same six keys, so a key has to be
 * changed on both sides together.
 */
#include "ProjectState.h"

#include "Error.h"
#include "FileIO.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace zv {
namespace {
// A state is a few hundred bytes; anything far larger is none of ours, and is not read.
constexpr qint64 kMostBytes = 64 * 1024;

// Letters pass in lower case only, and the length is not checked. Empty text needs its own test,
// since the loop would accept it.
bool isHexDigest(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

QString projectStatePathFor(const QString& projectPath) {
    return projectPath + QStringLiteral(".state");
}

void writeProjectState(const QString& projectPath, const ProjectState& state) {
    const QJsonObject o{{QStringLiteral("format"), state.format},
                        {QStringLiteral("folder"), state.folder},
                        {QStringLiteral("voice"), state.voice},
                        {QStringLiteral("position"), state.position},
                        {QStringLiteral("text"), QString::fromLatin1(state.textDigest)},
                        {QStringLiteral("plan"), QString::fromLatin1(state.planDigest)}};
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    // Beside the book's audio, in a folder others may write into: a link there is replaced.
    writeFileAtomically(projectStatePathFor(projectPath),
                        std::string_view(bytes.constData(), size_t(bytes.size())),
                        LinkAtName::Replace);
}

std::optional<ProjectState> readProjectState(const QString& projectPath) {
    const QFileInfo info(projectStatePathFor(projectPath));
    if (!info.isFile() || info.size() > kMostBytes) return std::nullopt;
    std::string bytes;
    try {
        bytes = readFileBytes(info.filePath());
    } catch (const Error&) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    // A key that is absent or not a string gives empty text, which the last test refuses for all
    // but the voice.
    const auto text = [&](const char* key) { return o.value(QLatin1String(key)).toString(); };
    const double position = o.value(QLatin1String("position")).toDouble(-1);
    // This must come before the cast below: converting a double beyond the int32 range is
    // undefined. An absent or non-numeric position arrives as -1 and stops here.
    if (!(position >= 0 && position <= std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    ProjectState s{text("format"),
                   text("folder"),
                   text("voice"),
                   std::int32_t(position),
                   text("text").toLatin1(),
                   text("plan").toLatin1()};
    // The cast drops a fraction, so 12.5 becomes 12, differs from the value read and is refused.
    if (position != double(s.position) || s.format.isEmpty() || s.folder.isEmpty() ||
        !isHexDigest(s.textDigest) || !isHexDigest(s.planDigest))
        return std::nullopt;
    return s;
}

}  // namespace zv
