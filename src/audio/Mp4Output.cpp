/*
 * Drives libavformat's "ipod" muxer with an AudioFileSink as its file, through custom I/O
 * callbacks. Streams are added first, then comes writeHeader(), then the packets, and finish()
 * sets the chapters and writes the index. Moving that index to the front makes the muxer read its
 * own output back, which openReader() serves from the same sink at a separate position. Library
 * errors pass through check(), where a failure of the sink takes precedence.
 */
#include "Mp4Output.h"

#include "AudioChapters.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"

#include "Ffmpeg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace zv::mp4 {
namespace {

constexpr int kBuffer = 64 * 1024;

int sinkWrite(void* opaque, uint8_t* data, int size) {
    auto* sink = static_cast<AudioFileSink*>(opaque);
    // A short write counts as a failure; the muxer sees only EIO, while the sink is asked for the
    // real cause in check().
    return sink->write(data, size) == size ? size : AVERROR(EIO);
}

int64_t sinkSeek(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<AudioFileSink*>(opaque);
    // AVSEEK_SIZE asks for the length and must not move the position; AVSEEK_FORCE is only a hint,
    // stripped so that the sink gets a plain whence.
    if (whence & AVSEEK_SIZE) return sink->length();
    return sink->seek(offset, whence & ~AVSEEK_FORCE);
}

// The reading side, for the muxer's pass that moves the index to the front: a position of
// its own over the sink's data.
struct Reader {
    // Not owned: closeReader() deletes the Reader and leaves the sink open for the writing side.
    AudioFileSink* sink;
    int64_t pos = 0;
};

int readerRead(void* opaque, uint8_t* data, int size) {
    auto* r = static_cast<Reader*>(opaque);
    const int64_t n = r->sink->readAt(data, size, r->pos);
    if (n < 0) return AVERROR(EIO);
    // libavformat expects the end of data as AVERROR_EOF, not as a count of zero.
    if (n == 0) return AVERROR_EOF;
    r->pos += n;
    return int(n);
}

int64_t readerSeek(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return r->sink->length();
    case SEEK_SET: r->pos = offset; break;
    case SEEK_CUR: r->pos += offset; break;
    case SEEK_END: r->pos = r->sink->length() + offset; break;
    default: return AVERROR(EINVAL);
    }
    return r->pos;
}

// Called by the muxer when it reopens its output by name. The name is ignored, since the data is
// reached through the sink in the format's opaque field, and opening for writing is refused. Once
// the context exists it owns the buffer and the Reader, until closeReader().
int openReader(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
    auto* sink = static_cast<AudioFileSink*>(s->opaque);
    auto* buffer = static_cast<unsigned char*>(ff::av_malloc(kBuffer));
    auto* reader = new (std::nothrow) Reader{sink};
    if (!buffer || !reader) {
        ff::av_free(buffer);
        delete reader;
        return AVERROR(ENOMEM);
    }
    *pb = ff::avio_alloc_context(buffer, kBuffer, 0, reader, readerRead, nullptr, readerSeek);
    if (!*pb) {
        ff::av_free(buffer);
        delete reader;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int closeReader(AVFormatContext*, AVIOContext* pb) {
    if (!pb) return 0;
    delete static_cast<Reader*>(pb->opaque);
    // Freed through the context, because libavformat may have replaced the buffer it was given.
    ff::av_freep(&pb->buffer);
    ff::avio_context_free(&pb);
    return 0;
}

}  // namespace

QString avText(int rc) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    ff::av_strerror(rc, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

Output::Output(AudioFileSink& sink) : sink_(sink) {
    check(ff::avformat_alloc_output_context2(&format_, nullptr, "ipod", nullptr),
          Messages::tr("нет формата MP4"));
    auto* buffer = static_cast<unsigned char*>(ff::av_malloc(kBuffer));
    io_ = ff::avio_alloc_context(buffer, kBuffer, 1, &sink_, nullptr, sinkWrite, sinkSeek);
    if (!io_) {
        ff::av_free(buffer);
        check(AVERROR(ENOMEM), {});
    }
    format_->pb = io_;
    // Tells libavformat that io_ belongs to the caller, so the destructor here has to free it.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->opaque = &sink_;
    format_->io_open = openReader;
    format_->io_close2 = closeReader;
}

Output::~Output() {
    if (format_) ff::avformat_free_context(format_);
    if (io_) {
        ff::av_freep(&io_->buffer);
        ff::avio_context_free(&io_);
    }
}

AVStream* Output::addStream() {
    AVStream* s = ff::avformat_new_stream(format_, nullptr);
    if (!s) check(AVERROR(ENOMEM), {});
    return s;
}

void Output::writeHeader() {
    AVDictionary* options = nullptr;
    // Faststart moves the index ahead of the media data once the trailer is written; this is the
    // pass that needs openReader().
    ff::av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = ff::avformat_write_header(format_, &options);
    // Freed before check(), which may throw; the muxer leaves the options it did not use in the
    // dictionary.
    ff::av_dict_free(&options);
    check(rc, Messages::tr("заголовок MP4"));
}

// Replaces the whole list. Everything is allocated with the av_ functions because the format
// context frees its chapters itself.
void Output::setChapters(const std::vector<ChapterMark>& chapters) {
    for (unsigned i = 0; i < format_->nb_chapters; ++i) {
        ff::av_dict_free(&format_->chapters[i]->metadata);
        ff::av_freep(&format_->chapters[i]);
    }
    ff::av_freep(&format_->chapters);
    format_->nb_chapters = 0;
    if (chapters.empty()) return;
    format_->chapters =
        static_cast<AVChapter**>(ff::av_calloc(chapters.size(), sizeof(AVChapter*)));
    if (!format_->chapters) check(AVERROR(ENOMEM), {});
    for (const ChapterMark& c : chapters) {
        auto* ch = static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter)));
        if (!ch) check(AVERROR(ENOMEM), {});
        // Counted as soon as it is stored, so that a throw later in the loop leaves a list the
        // context can still free.
        format_->chapters[format_->nb_chapters++] = ch;
        ch->id = format_->nb_chapters;
        ch->time_base = AVRational{1, 1000};
        ch->start = int64_t(std::llround(c.startSeconds * 1000));
        // An end before the start, such as one left at 0, becomes the start. With a start of
        // 12.3456 s and an end of 0, both are 12346 ms.
        ch->end = std::max(ch->start, int64_t(std::llround(c.endSeconds * 1000)));
        if (!c.title.isEmpty())
            ff::av_dict_set(&ch->metadata, "title", c.title.toUtf8().constData(), 0);
    }
}

// The chapters have to be in place before the trailer, which writes them with the index. The flush
// then pushes the last buffered bytes into the sink, so that a failure on them is still seen by
// the two checks after it.
void Output::finish(const std::vector<ChapterMark>& chapters, double totalSeconds) {
    setChapters(chaptersForFile(chapters, totalSeconds));
    check(ff::av_write_trailer(format_), Messages::tr("индекс MP4"));
    ff::avio_flush(io_);
    sink_.throwIfFailed();
    if (io_->error < 0) check(io_->error, Messages::tr("запись MP4"));
}

void Output::check(int rc, const QString& what) {
    if (rc >= 0) return;
    sink_.throwIfFailed();  // a system error says more than the library's code
    sink_.fail(Messages::tr("ошибка MP4: %1 (%2)").arg(what, avText(rc)));
}

}  // namespace zv::mp4
