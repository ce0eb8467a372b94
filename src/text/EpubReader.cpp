// EPUB: a zip container whose META-INF/container.xml names the package document (OPF);
// the package's spine lists the content documents (XHTML) in reading order.
#include "BookFormats.h"

#include "BookText.h"
#include "Error.h"
#include "ZipArchive.h"

#include <QDir>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace zv {
namespace {
const QLatin1String kOpsNamespace("http://www.idpf.org/2007/ops");

Error damaged(const ZipArchive& zip, const QString& reason) {
    return Error(QStringLiteral("Книга EPUB «%1» повреждена: %2").arg(zip.path(), reason));
}

QByteArray readMember(ZipArchive& zip, const QString& name, const QString& role) {
    if (!zip.contains(name))
        throw damaged(zip, QStringLiteral("в ней нет файла «%1», %2").arg(name, role));
    return zip.read(name);
}

void throwIfBroken(const ZipArchive& zip, const QXmlStreamReader& r, const QString& member) {
    if (r.hasError())
        throw damaged(zip, QStringLiteral("файл «%1» (%2)").arg(member, xmlErrorText(r)));
}

// Font obfuscation is the one use of encryption.xml that leaves the text readable.
bool isFontObfuscation(QStringView algorithm) {
    return algorithm == u"http://www.idpf.org/2008/embedding" ||
           algorithm == u"http://ns.adobe.com/pdf/enc#RC";
}

// Adobe's rights.xml, Readium LCP's licence, Apple's sinf.xml, or content encrypted
// with anything but font obfuscation.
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

QString packagePath(ZipArchive& zip) {
    const QString container = QStringLiteral("META-INF/container.xml");
    if (!zip.contains(container))
        throw Error(QStringLiteral("Файл «%1» не является книгой EPUB: в нём нет «%2»")
                        .arg(zip.path(), container));
    QXmlStreamReader r(zip.read(container));
    QString path;
    while (!r.atEnd() && path.isEmpty())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"rootfile")
            path = r.attributes().value(QLatin1String("full-path")).toString();
    throwIfBroken(zip, r, container);
    if (path.isEmpty())
        throw damaged(zip, QStringLiteral("«%1» не называет описание книги").arg(container));
    return path;
}

// The content documents of the spine in reading order, as member names. Items marked
// linear="no" (notes, pop-ups) lie outside the reading order and are left out, as are
// spine items that are pictures rather than text.
QStringList spineDocuments(ZipArchive& zip, const QString& opf) {
    const QByteArray bytes =
        readMember(zip, opf, QStringLiteral("названного в «META-INF/container.xml»"));
    QXmlStreamReader r(bytes);
    struct Item {
        QString href, mediaType;
    };
    QHash<QString, Item> manifest;
    QStringList spine;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"item")
            manifest.insert(a.value(QLatin1String("id")).toString(),
                            {a.value(QLatin1String("href")).toString(),
                             a.value(QLatin1String("media-type")).toString()});
        else if (r.name() == u"itemref" && a.value(QLatin1String("linear")) != u"no")
            spine << a.value(QLatin1String("idref")).toString();
    }
    throwIfBroken(zip, r, opf);
    const QString base = opf.contains(QLatin1Char('/'))
                             ? opf.left(opf.lastIndexOf(QLatin1Char('/')) + 1)
                             : QString();
    QStringList documents;
    for (const QString& id : spine) {
        const auto it = manifest.constFind(id);
        if (it == manifest.cend())
            throw damaged(
                zip, QStringLiteral("порядок чтения называет «%1», которого нет в описании книги")
                         .arg(id));
        if (it->mediaType.startsWith(QLatin1String("image/"))) continue;
        QString href = it->href.section(QLatin1Char('#'), 0, 0);
        documents << QDir::cleanPath(base + QUrl::fromPercentEncoding(href.toUtf8()));
    }
    if (documents.isEmpty())
        throw damaged(zip, QStringLiteral("в порядке чтения нет ни одного документа"));
    return documents;
}

// Elements that run inside a paragraph; every other element begins and ends one.
bool isInline(QStringView name) {
    static const QStringView kInline[] = {
        u"a",    u"abbr", u"acronym", u"b",    u"bdi",  u"bdo",   u"big",  u"cite",   u"code",
        u"del",  u"dfn",  u"em",      u"font", u"i",    u"ins",   u"kbd",  u"label",  u"mark",
        u"nobr", u"q",    u"ruby",    u"s",    u"samp", u"small", u"span", u"strike", u"strong",
        u"sub",  u"sup",  u"time",    u"tt",   u"u",    u"var",   u"wbr",
    };
    for (QStringView n : kInline)
        if (name == n) return true;
    return false;
}

// Not text of the book: the document's head, scripts, styles, pictures and formulas, and
// the notes with the marks that point to them.
bool isSkipped(const QXmlStreamReader& r) {
    static const QStringView kSkipped[] = {u"head", u"script", u"style", u"svg",
                                           u"math", u"img",    u"rt",    u"rp"};
    for (QStringView n : kSkipped)
        if (r.name() == n) return true;
    const QStringView type = r.attributes().value(kOpsNamespace, QLatin1String("type"));
    for (QStringView t : {u"noteref", u"footnote", u"endnote", u"rearnote"})
        if (type.split(u' ').contains(t)) return true;
    return false;
}

// A content document's paragraphs; `error` is set instead when it is not well-formed.
struct DocumentText {
    QString member;
    QByteArray bytes;
    std::string text;
    qsizetype replaced = 0;
    QString error;
};

void readDocument(DocumentText& doc) {
    ParagraphText text;
    QXmlStreamReader r;
    HtmlEntities entities;
    r.setEntityResolver(&entities);
    startXml(r, doc.bytes);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (isSkipped(r))
                r.skipCurrentElement();
            else if (!isInline(r.name()))
                text.endParagraph();
            break;
        case QXmlStreamReader::EndElement:
            if (!isInline(r.name())) text.endParagraph();
            break;
        case QXmlStreamReader::Characters: text.add(r.text()); break;
        default: break;
        }
    }
    if (r.hasError())
        doc.error = QStringLiteral("файл «%1» (%2)").arg(doc.member, xmlErrorText(r));
    else
        doc.text = text.toCp1251(&doc.replaced);
    doc.bytes.clear();
}

// The documents are inflated one after another (an archive is read by one thread at a
// time) and then parsed side by side, a share of them on each processor.
void readDocuments(std::vector<DocumentText>& docs) {
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    const size_t share = (docs.size() + threads - 1) / threads;
    std::vector<std::future<void>> work;
    for (size_t from = 0; from < docs.size(); from += share)
        work.push_back(std::async(std::launch::async, [&docs, from, share] {
            for (size_t i = from; i < std::min(docs.size(), from + share); ++i)
                readDocument(docs[i]);
        }));
    for (auto& w : work) w.get();
}
}  // namespace

std::string readEpubFile(const QString& path, qsizetype* replaced) {
    ZipArchive zip(path);
    if (isProtected(zip))
        throw Error(QStringLiteral(
                        "Книга EPUB «%1» защищена от копирования (DRM) и не может быть прочитана")
                        .arg(path));
    std::vector<DocumentText> docs;
    for (const QString& member : spineDocuments(zip, packagePath(zip))) {
        DocumentText& doc = docs.emplace_back();
        doc.member = member;
        doc.bytes = readMember(zip, member, QStringLiteral("указанного в порядке чтения"));
    }
    readDocuments(docs);
    std::string text;
    for (const DocumentText& doc : docs) {
        if (!doc.error.isEmpty()) throw damaged(zip, doc.error);
        text += doc.text;
        if (replaced) *replaced += doc.replaced;
    }
    return text;
}

}  // namespace zv
