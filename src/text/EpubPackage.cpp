// An EPUB's container and package document (see EpubPackage.h).
#include "EpubPackage.h"

#include "BookText.h"
#include "MessageTranslation.h"

#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>

namespace zv::epub {

namespace {

// To be called after a reading loop: atEnd() is also true once the reader has met an error, so the
// loop ends the same way for broken XML as for a complete document.
void throwIfBroken(const ZipArchive& zip, const QXmlStreamReader& r, const QString& member) {
    if (r.hasError())
        throw damaged(zip, Messages::tr("файл «%1» (%2)").arg(member, xmlErrorText(r)));
}

// Font obfuscation is the one use of encryption.xml that leaves the text readable.
bool isFontObfuscation(QStringView algorithm) {
    return algorithm == u"http://www.idpf.org/2008/embedding" ||
           algorithm == u"http://ns.adobe.com/pdf/enc#RC";
}

const QLatin1String kDcNamespace("http://purl.org/dc/elements/1.1/");

}  // namespace

// Only builds the error; the caller throws it.
Error damaged(const ZipArchive& zip, const QString& reason) {
    return Error(Messages::tr("Книга EPUB «%1» повреждена: %2").arg(zip.path(), reason));
}

// The role follows the file's name in the message, so it has to read as a continuation of it.
QByteArray readMember(ZipArchive& zip, const QString& name, const QString& role) {
    if (!zip.contains(name))
        throw damaged(zip, Messages::tr("в ней нет файла «%1», %2").arg(name, role));
    return zip.read(name);
}

bool isProtected(ZipArchive& zip) {
    for (const char* name : {"META-INF/rights.xml", "META-INF/license.lcpl", "META-INF/sinf.xml"})
        if (zip.contains(QLatin1String(name))) return true;
    const QString encryption = QStringLiteral("META-INF/encryption.xml");
    if (!zip.contains(encryption)) return false;
    QXmlStreamReader r(zip.read(encryption));
    bool encrypted = false;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"EncryptionMethod" &&
            !isFontObfuscation(r.attributes().value(QLatin1String("Algorithm"))))
            encrypted = true;
    throwIfBroken(zip, r, encryption);
    return encrypted;
}

// Without a container the file is reported as not being an EPUB at all, while a container that
// names no package means a damaged one. The first rootfile with a non-empty path wins and reading
// stops there, so XML errors after it go unnoticed.
QString packagePath(ZipArchive& zip) {
    const QString container = QStringLiteral("META-INF/container.xml");
    if (!zip.contains(container))
        throw Error(Messages::tr("Файл «%1» не является книгой EPUB: в нём нет «%2»")
                        .arg(zip.path(), container));
    QXmlStreamReader r(zip.read(container));
    QString path;
    while (!r.atEnd() && path.isEmpty())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"rootfile")
            path = r.attributes().value(QLatin1String("full-path")).toString();
    throwIfBroken(zip, r, container);
    if (path.isEmpty())
        throw damaged(zip, Messages::tr("«%1» не называет описание книги").arg(container));
    return path;
}

// With base "OEBPS/", the href "../Text/ch%201.xhtml#p2" becomes "Text/ch 1.xhtml". The fragment
// is cut before percent-decoding, so a "%23" in a file's name is kept as "#" and not taken for the
// start of a fragment.
QString memberOf(const QString& base, const QString& href) {
    return QDir::cleanPath(
        base + QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 0, 0).toUtf8()));
}

// "OEBPS/content.opf" gives "OEBPS/", and "content.opf" gives an empty string, so memberOf can
// simply join the result and an href.
QString folderOf(const QString& member) {
    return member.contains(QLatin1Char('/')) ? member.left(member.lastIndexOf(QLatin1Char('/')) + 1)
                                             : QString();
}

// Reads the XML in one pass, collecting the spine's ids, and turns them into member names only
// afterwards, when the whole manifest is known. Element names are compared without their prefix.
Package readPackage(ZipArchive& zip, const QString& opf) {
    const QByteArray bytes =
        readMember(zip, opf, Messages::tr("названного в «META-INF/container.xml»"));
    QXmlStreamReader r(bytes);
    Package pkg;
    QStringList spine;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"item") {
            pkg.manifest.insert(a.value(QLatin1String("id")).toString(),
                                {a.value(QLatin1String("href")).toString(),
                                 a.value(QLatin1String("media-type")).toString(),
                                 a.value(QLatin1String("properties")).toString()});
        } else if (r.name() == u"itemref" && a.value(QLatin1String("linear")) != u"no") {
            // An itemref without a linear attribute belongs to the reading order, since only "no"
            // excludes it.
            spine << a.value(QLatin1String("idref")).toString();
        } else if (r.name() == u"spine") {
            pkg.tocId = a.value(QLatin1String("toc")).toString();
        } else if (r.name() == u"meta" && a.value(QLatin1String("name")) == u"cover") {
            pkg.coverId = a.value(QLatin1String("content")).toString();
        } else if (r.namespaceUri() == kDcNamespace) {
            const QStringView name = r.name();
            if (name == u"title" || name == u"creator" || name == u"date") {
                // Decided before readElementText moves the reader on, because name is a view into
                // the reader's current element.
                const bool isTitle = name == u"title", isCreator = name == u"creator";
                const QString value = r.readElementText().simplified();
                // Every non-empty creator is kept, but only the first non-empty title and date. An
                // empty creator matches none of the branches and is dropped.
                if (isCreator && !value.isEmpty())
                    pkg.creators << value;
                else if (isTitle && pkg.title.isEmpty())
                    pkg.title = value;
                else if (!isTitle && !isCreator && pkg.date.isEmpty())
                    pkg.date = value;
            }
        }
    }
    // Comes before the spine is resolved, so broken XML is reported as such and not as an id
    // missing from a half-read manifest.
    throwIfBroken(zip, r, opf);
    pkg.base = folderOf(opf);
    for (const QString& id : spine) {
        const auto it = pkg.manifest.constFind(id);
        // An unknown id fails the whole book, since skipping it would lose part of the text
        // without a word.
        if (it == pkg.manifest.cend())
            throw damaged(
                zip, Messages::tr("порядок чтения называет «%1», которого нет в описании книги")
                         .arg(id));
        if (it->mediaType.startsWith(QLatin1String("image/"))) continue;
        pkg.documents << memberOf(pkg.base, it->href);
    }
    // Reached when the spine is empty, or holds nothing but pictures and items marked linear="no".
    if (pkg.documents.isEmpty())
        throw damaged(zip, Messages::tr("в порядке чтения нет ни одного документа"));
    return pkg;
}

}  // namespace zv::epub
