#include "ReadAlongEpub.h"

#include "AudioFileSink.h"
#include "Error.h"
#include "MessageTranslation.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QXmlStreamWriter>
#include <cmath>
#include <memory>
#include <zip.h>

namespace zv {

QString smilClock(double seconds) {
    const auto ms = static_cast<qint64>(std::llround(std::max(seconds, 0.0) * 1000));
    return QString::asprintf("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000);
}

namespace {

const QString kFolder = QStringLiteral("OEBPS/");
const QString kActiveClass = QStringLiteral("-epub-media-overlay-active");
const QString kXhtmlNs = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kOpsNs = QStringLiteral("http://www.idpf.org/2007/ops");

qint64 millis(double seconds) { return std::llround(std::max(seconds, 0.0) * 1000); }
QString clockOf(qint64 ms) { return smilClock(static_cast<double>(ms) / 1000); }

// XML 1.0 holds no control characters but tab and the line ends; a book's text may.
QString xmlText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

QString chapterName(int number, const char* extension) {
    return QStringLiteral("chapter%1.%2").arg(number, 3, 10, QLatin1Char('0')).arg(QLatin1String(extension));
}

// A span of the text and the stretch of audio it is heard in.
struct Clip {
    QString id;
    qint64 begin = 0;
    qint64 end = 0;
};

struct ChapterFiles {
    QByteArray xhtml;
    QByteArray smil;         // empty: the chapter has no overlay (no audio to pair)
    qint64 durationMs = 0;   // the overlay's clips together
};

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
    const auto clip = [limitMs](double begin, double end) {
        const qint64 b = millis(begin);
        const qint64 e = limitMs > 0 ? std::min(millis(end), limitMs) : millis(end);
        return std::pair{b, e};
    };
    const std::size_t before = clips.size();
    qsizetype at = 0;
    for (const ReadAlongWord& word : s.words) {
        // Words out of order or outside the sentence are shown as plain text.
        if (!byWords || word.offset < at || word.length <= 0 || word.offset >= s.text.size())
            continue;
        const qsizetype length = std::min(word.length, s.text.size() - word.offset);
        w.writeCharacters(xmlText(QStringView(s.text).mid(at, word.offset - at)));
        const QString wordId = QStringLiteral("w%1").arg(++words);
        w.writeStartElement(QStringLiteral("span"));
        w.writeAttribute(QStringLiteral("id"), wordId);
        w.writeCharacters(xmlText(QStringView(s.text).mid(word.offset, length)));
        w.writeEndElement();
        at = word.offset + length;
        const auto [b, e] = clip(word.begin, word.end);
        if (e > b) clips.push_back({wordId, b, e});
    }
    w.writeCharacters(xmlText(QStringView(s.text).mid(at)));
    w.writeEndElement();
    if (clips.size() == before) {
        const auto [b, e] = clip(s.begin, s.end);
        if (e > b) clips.push_back({id, b, e});
    }
}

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

ChapterFiles chapterFiles(const ReadAlongChapter& chapter, int number, const ReadAlongBook& book) {
    ChapterFiles files;
    const qint64 limitMs = millis(chapter.duration);
    std::vector<Clip> clips;
    QXmlStreamWriter w(&files.xhtml);
    startXhtml(w, book.language, chapter.title, true);
    int sentences = 0, words = 0;
    for (const ReadAlongParagraph& p : chapter.paragraphs) {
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
        writeSentence(w, {chapter.title, 0, chapter.duration, {}}, false, limitMs, words, clips,
                      QStringLiteral("s%1").arg(++sentences));
        w.writeEndElement();
    }
    // Sentences too short to be timed apart (signs alone, say): the chapter plays as one.
    if (clips.empty() && limitMs > 0) clips.push_back({QStringLiteral("s1"), 0, limitMs});
    w.writeEndDocument();
    if (!clips.empty())
        files.smil = smilOf(clips, chapterName(number, "xhtml"), chapterName(number, "mp3"));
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
    w.writeEndDocument();
    return out;
}

// Only the two image types every reader shows are kept as the cover.
bool hasCover(const ReadAlongBook& book) {
    return !book.cover.isEmpty() && (book.coverMime == QLatin1String("image/png") ||
                                     book.coverMime == QLatin1String("image/jpeg"));
}

QString coverName(const ReadAlongBook& book) {
    return book.coverMime == QLatin1String("image/png") ? QStringLiteral("cover.png")
                                                         : QStringLiteral("cover.jpg");
}

QByteArray packageOf(const ReadAlongBook& book, const QString& title,
                     const std::vector<ChapterFiles>& files) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("package"));
    w.writeDefaultNamespace(QStringLiteral("http://www.idpf.org/2007/opf"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    w.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("book-id"));
    w.writeAttribute(QStringLiteral("xml:lang"), book.language);

    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeNamespace(dc, QStringLiteral("dc"));
    w.writeStartElement(dc, QStringLiteral("identifier"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("book-id"));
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
    const auto meta = [&](const QString& property, const QString& value, const QString& refines = {}) {
        w.writeStartElement(QStringLiteral("meta"));
        w.writeAttribute(QStringLiteral("property"), property);
        if (!refines.isEmpty()) w.writeAttribute(QStringLiteral("refines"), refines);
        w.writeCharacters(value);
        w.writeEndElement();
    };
    meta(QStringLiteral("dcterms:modified"),
         modified.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    qint64 totalMs = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].smil.isEmpty()) continue;
        meta(QStringLiteral("media:duration"), clockOf(files[i].durationMs),
             QStringLiteral("#") + chapterName(int(i) + 1, "smil").replace(QLatin1Char('.'), QLatin1Char('-')));
        totalMs += files[i].durationMs;
    }
    meta(QStringLiteral("media:duration"), clockOf(totalMs));
    meta(QStringLiteral("media:active-class"), kActiveClass);
    w.writeEndElement();  // metadata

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
        if (!overlay) continue;
        item(chapterName(n, "smil"), QStringLiteral("application/smil+xml"));
        item(chapterName(n, "mp3"), QStringLiteral("audio/mpeg"));
    }
    w.writeEndElement();  // manifest
    w.writeStartElement(QStringLiteral("spine"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        w.writeEmptyElement(QStringLiteral("itemref"));
        w.writeAttribute(QStringLiteral("idref"),
                         chapterName(int(i) + 1, "xhtml").replace(QLatin1Char('.'), QLatin1Char('-')));
    }
    w.writeEndDocument();
    return out;
}

const QByteArray kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// The highlight of the part being heard, and paragraphs as a book sets them.
QByteArray styleOf() {
    return QByteArray(".") + kActiveClass.toUtf8() +
           " {\n  background-color: #ffe58a;\n  color: #000000;\n}\n"
           "p {\n  margin: 0 0 0.5em 0;\n  text-indent: 1.5em;\n}\n";
}

// libzip writes the archive through this source into the file sink, which keeps the first
// system error for the message and puts the file in place only once it is whole.
struct Target {
    AudioFileSink& sink;
    zip_error_t error;
    zip_uint64_t readAt = 0;
};

zip_int64_t targetCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& t = *static_cast<Target*>(state);
    AudioFileSink& sink = t.sink;
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE,
            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(sink.length());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: t.readAt = 0; return 0;
    case ZIP_SOURCE_READ: {
        const int64_t n = sink.readAt(data, static_cast<int64_t>(len), static_cast<int64_t>(t.readAt));
        if (n < 0) {
            zip_error_set(&t.error, ZIP_ER_READ, errno);
            return -1;
        }
        t.readAt += static_cast<zip_uint64_t>(n);
        return n;
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(
            t.readAt, static_cast<zip_uint64_t>(sink.length()), data, len, &t.error);
        if (at < 0) return -1;
        t.readAt = static_cast<zip_uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(t.readAt);
    case ZIP_SOURCE_BEGIN_WRITE: sink.seek(0, SEEK_SET); return 0;
    case ZIP_SOURCE_WRITE: {
        const int64_t n = sink.write(data, static_cast<int64_t>(len));
        if (sink.failed()) {
            zip_error_set(&t.error, ZIP_ER_WRITE, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(sink.tell()), static_cast<zip_uint64_t>(sink.length()), data,
            len, &t.error);
        if (at < 0) return -1;
        sink.seek(at, SEEK_SET);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return sink.tell();
    // The sink is put in place by the caller once libzip is done with it; dropped, it
    // leaves nothing.
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&t.error, data, len);
    default: zip_error_set(&t.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The archive being written: members added from memory or from files, each given the
// book's date so that the same book makes the same bytes.
class EpubArchive {
public:
    EpubArchive(AudioFileSink& sink, time_t mtime) : target_{sink, {}, 0}, mtime_(mtime) {
        zip_error_init(&target_.error);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_function_create(targetCallback, &target_, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
            if (!zip_) zip_source_free(source);
        }
        if (!zip_) {
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            sink.fail(text);
        }
        zip_error_fini(&error);
    }
    ~EpubArchive() {
        if (zip_) zip_discard(zip_);
        zip_error_fini(&target_.error);
    }
    EpubArchive(const EpubArchive&) = delete;
    EpubArchive& operator=(const EpubArchive&) = delete;

    void add(const QString& name, QByteArray bytes, bool store = false) {
        kept_.push_back(std::move(bytes));
        const QByteArray& b = kept_.back();
        addSource(name, zip_source_buffer(zip_, b.constData(), static_cast<zip_uint64_t>(b.size()), 0),
                  store);
    }
    void addFile(const QString& name, const QString& path) {
        if (!QFileInfo(path).isFile())
            target_.sink.fail(Messages::tr("нет файла «%1»").arg(path));
        addSource(name, zip_source_file(zip_, QFile::encodeName(path).constData(), 0, -1), true);
    }

    // Writes the archive into the sink; false when cancelled.
    bool close(const std::function<bool()>& cancelled) {
        if (cancelled)
            zip_register_cancel_callback_with_state(
                zip_,
                [](zip_t*, void* state) {
                    return (*static_cast<const std::function<bool()>*>(state))() ? 1 : 0;
                },
                nullptr, const_cast<std::function<bool()>*>(&cancelled));
        if (zip_close(zip_) == 0) {
            zip_ = nullptr;
            return true;
        }
        if (cancelled && cancelled()) return false;
        target_.sink.throwIfFailed();  // the system's reason (a full disk) before libzip's
        target_.sink.fail(QString::fromUtf8(zip_strerror(zip_)));
    }

private:
    void addSource(const QString& name, zip_source_t* source, bool store) {
        const zip_int64_t index =
            source ? zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            target_.sink.fail(QString::fromUtf8(zip_strerror(zip_)));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // The media are compressed already; the mimetype must be stored as it is.
        if ((store && zip_set_file_compression(zip_, i, ZIP_CM_STORE, 0) != 0) ||
            zip_file_set_mtime(zip_, i, mtime_, 0) != 0)
            target_.sink.fail(QString::fromUtf8(zip_strerror(zip_)));
    }

    Target target_;
    time_t mtime_;
    zip_t* zip_ = nullptr;
    std::vector<QByteArray> kept_;  // the members from memory, read when the archive is written
};

}  // namespace

bool writeReadAlongEpub(const QString& path, const ReadAlongBook& book,
                        const std::function<bool()>& cancelled) {
    const QString title = book.title.trimmed().isEmpty() ? QFileInfo(path).completeBaseName()
                                                          : book.title.trimmed();
    std::vector<ChapterFiles> files;
    files.reserve(book.chapters.size());
    for (std::size_t i = 0; i < book.chapters.size(); ++i)
        files.push_back(chapterFiles(book.chapters[i], int(i) + 1, book));

    AudioFileSink sink(path);
    const QDateTime modified =
        book.modified.isValid() ? book.modified : QDateTime::currentDateTimeUtc();
    EpubArchive zip(sink, static_cast<time_t>(modified.toSecsSinceEpoch()));
    // The mimetype first and stored, so that the file's first bytes say what it is.
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), true);
    zip.add(QStringLiteral("META-INF/container.xml"), kContainer);
    zip.add(kFolder + QStringLiteral("package.opf"), packageOf(book, title, files));
    zip.add(kFolder + QStringLiteral("nav.xhtml"), navOf(book, title));
    zip.add(kFolder + QStringLiteral("style.css"), styleOf());
    if (hasCover(book)) zip.add(kFolder + coverName(book), book.cover, true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int n = int(i) + 1;
        zip.add(kFolder + chapterName(n, "xhtml"), std::move(files[i].xhtml));
        if (files[i].smil.isEmpty()) continue;
        zip.add(kFolder + chapterName(n, "smil"), std::move(files[i].smil));
        zip.addFile(kFolder + chapterName(n, "mp3"), book.chapters[i].audioPath);
    }
    if (!zip.close(cancelled)) return false;
    sink.complete();
    sink.commit();
    return true;
}

}  // namespace zv
