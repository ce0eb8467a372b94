// EPUB: the text of the content documents (XHTML) in the package's reading order (the
// package itself is read in EpubPackage.cpp), with the book's table of contents, cover
// and what it says of itself.
#include "BookFormats.h"
#include "MessageTranslation.h"

#include "BookStructure.h"
#include "BookText.h"
#include "EpubPackage.h"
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

using epub::damaged;
using epub::folderOf;
using epub::memberOf;
using epub::Package;
using epub::readMember;

namespace {
const QLatin1String kOpsNamespace("http://www.idpf.org/2007/ops");

// Elements that run inside a paragraph; every other element begins and ends one.
bool isInline(QStringView name) {
    // `br` is not listed, so a line break inside a paragraph splits it in two.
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
    // The attribute is found by its namespace, whatever prefix the document gives it. Its value is
    // a list parted by spaces, so whole words are compared: "chapter footnote" is skipped,
    // "footnotes" is not.
    const QStringView type = r.attributes().value(kOpsNamespace, QLatin1String("type"));
    for (QStringView t : {u"noteref", u"footnote", u"endnote", u"rearnote"})
        if (type.split(u' ').contains(t)) return true;
    return false;
}

// A content document's paragraphs; `error` is set instead when it is not well-formed.
struct DocumentText {
    // placeEntries finds a document by comparing this with the member of a contents entry, so both
    // must be spelled alike.
    QString member;
    QByteArray bytes;
    std::string text;
    qsizetype replaced = 0;
    QString error;
    // These positions are counted in ParagraphText but added to byte offsets of the joined CP1251
    // text, so the conversion has to keep one byte for each position.
    QHash<QString, qsizetype> anchors;      // element ids and where in `text` they stand
    // A position of -1 means that no heading with text has been found.
    BookChapter heading{QString(), -1, 0};  // the first heading with text
};

// Takes h1 to h6 alone: `hr` has two letters as well, but its 'r' lies above '6'.
bool isHeadingElement(QStringView name) {
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// Runs on a worker thread and touches nothing but its own `doc`, so no lock is needed. A parse
// error is stored rather than thrown, which lets readEpubFile report errors in reading order.
void readDocument(DocumentText& doc) {
    ParagraphText text;
    QXmlStreamReader r;
    HtmlEntities entities;
    r.setEntityResolver(&entities);
    startXml(r, doc.bytes);
    qsizetype headingStart = -1;
    // `depth` counts the open elements that were not skipped; `headingDepth` is its value at the
    // heading being read.
    int depth = 0, headingDepth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (isSkipped(r)) {
                // This also consumes the end tag, so the element must not have been counted in
                // `depth` before.
                r.skipCurrentElement();
                break;
            }
            ++depth;
            // The previous paragraph is closed before the position is taken below, so the id of a
            // block element points to the start of its own text.
            if (!isInline(r.name())) text.endParagraph();
            if (const QStringView id = r.attributes().value(QLatin1String("id")); !id.isEmpty())
                doc.anchors.insert(id.toString(), text.size());
            // A heading without text, such as one holding just a picture, leaves the position at
            // -1, and the next heading gets its turn.
            if (doc.heading.position < 0 && headingStart < 0 && isHeadingElement(r.name())) {
                headingStart = text.size();
                headingDepth = depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!isInline(r.name())) text.endParagraph();
            // Compared before `depth` is lowered. With html at 1, body at 2 and h1 at 3, a span in
            // the heading ends at 4 and is passed over; the end of h1 matches at 3.
            if (headingStart >= 0 && depth == headingDepth) {
                const QString title = text.textSince(headingStart);
                if (!title.isEmpty()) doc.heading = {title, headingStart, 0};
                headingStart = -1;
            }
            --depth;
            break;
        case QXmlStreamReader::Characters: text.add(r.text()); break;
        default: break;
        }
    }
    if (r.hasError())
        doc.error = Messages::tr("файл «%1» (%2)").arg(doc.member, xmlErrorText(r));
    else
        doc.text = text.toCp1251(&doc.replaced);
    // The source is of no use once parsed, so it is given up here while other documents may still
    // be in work.
    doc.bytes.clear();
}

// The documents are inflated one after another (an archive is read by one thread at a
// time) and then parsed side by side, a share of them on each processor.
void readDocuments(std::vector<DocumentText>& docs) {
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that one
    // thread.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    // Rounded up, so there are never more shares than threads: 10 documents on 4 threads give
    // shares of 3, 3, 3 and 1. With no documents the share is 0, but then the loop below does not
    // run.
    const size_t share = (docs.size() + threads - 1) / threads;
    // The tasks hold a reference to `docs`, so the vector must not grow or shrink until they end;
    // their ranges do not overlap.
    std::vector<std::future<void>> work;
    for (size_t from = 0; from < docs.size(); from += share)
        work.push_back(std::async(std::launch::async, [&docs, from, share] {
            for (size_t i = from; i < std::min(docs.size(), from + share); ++i)
                readDocument(docs[i]);
        }));
    // get() rethrows what a task threw. The futures left over still wait for their tasks when
    // destroyed, so `docs` outlives its users.
    for (auto& w : work) w.get();
}
}  // namespace

namespace {
struct TocEntry {
    QString member, fragment, title;
    int level = 0;
};

// Splits a link at its first '#': "ch2.xhtml#s%201" gives the member for "ch2.xhtml" and the
// fragment "s 1". A link with no path gets an empty member, which navEntries replaces and
// ncxEntries drops.
TocEntry tocEntry(const QString& folder, const QString& href, const QString& title, int level) {
    const QString path = href.section(QLatin1Char('#'), 0, 0);
    const QString fragment =
        href.contains(QLatin1Char('#'))
            ? QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 1).toUtf8())
            : QString();
    return {path.isEmpty() ? QString() : memberOf(folder, path), fragment, title.simplified(),
            level};
}

// The entries of the EPUB 3 navigation document's <nav epub:type="toc">, each list inside
// another a level deeper.
std::vector<TocEntry> navEntries(const QByteArray& bytes, const QString& member) {
    std::vector<TocEntry> entries;
    QXmlStreamReader r;
    HtmlEntities entities;
    r.setEntityResolver(&entities);
    startXml(r, bytes);
    const QString folder = folderOf(member);
    // `navDepth` counts the open elements from the nav itself inwards, `lists` the open `ol` among
    // them.
    int navDepth = 0, lists = 0;  // inside the toc nav when navDepth > 0
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (navDepth > 0) {
                ++navDepth;
                if (r.name() == u"ol") ++lists;
                if (r.name() == u"a") {
                    const QString href = r.attributes().value(QLatin1String("href")).toString();
                    const QString title = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    // readElementText has consumed the end tag of the link, so the branch for end
                    // tags will not see it; the count is taken back here.
                    --navDepth;
                    // A link in the outermost list has level 0, one in a list inside it level 1; a
                    // link outside the lists also gets 0.
                    TocEntry e = tocEntry(folder, href, title, std::max(lists - 1, 0));
                    // A bare "#id" points into the navigation document itself.
                    if (e.member.isEmpty()) e.member = member;
                    if (!href.isEmpty()) entries.push_back(std::move(e));
                }
            } else if (r.name() == u"nav" && r.attributes()
                                                 .value(kOpsNamespace, QLatin1String("type"))
                                                 .split(u' ')
                                                 .contains(u"toc")) {
                navDepth = 1;
            }
        } else if (token == QXmlStreamReader::EndElement && navDepth > 0) {
            if (r.name() == u"ol") --lists;
            --navDepth;
        }
    }
    // A half-read table is dropped whole. A damaged table does not fail the book: readBookInfo
    // turns to its next source of chapters.
    if (r.hasError()) return {};
    return entries;
}

// The NCX's navPoints, each inside another a level deeper.
std::vector<TocEntry> ncxEntries(const QByteArray& bytes, const QString& member) {
    std::vector<TocEntry> entries;
    QXmlStreamReader r(bytes);
    const QString folder = folderOf(member);
    int points = 0;
    // Indexes rather than pointers, because `entries` may move its contents as it grows.
    std::vector<size_t> open;  // entries of the navPoints open, by index
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (r.name() == u"navPoint") {
                // Taken before the push below, so it is the index of the new entry. Adding the
                // entry at the start tag puts a parent ahead of its children.
                open.push_back(entries.size());
                entries.push_back({QString(), QString(), QString(), points++});
            } else if (!open.empty() && r.name() == u"text" &&
                       entries[open.back()].title.isEmpty()) {
                // Goes to the innermost open navPoint, and only while that has no title; a `text`
                // outside the navPoints, as in the title of the whole NCX, is ignored.
                entries[open.back()].title = r.readElementText().simplified();
            } else if (!open.empty() && r.name() == u"content") {
                const TocEntry e =
                    tocEntry(folder, r.attributes().value(QLatin1String("src")).toString(), {}, 0);
                entries[open.back()].member = e.member;
                entries[open.back()].fragment = e.fragment;
            }
        } else if (token == QXmlStreamReader::EndElement && r.name() == u"navPoint") {
            open.pop_back();
            --points;
        }
    }
    if (r.hasError()) return {};
    // Has to wait until the loop is over, since erasing earlier would shift the entries that
    // `open` refers to.
    std::erase_if(entries, [](const TocEntry& e) { return e.member.isEmpty(); });
    return entries;
}

// The entries' places in the joined text of the spine; those outside it are skipped.
std::vector<BookChapter> placeEntries(const std::vector<TocEntry>& entries,
                                      const std::vector<DocumentText>& docs,
                                      const std::vector<qsizetype>& offsets) {
    std::vector<BookChapter> chapters;
    for (const TocEntry& e : entries) {
        const auto doc = std::find_if(docs.begin(), docs.end(),
                                      [&](const DocumentText& d) { return d.member == e.member; });
        // Untitled entries are dropped here too, whichever table they came from.
        if (doc == docs.end() || e.title.isEmpty()) continue;
        const size_t i = static_cast<size_t>(doc - docs.begin());
        // An anchor the document lacks still names the document: its start.
        const qsizetype inDoc = doc->anchors.value(e.fragment, 0);
        // An anchor at 340 in a document that begins at 12000 gives a chapter at 12340.
        chapters.push_back({e.title, offsets[i] + inDoc, e.level});
    }
    return chapters;
}

// Chapters come from the first source that yields any: the navigation document, the NCX, then the
// documents' own headings. The test is made after placing, so a table whose links all lead outside
// the spine gives way as well.
void readBookInfo(ZipArchive& zip, const Package& pkg, const std::vector<DocumentText>& docs,
                  const std::vector<qsizetype>& offsets, BookInfo& info, QStringList* notes) {
    info.title = pkg.title;
    info.authors = pkg.creators;
    info.year = yearOf(pkg.date);
    QString navMember, coverMember, ncxMember;
    for (auto it = pkg.manifest.cbegin(); it != pkg.manifest.cend(); ++it) {
        const QList<QStringView> props = QStringView(it->properties).split(u' ');
        if (props.contains(u"nav")) navMember = memberOf(pkg.base, it->href);
        if (props.contains(u"cover-image")) coverMember = memberOf(pkg.base, it->href);
        if (it->mediaType == u"application/x-dtbncx+xml" && ncxMember.isEmpty())
            ncxMember = memberOf(pkg.base, it->href);
    }
    // The cover id counts only when no manifest item has the cover-image property.
    if (coverMember.isEmpty() && pkg.manifest.contains(pkg.coverId))
        coverMember = memberOf(pkg.base, pkg.manifest.value(pkg.coverId).href);
    // The NCX named by the package takes precedence over one found by media type above.
    if (pkg.manifest.contains(pkg.tocId))
        ncxMember = memberOf(pkg.base, pkg.manifest.value(pkg.tocId).href);
    // Gives empty bytes for a member that is unnamed or absent, so a missing cover or table does
    // not stop the reading of the book.
    const auto bytesOf = [&zip](const QString& member) {
        return !member.isEmpty() && zip.contains(member) ? zip.read(member) : QByteArray();
    };
    if (!coverMember.isEmpty()) {
        const QByteArray cover = bytesOf(coverMember);
        if (cover.isEmpty() && notes)
            notes->append(Messages::tr("Обложка пропущена: её файла нет в книге"));
        takeCover(info, cover, notes);
    }
    info.chapters = placeEntries(navEntries(bytesOf(navMember), navMember), docs, offsets);
    if (info.chapters.empty())
        info.chapters = placeEntries(ncxEntries(bytesOf(ncxMember), ncxMember), docs, offsets);
    // The last resort makes at most one chapter per document, all on level 0.
    if (info.chapters.empty())
        for (size_t i = 0; i < docs.size(); ++i)
            if (docs[i].heading.position >= 0)
                info.chapters.push_back(
                    {docs[i].heading.title, offsets[i] + docs[i].heading.position, 0});
}
}  // namespace

// `replaced`, `info` and `notes` may each be null. `*replaced` is added to, not set, so the caller
// must give it a starting value; `*info` is overwritten.
std::string readEpubFile(const QString& path, qsizetype* replaced, BookInfo* info,
                         QStringList* notes) {
    ZipArchive zip(path);
    // Checked before the package is read, so a protected book gets this message and not one about
    // damage.
    if (epub::isProtected(zip))
        throw Error(
            Messages::tr("Книга EPUB «%1» защищена от копирования (DRM) и не может быть прочитана")
                .arg(path));
    const Package pkg = epub::readPackage(zip, epub::packagePath(zip));
    std::vector<DocumentText> docs;
    for (const QString& member : pkg.documents) {
        DocumentText& doc = docs.emplace_back();
        doc.member = member;
        doc.bytes = readMember(zip, member, Messages::tr("указанного в порядке чтения"));
    }
    // All members have been read from the archive by now; the worker threads never touch `zip`.
    readDocuments(docs);
    std::string text;
    std::vector<qsizetype> offsets;
    for (const DocumentText& doc : docs) {
        // Walking in reading order makes the first damaged document the one reported, whichever
        // thread finished first.
        if (!doc.error.isEmpty()) throw damaged(zip, doc.error);
        // Taken before the text is appended: documents of 100 and 50 bytes start at 0 and 100.
        // `offsets` runs parallel to `docs`, which placeEntries and readBookInfo rely on.
        offsets.push_back(static_cast<qsizetype>(text.size()));
        text += doc.text;
        if (replaced) *replaced += doc.replaced;
    }
    if (info) {
        *info = {};
        readBookInfo(zip, pkg, docs, offsets, *info, notes);
    }
    return text;
}

}  // namespace zv
