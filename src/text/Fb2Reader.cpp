// FictionBook 2: an XML document whose first <body> is the book; further bodies hold
// notes and comments, <binary> holds pictures.
#include "BookFormats.h"
#include "MessageTranslation.h"

#include "BookStructure.h"
#include "BookText.h"
#include "Error.h"
#include "TextFile.h"
#include "ZipArchive.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>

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

// A body without a name gives an empty value and so counts as the main one. A notes body placed
// ahead of it is passed over, and fb2Text goes on looking.
bool isNotesBody(const QXmlStreamReader& r) {
    const QStringView name = r.attributes().value(QLatin1String("name"));
    return name == u"notes" || name == u"comments";
}

// A link to a note: the notes are not read, so neither is the mark that points there.
bool isNoteLink(const QXmlStreamReader& r) {
    return r.name() == u"a" && r.attributes().value(QLatin1String("type")) == u"note";
}

// The chapters the sections of the main body make: each titled section is one, at the
// start of its title, a level deeper than the titled section around it.
struct SectionTitles {
    std::vector<BookChapter>* chapters = nullptr;
    std::vector<bool> titled;  // for each open section: whether it has made a chapter
    int titledLevels = 0;      // how many of them have: kept, not counted, for deep books
    qsizetype titleStart = -1;  // where the title being read began
    int titleDepth = 0;         // the element depth of that title
};

// The main body from its start tag to its end tag.
void readBody(QXmlStreamReader& r, ParagraphText& text, SectionTitles& sections) {
    int depth = 1;
    QString parent = QStringLiteral("body");  // the element just begun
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
                if (r.name() == u"section") {
                    sections.titled.push_back(false);
                } else if (r.name() == u"title" && parent == u"section" &&
                           !sections.titled.empty() && !sections.titled.back() &&
                           sections.titleStart < 0) {
                    sections.titleStart = text.size();
                    sections.titleDepth = depth;
                }
                parent = r.name().toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (r.name() == u"title" && sections.titleStart >= 0 && depth == sections.titleDepth) {
                text.endParagraph();
                const QString title = text.textSince(sections.titleStart);
                if (!title.isEmpty() && sections.chapters) {
                    sections.chapters->push_back(
                        {title, sections.titleStart, sections.titledLevels});
                    sections.titled.back() = true;
                    ++sections.titledLevels;
                }
                sections.titleStart = -1;
            } else if (r.name() == u"section" && !sections.titled.empty()) {
                if (sections.titled.back()) --sections.titledLevels;
                sections.titled.pop_back();
            }
            --depth;
            parent.clear();
            if (!isInline(r.name())) text.endParagraph();
            break;
        case QXmlStreamReader::Characters: text.add(r.text()); break;
        default: break;
        }
    }
}

// The text of the current element and all inside it, its paragraphs on lines of their own.
QString elementText(QXmlStreamReader& r) {
    QStringList lines;
    QString line;
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // Only the start of a block closes a line, and the last line is closed after the loop:
            // of two p elements holding One and Two, "One" is stored when the second begins and
            // "Two" at the end. Blank text between tags makes no line.
            if (!isInline(r.name()) && !line.trimmed().isEmpty()) {
                lines << line.simplified();
                line.clear();
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters: line += r.text(); break;
        default: break;
        }
    }
    if (!line.trimmed().isEmpty()) lines << line.simplified();
    return lines.join(QLatin1Char('\n'));
}

QString hrefOf(const QXmlStreamReader& r) {
    // name() leaves out the namespace prefix, which each document chooses for itself, so l:href
    // and xlink:href both match.
    for (const QXmlStreamAttribute& a : r.attributes())
        if (a.name() == u"href") return a.value().toString();
    return {};
}

// "First Middle Last" of an <author>, or its nickname when it has no names.
QString authorName(QXmlStreamReader& r) {
    QString first, middle, last, nickname;
    while (r.readNextStartElement()) {
        // Copied, not viewed: readElementText moves the reader on, and the view that name() gives
        // does not outlive that.
        const QString name = r.name().toString();
        const QString value = r.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        if (name == u"first-name") first = value;
        else if (name == u"middle-name") middle = value;
        else if (name == u"last-name") last = value;
        else if (name == u"nickname") nickname = value;
    }
    QStringList parts;
    for (const QString& p : {first, middle, last})
        if (!p.isEmpty()) parts << p;
    return parts.isEmpty() ? nickname : parts.join(QLatin1Char(' '));
}

// The <title-info> of the description: what the book says of itself, and the id of the
// binary that holds its cover.
void readTitleInfo(QXmlStreamReader& r, BookInfo& info, QString& coverId) {
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        if (name == u"book-title") {
            info.title = r.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        } else if (name == u"author") {
            const QString author = authorName(r);
            if (!author.isEmpty()) info.authors << author;
        } else if (name == u"genre") {
            const QString genre = r.readElementText().simplified();
            if (info.genre.isEmpty()) info.genre = genre;
        } else if (name == u"date") {
            // Taken before readElementText, which leaves the start tag and its attributes behind.
            // This value is preferred; the shown text is tried when it is missing or gives 0 for
            // the year.
            const QString value = r.attributes().value(QLatin1String("value")).toString();
            const QString shown = r.readElementText().simplified();
            info.year = yearOf(value.isEmpty() ? shown : value);
            if (info.year == 0) info.year = yearOf(shown);
        } else if (name == u"annotation") {
            info.annotation = elementText(r);
        } else if (name == u"coverpage") {
            while (r.readNextStartElement()) {
                if (r.name() == u"image" && coverId.isEmpty()) {
                    const QString href = hrefOf(r);
                    // Only a reference into this document names a binary: "#cover.jpg" gives the
                    // id "cover.jpg". Any other href leaves coverId empty, so the next image gets
                    // its turn.
                    if (href.startsWith(QLatin1Char('#'))) coverId = href.mid(1);
                }
                r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
}

// The document without the text of the binaries too large for a cover (base64 of more than
// kMaxCoverBytes), and the ids of those cut. The parser would hold such a text several
// times over (as UTF-16, as the element's text, decoded) only for it to be dropped: cut
// from the bytes, it is never decoded. Returns `document` itself when nothing is cut.
QByteArray withoutLargeBinaries(const QByteArray& document, QStringList& cut) {
    const auto isNameEnd = [](char c) {
        return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    QByteArray kept;
    qsizetype copied = 0;  // document[0, copied) is in kept
    qsizetype at = 0;
    while ((at = document.indexOf('<', at)) >= 0) {
        qsizetype nameEnd = at + 1;
        while (nameEnd < document.size() && !isNameEnd(document[nameEnd])) ++nameEnd;
        const QByteArrayView name(document.constData() + at + 1, nameEnd - at - 1);
        const qsizetype colon = name.lastIndexOf(':');  // a namespace prefix
        const qsizetype tagEnd = document.indexOf('>', nameEnd);
        if (name.sliced(colon + 1) != "binary" || tagEnd < 0 || document[tagEnd - 1] == '/') {
            ++at;
            continue;
        }
        const qsizetype textEnd = document.indexOf('<', tagEnd);
        if (textEnd < 0) break;
        qsizetype letters = 0;  // base64 holds 3 bytes in 4 letters; line ends do not count
        for (qsizetype i = tagEnd + 1; i < textEnd; ++i)
            letters += static_cast<unsigned char>(document[i]) > ' ';
        if (letters / 4 * 3 > kMaxCoverBytes + 3) {
            static const QRegularExpression id(QStringLiteral("\\bid\\s*=\\s*[\"']([^\"']*)"));
            cut << id.match(QString::fromUtf8(document.mid(at, tagEnd - at))).captured(1);
            kept += QByteArrayView(document.constData() + copied, tagEnd + 1 - copied);
            copied = textEnd;
        }
        at = textEnd;
    }
    if (copied == 0) return document;
    kept += QByteArrayView(document.constData() + copied, document.size() - copied);
    return kept;
}

void readDescription(QXmlStreamReader& r, BookInfo& info, QString& coverId) {
    while (r.readNextStartElement()) {
        // Other parts of the description can name people too, such as the author of the file in
        // document-info; skipping them keeps those out of the book's authors.
        if (r.name() == u"title-info")
            readTitleInfo(r, info, coverId);
        else
            r.skipCurrentElement();
    }
}
}  // namespace

std::string fb2Text(const QByteArray& document, const QString& name, qsizetype* replaced,
                    BookInfo* info, QStringList* notes) {
    if (document.isEmpty()) throw Error(Messages::tr("Файл «%1» пуст").arg(name));
    QXmlStreamReader r;
    HtmlEntities entities;
    r.setEntityResolver(&entities);
    QStringList tooLarge;  // the ids of binaries cut unread
    startXml(r, withoutLargeBinaries(document, tooLarge));
    ParagraphText text;
    BookInfo book;
    QString coverId;
    QByteArray cover;
    SectionTitles sections;
    sections.chapters = &book.chapters;
    bool rootSeen = false, bodySeen = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (!rootSeen) {
            if (r.name() != u"FictionBook")
                throw Error(Messages::tr("Файл «%1» не является книгой FB2").arg(name));
            rootSeen = true;
        } else if (r.name() == u"body" && !bodySeen && !isNotesBody(r)) {
            bodySeen = true;
            readBody(r, text, sections);
        } else if (info && r.name() == u"description") {
            readDescription(r, book, coverId);
        } else if (info && r.name() == u"binary" && !coverId.isEmpty() && cover.isEmpty() &&
                   r.attributes().value(QLatin1String("id")) == coverId) {
            if (tooLarge.contains(coverId)) {
                r.skipCurrentElement();
                if (notes) notes->append(coverTooLarge());
                continue;
            }
            cover = QByteArray::fromBase64(r.readElementText().toLatin1());
            if (cover.isEmpty() && notes)
                notes->append(Messages::tr("Обложка пропущена: она пуста"));
        } else {
            r.skipCurrentElement();  // notes, other binaries: parsed, not read
        }
    }
    if (r.hasError())
        throw Error(Messages::tr("Книга FB2 «%1» повреждена (%2)").arg(name, xmlErrorText(r)));
    if (!rootSeen) throw Error(Messages::tr("Файл «%1» не является книгой FB2").arg(name));
    if (info) {
        takeCover(book, std::move(cover), notes);
        *info = std::move(book);
    }
    return text.toCp1251(replaced);
}

std::string readFb2File(const QString& path, qsizetype* replaced, BookInfo* info,
                        QStringList* notes) {
    // fromRawData copies nothing: bytes owns the data and has to stay alive until fb2Text returns.
    const std::string bytes = readFileBytes(path);
    return fb2Text(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                   path, replaced, info, notes);
}

std::string readZippedFb2File(const QString& path, qsizetype* replaced, BookInfo* info,
                              QStringList* notes) {
    ZipArchive zip(path);
    for (const QString& member : zip.names())
        if (member.endsWith(QLatin1String(".fb2"), Qt::CaseInsensitive))
            return fb2Text(zip.read(member), path, replaced, info, notes);
    throw Error(Messages::tr("В архиве «%1» нет книги FB2").arg(path));
}

}  // namespace zv
