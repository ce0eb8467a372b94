/*
 * Makes the book's documents in memory and packs them, with the cover and the chapters' MP3 files,
 * into one ZIP archive through libzip. writeReadAlongEpub hands the members to EpubArchive, which
 * only registers them; the bytes are written when close runs. libzip then drives targetCallback,
 * which turns its commands into reads, seeks and writes on the AudioFileSink. The sink must
 * therefore outlive the archive, and the file is committed only after close has returned true.
 */
#include "ReadAlongEpub.h"

#include "AudioFileSink.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "ReadAlongDocuments.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QXmlStreamWriter>
#include <cmath>
#include <memory>
#include <zip.h>

namespace zv {

namespace {

using namespace readalong;

// libzip writes the archive through this source into the file sink, which keeps the first
// system error for the message and puts the file in place only once it is whole.
struct Target {
    AudioFileSink& sink;
    zip_error_t error;
    // Reading position, kept apart from the writing position, which the sink holds itself.
    zip_uint64_t readAt = 0;
};

// On failure a command stores its reason in t.error and returns -1; libzip fetches that reason
// with ZIP_SOURCE_ERROR.
zip_int64_t targetCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& t = *static_cast<Target*>(state);
    AudioFileSink& sink = t.sink;
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        // Tells libzip that the source can be written and seeked as well as read; the -1 ends the
        // argument list. A command handled below has to be listed here too.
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
        // Works out the new position from the offset and origin in data, refusing one outside the
        // file and setting the error itself.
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
            // Carries no system error, since close asks the sink for its own reason before using
            // libzip's text.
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
    // Nothing to release: the Target is a member of EpubArchive, not an allocation of its own.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&t.error, data, len);
    default: zip_error_set(&t.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The archive being written: members added from memory or from files, each given the
// book's date so that the same book makes the same bytes.
class EpubArchive {
public:
    // The callback keeps the address of target_, which is why the class cannot be copied. A source
    // that could not be opened still belongs to the caller and is freed here; once opened, it
    // belongs to the archive.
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
            // Copied before zip_error_fini, which releases the message text.
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            sink.fail(text);
        }
        zip_error_fini(&error);
    }
    ~EpubArchive() {
        // Drops an archive that was not closed, without writing it. This comes before
        // target_.error is released, because libzip may still call the callback.
        if (zip_) zip_discard(zip_);
        zip_error_fini(&target_.error);
    }
    EpubArchive(const EpubArchive&) = delete;
    EpubArchive& operator=(const EpubArchive&) = delete;

    // libzip does not copy the buffer, so kept_ holds the bytes until close. Growth of the vector
    // moves the QByteArray objects but not their heap data, so pointers given earlier stay valid.
    void add(const QString& name, QByteArray bytes, bool store = false) {
        kept_.push_back(std::move(bytes));
        const QByteArray& b = kept_.back();
        addSource(name, zip_source_buffer(zip_, b.constData(), static_cast<zip_uint64_t>(b.size()), 0),
                  store);
    }
    void addFile(const QString& name, const QString& path) {
        if (!QFileInfo(path).isFile())
            target_.sink.fail(Messages::tr("нет файла «%1»").arg(path));
        // The range 0, -1 means the whole file. It is read during close, so it must stay on disk
        // until then.
        addSource(name, zip_source_file(zip_, QFile::encodeName(path).constData(), 0, -1), true);
    }

    // Writes the archive into the sink; false when cancelled.
    bool close(const std::function<bool()>& cancelled) {
        // libzip receives a pointer to the caller's function, which has to live until zip_close
        // returns.
        if (cancelled)
            zip_register_cancel_callback_with_state(
                zip_,
                [](zip_t*, void* state) {
                    return (*static_cast<const std::function<bool()>*>(state))() ? 1 : 0;
                },
                nullptr, const_cast<std::function<bool()>*>(&cancelled));
        if (zip_close(zip_) == 0) {
            // A successful zip_close has freed the archive; clearing the pointer keeps the
            // destructor from discarding it again.
            zip_ = nullptr;
            return true;
        }
        // Asked once more to tell a cancelled run from a failed one.
        if (cancelled && cancelled()) return false;
        target_.sink.throwIfFailed();  // the system's reason (a full disk) before libzip's
        target_.sink.fail(QString::fromUtf8(zip_strerror(zip_)));
    }

private:
    void addSource(const QString& name, zip_source_t* source, bool store) {
        const zip_int64_t index =
            source ? zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // libzip takes over the source only when adding succeeds, so a refused one is freed
            // here.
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
    // The fallback is the file name without its last extension: Tale.epub gives Tale.
    const QString title = book.title.trimmed().isEmpty() ? QFileInfo(path).completeBaseName()
                                                          : book.title.trimmed();
    // All chapters are made first because the package document needs their durations and must know
    // which have overlays.
    std::vector<ChapterFiles> files;
    files.reserve(book.chapters.size());
    for (std::size_t i = 0; i < book.chapters.size(); ++i)
        files.push_back(chapterFiles(book.chapters[i], int(i) + 1, book));

    AudioFileSink sink(path);
    const QDateTime modified =
        book.modified.isValid() ? book.modified : QDateTime::currentDateTimeUtc();
    // Declared after the sink and so destroyed before it, while the callback can still use it.
    EpubArchive zip(sink, static_cast<time_t>(modified.toSecsSinceEpoch()));
    // The mimetype first and stored, so that the file's first bytes say what it is.
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), true);
    zip.add(QStringLiteral("META-INF/container.xml"), kContainer);
    // Must precede the loop below, which moves the chapters' bytes out of files; packageOf still
    // reads smil.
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
    // Returning here skips the commit, so a cancelled book never takes its name.
    if (!zip.close(cancelled)) return false;
    sink.complete();
    sink.commit();
    return true;
}

}  // namespace zv
