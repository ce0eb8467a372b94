/*
 * Keeps the list of recently opened files in two places. The settings side is a chain:
 * recentFilesAfterOpening makes the new list in memory, and saveRecentFiles reads the settings
 * file afresh, has writeRecentFiles put the list in and saves it. The desktop side is
 * addToRecentlyUsed, which streams the XBEL file through mergedList token by token, changing or
 * adding one entry on the way, and writes the result back. An empty result from mergedList means
 * that the list was refused, and then nothing is written.
 */
#include "RecentFiles.h"

#include "Error.h"
#include "FileIO.h"
#include "ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zv {

namespace {

constexpr const char* kSection = "Recent";

// Indexes are 0-based in the code and 1-based in the file: index 0 gives "File1", index 9
// "File10".
std::string keyName(int index) { return "File" + std::to_string(index + 1); }

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");
const QString kAppName = QStringLiteral("zvuchar");
const QString kAppExec = QStringLiteral("'zvuchar %u'");

// The desktop's own time stamps: UTC, with microseconds.
QString stamp(const QDateTime& when) {
    // Qt gives three digits of a second's fraction here, so "000" fills them up to microseconds:
    // 12:30:05.123 ends as "12:30:05.123000Z".
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("000Z");
}

// What a new list starts from.
const char kEmptyList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n</xbel>\n";

// Compares the namespace itself and not the prefix, so a list that binds another prefix to it
// still matches.
bool named(const QXmlStreamReader& xml, const QString& ns, const char* local) {
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(local);
}

// The element the reader is on, its attributes changed as `change` says.
void copyStart(QXmlStreamWriter& out, const QXmlStreamReader& xml,
               const std::function<void(QXmlStreamAttributes&)>& change) {
    out.writeStartElement(xml.namespaceUri().toString(), xml.name().toString());
    // The element's own namespace declarations are no part of its attributes, so they are copied
    // separately.
    for (const QXmlStreamNamespaceDeclaration& d : xml.namespaceDeclarations())
        out.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
    QXmlStreamAttributes attributes = xml.attributes();
    change(attributes);
    out.writeAttributes(attributes);
}

// Replaces the attribute in its place, so that the others keep their order, or appends it when it
// is missing. Only an attribute without a namespace matches.
void set(QXmlStreamAttributes& attributes, const QString& name, const QString& value) {
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributes[i].namespaceUri().isEmpty() && attributes[i].name() == name) {
            attributes.replace(i, QXmlStreamAttribute(name, value));
            return;
        }
    attributes.append(name, value);
}

void writeApplication(QXmlStreamWriter& out, const QString& time, int count) {
    out.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
    out.writeAttribute(QStringLiteral("name"), kAppName);
    out.writeAttribute(QStringLiteral("exec"), kAppExec);
    out.writeAttribute(QStringLiteral("modified"), time);
    out.writeAttribute(QStringLiteral("count"), QString::number(count));
}

// Builds info > metadata, holding the MIME type and an applications element with this program's
// first use. The three closing calls end applications, metadata and info; the empty elements need
// none.
void writeInfo(QXmlStreamWriter& out, const QString& mimeType, const QString& time) {
    out.writeStartElement(QStringLiteral("info"));
    out.writeStartElement(QStringLiteral("metadata"));
    out.writeAttribute(QStringLiteral("owner"), kMetadataOwner);
    out.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
    out.writeAttribute(QStringLiteral("type"), mimeType);
    out.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
    writeApplication(out, time, 1);
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndElement();
}

// The list with the file's entry added or brought up to date; empty when the list is no
// XBEL document. Every other token is copied as it stands.
QByteArray mergedList(const QByteArray& list, const QString& href, const QString& mimeType,
                      const QString& time) {
    QXmlStreamReader xml(list);
    QByteArray merged;
    QXmlStreamWriter out(&merged);
    // Counts the open elements: the root is at depth 1 and its bookmarks at depth 2. A bookmark
    // inside a folder lies deeper and is copied without being compared.
    int depth = 0;
    bool inOurs = false, inOurApplications = false, oursFound = false, applicationNoted = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
            out.writeStartDocument(QStringLiteral("1.0"));
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 && xml.name() != QLatin1String("xbel")) return {};
            if (depth == 2 && xml.name() == QLatin1String("bookmark") &&
                xml.attributes().value(QLatin1String("href")) == href) {
                // Stays set until this bookmark's end tag, so the applications of other bookmarks
                // are copied unchanged.
                inOurs = oursFound = true;
                copyStart(out, xml, [&](QXmlStreamAttributes& a) {
                    set(a, QStringLiteral("modified"), time);
                    set(a, QStringLiteral("visited"), time);
                });
            } else if (inOurs && named(xml, kBookmarkNs, "applications")) {
                inOurApplications = true;
                out.writeCurrentToken(xml);
            } else if (inOurApplications && named(xml, kBookmarkNs, "application") &&
                       xml.attributes().value(QLatin1String("name")) == kAppName) {
                applicationNoted = true;
                // A missing or unreadable count reads as 0, so it is written as 1; a count of 4
                // becomes 5.
                const int count = xml.attributes().value(QLatin1String("count")).toInt();
                copyStart(out, xml, [&](QXmlStreamAttributes& a) {
                    set(a, QStringLiteral("modified"), time);
                    set(a, QStringLiteral("count"), QString::number(count + 1));
                });
            } else {
                out.writeCurrentToken(xml);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (inOurApplications && named(xml, kBookmarkNs, "applications")) {
                // The entry is known by other programs only: this one is added just before the
                // closing tag, after theirs.
                if (!applicationNoted) writeApplication(out, time, 1);
                applicationNoted = true;
                inOurApplications = false;
            }
            if (depth == 2 && inOurs) {
                // Still false here only if the entry had no applications element, because the end
                // of that element sets the flag.
                if (!applicationNoted) writeInfo(out, mimeType, time);
                inOurs = false;
            }
            // The root is closing and no entry matched, so a new one is written as its last child.
            // A list started from kEmptyList takes this path.
            if (depth == 1 && !oursFound) {
                out.writeCharacters(QStringLiteral("  "));
                out.writeStartElement(QStringLiteral("bookmark"));
                out.writeAttribute(QStringLiteral("href"), href);
                out.writeAttribute(QStringLiteral("added"), time);
                out.writeAttribute(QStringLiteral("modified"), time);
                out.writeAttribute(QStringLiteral("visited"), time);
                writeInfo(out, mimeType, time);
                out.writeEndElement();
                out.writeCharacters(QStringLiteral("\n"));
            }
            // Lowered only after the tests above, which need the depth of the element being
            // closed.
            --depth;
            out.writeCurrentToken(xml);
            break;
        case QXmlStreamReader::Invalid:
            return {};
        default:
            out.writeCurrentToken(xml);
            break;
        }
    }
    // Output made before an error is dropped, so a list cut off in the middle never replaces the
    // whole one.
    if (xml.hasError() || depth != 0) return {};
    return merged;
}

}  // namespace

QStringList readRecentFiles(const IniFile& ini) {
    QStringList files;
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::optional<std::string> value = ini.readString(kSection, keyName(i));
        // An emptied key is skipped and does not end the list: File3 is still read when File2 is
        // empty.
        if (!value || value->empty()) continue;
        const QString path = decodeProjectPath(*value);
        // Paths are compared after decoding, so two keys that decode to the same path give one
        // entry, at the earlier place.
        if (!files.contains(path)) files << path;
    }
    return files;
}

void writeRecentFiles(IniFile& ini, const QStringList& files) {
    for (int i = 0; i < kRecentFileCount; ++i) {
        if (i < files.size())
            ini.writeString(kSection, keyName(i), encodeProjectPath(files[i]));
        else if (ini.readString(kSection, keyName(i)))
            ini.writeString(kSection, keyName(i), {});
    }
}

void saveRecentFiles(const QString& settingsPath, const QStringList& files) {
    const QFileInfo existing(settingsPath);
    // IniFile::read gives an empty file for an unreadable one, and saving that would replace all
    // the user's settings with this list alone.
    if (existing.exists() && !existing.isReadable())
        throw Error(QStringLiteral("Unable to write to %1").arg(settingsPath));
    IniFile ini = IniFile::read(settingsPath);
    writeRecentFiles(ini, files);
    ini.save(settingsPath);
}

// With A, B, C in the list, opening B gives B, A, C. The opened file itself is not checked with
// `exists`, and the check is not made for entries past the tenth.
QStringList recentFilesAfterOpening(const QStringList& files, const QString& opened,
                                    const std::function<bool(const QString&)>& exists) {
    QStringList out{opened};
    for (const QString& f : files) {
        if (out.size() == kRecentFileCount) break;
        if (f != opened && exists(f)) out << f;
    }
    return out;
}

QString recentFileCaption(int index, const QString& path) {
    // Index 9 gives the mnemonic "&0". The path goes in last, so a "%1" within it is not taken for
    // a place marker.
    return QStringLiteral("&%1 %2").arg((index + 1) % 10).arg(QString(path).replace(u'&', QLatin1String("&&")));
}

QString recentlyUsedLocation() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an empty one, as the XDG base directory rules ask.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/recently-used.xbel");
}

bool addToRecentlyUsed(const QString& xbelPath, const QString& file, const QDateTime& when) {
    QByteArray list(kEmptyList);
    QFile existing(xbelPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) return false;
        list = existing.readAll();
        // A read that fails halfway must not pass for a short list, so the error is checked after
        // reading too.
        if (existing.error() != QFileDevice::NoError) return false;
    }
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Entries are found by comparing this text exactly, so the path is made absolute and
    // percent-encoded first: a space becomes "%20".
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded());
    const QByteArray merged =
        mergedList(list, href, QMimeDatabase().mimeTypeForFile(absolute).name(), stamp(when));
    if (merged.isEmpty()) return false;
    try {
        QDir().mkpath(QFileInfo(xbelPath).absolutePath());
        writeFileAtomically(xbelPath, std::string_view(merged.constData(), std::size_t(merged.size())));
    } catch (const Error&) {
        // A failed write is reported by the return value alone, like the refusals above.
        return false;
    }
    return true;
}

}  // namespace zv
