// FictionBook 2: an XML document whose first <body> is the book; further bodies hold
// notes and comments, <binary> holds pictures.
#include "BookFormats.h"

#include "BookText.h"
#include "Error.h"
#include "TextFile.h"
#include "ZipArchive.h"

#include <QXmlStreamReader>

namespace zv {
namespace {
// Elements that run inside a paragraph; every other element begins and ends one.
bool isInline(QStringView name) {
    static const QStringView kInline[] = {u"strong",        u"emphasis", u"style", u"a",
                                          u"strikethrough", u"sub",      u"sup",   u"code"};
    for (QStringView n : kInline)
        if (name == n) return true;
    return false;
}

bool isNotesBody(const QXmlStreamReader& r) {
    const QStringView name = r.attributes().value(QLatin1String("name"));
    return name == u"notes" || name == u"comments";
}

// A link to a note: the notes are not read, so neither is the mark that points there.
bool isNoteLink(const QXmlStreamReader& r) {
    return r.name() == u"a" && r.attributes().value(QLatin1String("type")) == u"note";
}

// The main body from its start tag to its end tag.
void readBody(QXmlStreamReader& r, ParagraphText& text) {
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (r.name() == u"binary" || r.name() == u"image" || isNoteLink(r)) {
                r.skipCurrentElement();
            } else if (r.name() == u"empty-line") {
                text.emptyLine();
                r.skipCurrentElement();
            } else {
                ++depth;
                if (!isInline(r.name())) text.endParagraph();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (!isInline(r.name())) text.endParagraph();
            break;
        case QXmlStreamReader::Characters: text.add(r.text()); break;
        default: break;
        }
    }
}
}  // namespace

std::string fb2Text(const QByteArray& document, const QString& name, qsizetype* replaced) {
    if (document.isEmpty()) throw Error(QStringLiteral("Файл «%1» пуст").arg(name));
    QXmlStreamReader r;
    HtmlEntities entities;
    r.setEntityResolver(&entities);
    startXml(r, document);
    ParagraphText text;
    bool rootSeen = false, bodySeen = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (!rootSeen) {
            if (r.name() != u"FictionBook")
                throw Error(QStringLiteral("Файл «%1» не является книгой FB2").arg(name));
            rootSeen = true;
        } else if (r.name() == u"body" && !bodySeen && !isNotesBody(r)) {
            bodySeen = true;
            readBody(r, text);
        } else {
            r.skipCurrentElement();  // description, notes, binaries: parsed, not read
        }
    }
    if (r.hasError())
        throw Error(QStringLiteral("Книга FB2 «%1» повреждена (%2)").arg(name, xmlErrorText(r)));
    if (!rootSeen) throw Error(QStringLiteral("Файл «%1» не является книгой FB2").arg(name));
    return text.toCp1251(replaced);
}

std::string readFb2File(const QString& path, qsizetype* replaced) {
    const std::string bytes = readFileBytes(path);
    return fb2Text(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                   path, replaced);
}

std::string readZippedFb2File(const QString& path, qsizetype* replaced) {
    ZipArchive zip(path);
    for (const QString& member : zip.names())
        if (member.endsWith(QLatin1String(".fb2"), Qt::CaseInsensitive))
            return fb2Text(zip.read(member), path, replaced);
    throw Error(QStringLiteral("В архиве «%1» нет книги FB2").arg(path));
}

}  // namespace zv
