// The documents inside a read-along book: a chapter's XHTML and media overlay, the package
// document, the navigation and the style; the archive around them is ReadAlongEpub.cpp.
#include "ReadAlongDocuments.h"

#include <QUuid>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zv {

// The time becomes whole milliseconds before it is split, so rounding carries into the larger
// units: 59.9996 s is 60000 ms and prints as 0:01:00.000, not as 60 seconds. 3725.5 s gives
// 1:02:05.500. Negative times count as zero, and hours have no upper limit.
QString smilClock(double seconds) {
    const auto ms = static_cast<qint64>(std::llround(std::max(seconds, 0.0) * 1000));
    return QString::asprintf("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000);
}

namespace readalong {

namespace {

// The stylesheet's selector and the package's media:active-class both take the name from here; a
// reader highlights nothing if the two differ.
const QString kActiveClass = QStringLiteral("-epub-media-overlay-active");
const QString kXhtmlNs = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kOpsNs = QStringLiteral("http://www.idpf.org/2007/ops");

// Rounds as smilClock does, so clips are compared and summed in the same whole milliseconds that
// the overlay prints.
qint64 millis(double seconds) { return std::llround(std::max(seconds, 0.0) * 1000); }
// Dividing by 1000 is undone by the rounding in smilClock, so a whole millisecond count comes out
// unchanged.
QString clockOf(qint64 ms) { return smilClock(static_cast<double>(ms) / 1000); }

// XML 1.0 holds no control characters but tab and the line ends; a book's text may.
QString xmlText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Surrogates pass through, so characters beyond the first 65536 keep both halves. Markup
        // characters such as < and & are left to the stream writer, which escapes them.
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

}  // namespace

// Numbers start at 1 and are padded to three digits: 7 gives chapter007.xhtml, while 1000 simply
// grows to chapter1000.xhtml. The manifest, spine, navigation, overlays and archive members all
// build their names here, which keeps the links between them intact.
QString chapterName(int number, const char* extension) {
    return QStringLiteral("chapter%1.%2").arg(number, 3, 10, QLatin1Char('0')).arg(QLatin1String(extension));
}

namespace {

// A span of the text and the stretch of audio it is heard in.
struct Clip {
    QString id;
    // Milliseconds from the start of the chapter's audio; a clip is stored only when its end lies
    // after its begin.
    qint64 begin = 0;
    qint64 end = 0;
};


// Leaves body and html open for the caller to fill; the caller's writeEndDocument closes whatever
// is still open. The epub prefix is bound here because navOf writes an attribute in that
// namespace.
void startXhtml(QXmlStreamWriter& w, const QString& language, const QString& title,
                bool withStyle) {
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    w.writeStartElement(QStringLiteral("html"));
    w.writeDefaultNamespace(kXhtmlNs);
    w.writeNamespace(kOpsNs, QStringLiteral("epub"));
    w.writeAttribute(QStringLiteral("xml:lang"), language);
    w.writeAttribute(QStringLiteral("lang"), language);
    w.writeStartElement(QStringLiteral("head"));
    w.writeEmptyElement(QStringLiteral("meta"));
    w.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    w.writeTextElement(QStringLiteral("title"), xmlText(title));
    if (withStyle) {
        w.writeEmptyElement(QStringLiteral("link"));
        w.writeAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
        w.writeAttribute(QStringLiteral("href"), QStringLiteral("style.css"));
    }
    w.writeEndElement();  // head
    w.writeStartElement(QStringLiteral("body"));
}

// One sentence as its span, its words as spans of their own when the overlay goes by words;
// the clips it adds are those the overlay plays.
void writeSentence(QXmlStreamWriter& w, const ReadAlongSentence& s, bool byWords,
                   qint64 limitMs, int& words, std::vector<Clip>& clips, const QString& id) {
    w.writeStartElement(QStringLiteral("span"));
    w.writeAttribute(QStringLiteral("id"), id);
    // Cuts the end to the chapter's audio, with a limit of 0 meaning no cut. With a limit of 10000
    // ms, a word at 9.8 to 10.3 s becomes 9800 to 10000, and one starting at 10.1 s ends before it
    // begins, so the e > b tests below drop it.
    const auto clip = [limitMs](double begin, double end) {
        const qint64 b = millis(begin);
        const qint64 e = limitMs > 0 ? std::min(millis(end), limitMs) : millis(end);
        return std::pair{b, e};
    };
    // Compared after the loop to learn whether any word of this sentence got a clip.
    const std::size_t before = clips.size();
    // Position up to which the text has been written. It only moves forward, so each character is
    // written once, whatever the word list holds.
    qsizetype at = 0;
    for (const ReadAlongWord& word : s.words) {
        // Words out of order or outside the sentence are shown as plain text.
        if (!byWords || word.offset < at || word.length <= 0 || word.offset >= s.text.size())
            continue;
        // A word reaching past the end of the text is cut to what is there.
        const qsizetype length = std::min(word.length, s.text.size() - word.offset);
        // Spaces and punctuation between words stay outside the word spans. For "Да, нет" with
        // words at 0 (length 2) and 4 (length 3), this writes nothing, then ", " before the second
        // span.
        w.writeCharacters(xmlText(QStringView(s.text).mid(at, word.offset - at)));
        // The counter belongs to the whole chapter and is passed by reference, so word ids do not
        // repeat from one sentence to the next.
        const QString wordId = QStringLiteral("w%1").arg(++words);
        w.writeStartElement(QStringLiteral("span"));
        w.writeAttribute(QStringLiteral("id"), wordId);
        w.writeCharacters(xmlText(QStringView(s.text).mid(word.offset, length)));
        w.writeEndElement();
        at = word.offset + length;
        const auto [b, e] = clip(word.begin, word.end);
        // A word without audible length keeps its span and its number but is not played.
        if (e > b) clips.push_back({wordId, b, e});
    }
    w.writeCharacters(xmlText(QStringView(s.text).mid(at)));
    w.writeEndElement();
    // The sentence is played as a whole only if none of its words is; otherwise the same audio
    // would be paired twice.
    if (clips.size() == before) {
        const auto [b, e] = clip(s.begin, s.end);
        if (e > b) clips.push_back({id, b, e});
    }
}

// The clips are written in the order given, which is the order of the text, and each becomes one
// par joining a span's id to a stretch of the MP3.
QByteArray smilOf(const std::vector<Clip>& clips, const QString& xhtml, const QString& audio) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("smil"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/ns/SMIL"));
    w.writeNamespace(kOpsNs, QStringLiteral("epub"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    w.writeStartElement(QStringLiteral("body"));
    int n = 0;
    for (const Clip& c : clips) {
        w.writeStartElement(QStringLiteral("par"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("par%1").arg(++n));
        w.writeEmptyElement(QStringLiteral("text"));
        // The fragment must be an id written by writeSentence, as in chapter001.xhtml#s1.
        w.writeAttribute(QStringLiteral("src"), xhtml + QLatin1Char('#') + c.id);
        w.writeEmptyElement(QStringLiteral("audio"));
        w.writeAttribute(QStringLiteral("src"), audio);
        w.writeAttribute(QStringLiteral("clipBegin"), clockOf(c.begin));
        w.writeAttribute(QStringLiteral("clipEnd"), clockOf(c.end));
        w.writeEndElement();
    }
    w.writeEndDocument();
    return out;
}

}  // namespace

ChapterFiles chapterFiles(const ReadAlongChapter& chapter, int number, const ReadAlongBook& book) {
    ChapterFiles files;
    const qint64 limitMs = millis(chapter.duration);
    std::vector<Clip> clips;
    QXmlStreamWriter w(&files.xhtml);
    startXhtml(w, book.language, chapter.title, true);
    // Both counters run through the whole chapter, because ids must be unique within a document.
    int sentences = 0, words = 0;
    for (const ReadAlongParagraph& p : chapter.paragraphs) {
        // Skipped paragraphs leave the sentence count alone, so a chapter made only of empty ones
        // still reaches the title fallback below.
        if (p.sentences.empty()) continue;
        w.writeStartElement(QStringLiteral("p"));
        bool first = true;
        for (const ReadAlongSentence& s : p.sentences) {
            if (!first) w.writeCharacters(QStringLiteral(" "));
            first = false;
            writeSentence(w, s, book.byWords, limitMs, words, clips,
                          QStringLiteral("s%1").arg(++sentences));
        }
        w.writeEndElement();
    }
    // A chapter whose text has no sentence shows its title, heard over the whole audio.
    if (sentences == 0) {
        w.writeStartElement(QStringLiteral("p"));
        // Passing false for byWords makes writeSentence take the sentence's own times, here 0 to
        // the full duration. A duration of 0 yields no clip.
        writeSentence(w, {chapter.title, 0, chapter.duration, {}}, false, limitMs, words, clips,
                      QStringLiteral("s%1").arg(++sentences));
        w.writeEndElement();
    }
    // Sentences too short to be timed apart (signs alone, say): the chapter plays as one.
    if (clips.empty() && limitMs > 0) clips.push_back({QStringLiteral("s1"), 0, limitMs});
    w.writeEndDocument();
    // An empty smil is the sign by which packageOf and writeReadAlongEpub leave out both the
    // overlay and the MP3.
    if (!clips.empty())
        files.smil = smilOf(clips, chapterName(number, "xhtml"), chapterName(number, "mp3"));
    // Gaps between clips are not counted: 0 to 1200 and 1500 to 2500 add up to 2200 ms.
    for (const Clip& c : clips) files.durationMs += c.end - c.begin;
    return files;
}

QByteArray navOf(const ReadAlongBook& book, const QString& title) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    startXhtml(w, book.language, title, false);
    w.writeStartElement(QStringLiteral("nav"));
    w.writeAttribute(kOpsNs, QStringLiteral("type"), QStringLiteral("toc"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("toc"));
    w.writeTextElement(QStringLiteral("h1"), xmlText(title));
    w.writeStartElement(QStringLiteral("ol"));
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        w.writeStartElement(QStringLiteral("li"));
        w.writeStartElement(QStringLiteral("a"));
        w.writeAttribute(QStringLiteral("href"), chapterName(int(i) + 1, "xhtml"));
        w.writeCharacters(xmlText(book.chapters[i].title));
        w.writeEndElement();
        w.writeEndElement();
    }
    // Closes the list, nav, body and html together.
    w.writeEndDocument();
    return out;
}

// Only the two image types every reader shows are kept as the cover.
bool hasCover(const ReadAlongBook& book) {
    return !book.cover.isEmpty() && (book.coverMime == QLatin1String("image/png") ||
                                     book.coverMime == QLatin1String("image/jpeg"));
}

QString coverName(const ReadAlongBook& book) {
    // Call it only when hasCover is true: any type other than PNG is named as JPEG.
    return book.coverMime == QLatin1String("image/png") ? QStringLiteral("cover.png")
                                                         : QStringLiteral("cover.jpg");
}

// The entry at index i of files must be chapter i + 1, as the file names are derived from that
// position alone.
QByteArray packageOf(const ReadAlongBook& book, const QString& title,
                     const std::vector<ChapterFiles>& files) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("package"));
    w.writeDefaultNamespace(QStringLiteral("http://www.idpf.org/2007/opf"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    // Refers to the id attribute of the dc:identifier element below; the two must stay equal.
    w.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("book-id"));
    w.writeAttribute(QStringLiteral("xml:lang"), book.language);

    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeNamespace(dc, QStringLiteral("dc"));
    w.writeStartElement(dc, QStringLiteral("identifier"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("book-id"));
    // A book without an identifier gets a new random one on each call.
    w.writeCharacters(book.identifier.isEmpty()
                          ? QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                          : xmlText(book.identifier));
    w.writeEndElement();
    w.writeTextElement(dc, QStringLiteral("title"), xmlText(title));
    for (const QString& author : book.authors)
        if (!author.trimmed().isEmpty())
            w.writeTextElement(dc, QStringLiteral("creator"), xmlText(author.trimmed()));
    w.writeTextElement(dc, QStringLiteral("language"), book.language);
    const QDateTime modified =
        book.modified.isValid() ? book.modified : QDateTime::currentDateTimeUtc();
    // Without refines the property speaks of the whole book; with it, of the manifest item whose
    // id follows the #.
    const auto meta = [&](const QString& property, const QString& value, const QString& refines = {}) {
        w.writeStartElement(QStringLiteral("meta"));
        w.writeAttribute(QStringLiteral("property"), property);
        if (!refines.isEmpty()) w.writeAttribute(QStringLiteral("refines"), refines);
        w.writeCharacters(value);
        w.writeEndElement();
    };
    // Converted to UTC first, because the Z at the end of the format is fixed text that claims
    // UTC.
    meta(QStringLiteral("dcterms:modified"),
         modified.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    qint64 totalMs = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].smil.isEmpty()) continue;
        // The id is built as item() builds it, turning chapter001.smil into chapter001-smil; a
        // change to one must be made in the other.
        meta(QStringLiteral("media:duration"), clockOf(files[i].durationMs),
             QStringLiteral("#") + chapterName(int(i) + 1, "smil").replace(QLatin1Char('.'), QLatin1Char('-')));
        totalMs += files[i].durationMs;
    }
    meta(QStringLiteral("media:duration"), clockOf(totalMs));
    meta(QStringLiteral("media:active-class"), kActiveClass);
    w.writeEndElement();  // metadata

    // Ids come from the file names with dots replaced by hyphens, so nav.xhtml becomes nav-xhtml.
    // The overlay is passed as a file name and turned into an id in the same way.
    const auto item = [&](const QString& href, const QString& type, const QString& properties = {},
                          const QString& overlay = {}) {
        w.writeEmptyElement(QStringLiteral("item"));
        w.writeAttribute(QStringLiteral("id"), QString(href).replace(QLatin1Char('.'), QLatin1Char('-')));
        w.writeAttribute(QStringLiteral("href"), href);
        w.writeAttribute(QStringLiteral("media-type"), type);
        if (!properties.isEmpty()) w.writeAttribute(QStringLiteral("properties"), properties);
        if (!overlay.isEmpty())
            w.writeAttribute(QStringLiteral("media-overlay"), QString(overlay).replace(QLatin1Char('.'), QLatin1Char('-')));
    };
    w.writeStartElement(QStringLiteral("manifest"));
    item(QStringLiteral("nav.xhtml"), QStringLiteral("application/xhtml+xml"), QStringLiteral("nav"));
    item(QStringLiteral("style.css"), QStringLiteral("text/css"));
    if (hasCover(book)) item(coverName(book), book.coverMime, QStringLiteral("cover-image"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int n = int(i) + 1;
        const bool overlay = !files[i].smil.isEmpty();
        item(chapterName(n, "xhtml"), QStringLiteral("application/xhtml+xml"), {},
             overlay ? chapterName(n, "smil") : QString());
        // A chapter without an overlay lists no MP3 either, matching what writeReadAlongEpub puts
        // into the archive.
        if (!overlay) continue;
        item(chapterName(n, "smil"), QStringLiteral("application/smil+xml"));
        item(chapterName(n, "mp3"), QStringLiteral("audio/mpeg"));
    }
    w.writeEndElement();  // manifest
    w.writeStartElement(QStringLiteral("spine"));
    // The spine sets the reading order, and each idref must equal the id that item() gave the
    // chapter's document.
    for (std::size_t i = 0; i < files.size(); ++i) {
        w.writeEmptyElement(QStringLiteral("itemref"));
        w.writeAttribute(QStringLiteral("idref"),
                         chapterName(int(i) + 1, "xhtml").replace(QLatin1Char('.'), QLatin1Char('-')));
    }
    w.writeEndDocument();
    return out;
}


// The highlight of the part being heard, and paragraphs as a book sets them.
QByteArray styleOf() {
    return QByteArray(".") + kActiveClass.toUtf8() +
           " {\n  background-color: #ffe58a;\n  color: #000000;\n}\n"
           "p {\n  margin: 0 0 0.5em 0;\n  text-indent: 1.5em;\n}\n";
}

}  // namespace readalong
}  // namespace zv
