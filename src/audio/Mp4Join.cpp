#include "Mp4Join.h"

#include "AudioChapters.h"
#include "AudioFileSink.h"
#include "MessageTranslation.h"
#include "Mp4Boxes.h"
#include "AudioTagsMp4.h"
#include "Error.h"
#include "Mp4Output.h"

#include <QFile>
#include <cmath>
#include <memory>

#include "Ffmpeg.h"

namespace zv {
namespace {

[[noreturn]] void fail(const QString& target, const QString& why) {
    throw Error(Messages::tr("Не удалось объединить фрагменты в файл «%1»: %2").arg(target, why));
}

struct Input {
    AVFormatContext* ic = nullptr;
    int stream = -1;
    Input(const QString& path, const QString& target) {
        if (ff::avformat_open_input(&ic, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            ic = nullptr;
        if (ic) stream = ff::av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (!ic || stream < 0 || ic->streams[stream]->codecpar->codec_id != AV_CODEC_ID_AAC)
            fail(target, Messages::tr("фрагмент «%1» не читается как M4B").arg(path));
    }
    ~Input() {
        if (ic) ff::avformat_close_input(&ic);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
};

}  // namespace

void joinMp4Files(const QStringList& parts, const QString& target,
                  const std::function<bool()>& stopped) {
    if (parts.isEmpty()) fail(target, Messages::tr("нет фрагментов"));
    AudioTags tags;
    if (!readMp4Tags(parts.front(), tags))
        fail(target, Messages::tr("фрагмент «%1» не читается как M4B").arg(parts.front()));
    double expected = 0;
    for (const QString& p : parts) {
        const double s = mp4Seconds(p);
        if (s < 0) fail(target, Messages::tr("фрагмент «%1» не читается как M4B").arg(p));
        expected += s;
    }

    AudioFileSink sink(target);
    std::vector<ChapterMark> chapters;
    int rate = 0;
    double total = 0;
    {
        mp4::Output out(sink);
        AVStream* stream = nullptr;
        AVPacket* packet = ff::av_packet_alloc();
        if (!packet) out.check(AVERROR(ENOMEM), {});
        const std::unique_ptr<AVPacket, void (*)(AVPacket*)> guard(
            packet, [](AVPacket* p) { ff::av_packet_free(&p); });
        int64_t next = 0;  // the next packet's time in the whole, in samples
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Input in(parts[i], target);
            AVStream* source = in.ic->streams[in.stream];
            if (i == 0) {
                rate = source->codecpar->sample_rate;
                stream = out.addStream();
                out.check(ff::avcodec_parameters_copy(stream->codecpar, source->codecpar), {});
                stream->codecpar->codec_tag = 0;
                stream->time_base = AVRational{1, rate};
                out.writeHeader();
            } else if (source->codecpar->sample_rate != rate ||
                       source->codecpar->ch_layout.nb_channels !=
                           stream->codecpar->ch_layout.nb_channels) {
                fail(target, Messages::tr("фрагмент «%1» записан в другом качестве").arg(parts[i]));
            }
            // Each fragment begins with the encoder's start-up frame, which the file's edit
            // list hides. The first fragment's stays (the joined file's edit list hides it);
            // the others' would be heard as a gap and go.
            bool first = true;
            bool started = false;
            double start = 0;  // where the fragment's own time 0 falls in the whole
            for (;;) {
                if (stopped && stopped()) fail(target, Messages::tr("объединение прервано"));
                const int rc = ff::av_read_frame(in.ic, packet);
                if (rc == AVERROR_EOF) break;
                if (rc < 0)
                    fail(target, Messages::tr("фрагмент «%1» не читается (%2)")
                                     .arg(parts[i], mp4::avText(rc)));
                if (packet->stream_index != in.stream) {
                    ff::av_packet_unref(packet);
                    continue;
                }
                const int64_t pts =
                    ff::av_rescale_q(packet->pts, source->time_base, stream->time_base);
                const int64_t duration =
                    ff::av_rescale_q(packet->duration, source->time_base, stream->time_base);
                if (i == 0 && first) next = pts;  // the start-up frame lies before 0
                const bool skip = i > 0 && first && pts < 0;
                first = false;
                if (skip) {
                    ff::av_packet_unref(packet);
                    continue;
                }
                if (!started) {
                    start = double(next - pts) / rate;
                    started = true;
                }
                packet->pts = packet->dts = next;
                packet->duration = duration;
                packet->stream_index = stream->index;
                packet->pos = -1;
                next += duration;
                out.check(ff::av_interleaved_write_frame(out.context(), packet),
                          Messages::tr("запись звука"));
            }
            for (unsigned c = 0; c < in.ic->nb_chapters; ++c) {
                const AVChapter* ch = in.ic->chapters[c];
                const AVDictionaryEntry* t = ff::av_dict_get(ch->metadata, "title", nullptr, 0);
                const QString title = t ? QString::fromUtf8(t->value) : QString();
                const double at = start + double(ch->start) * av_q2d(ch->time_base);
                // A chapter that goes on in the next fragment is one chapter.
                if (!chapters.empty() && chapters.back().title == title) continue;
                chapters.push_back({title, at, 0});
            }
        }
        if (chapters.empty() || chapters.front().startSeconds > 0.05)
            chapters.insert(chapters.begin(), {tags.album, 0, 0});
        total = double(next) / rate;
        out.finish(chapters, total);
    }
    sink.complete();

    tags.title = tags.album.isEmpty() ? tags.title : tags.album;
    tags.track = 1;
    tags.trackCount = 1;
    sink.commit([&](const QString& open) {
        writeMp4Tags(open, tags, target);
        // Checked as a player reads it before it takes its name.
        const double seconds = mp4Seconds(open);
        const double slack = double(parts.size()) * 1024.0 / rate + 0.05;
        if (std::abs(seconds - expected) > slack)
            fail(target, Messages::tr("его длительность %1 с, а у фрагментов вместе %2 с")
                             .arg(seconds, 0, 'f', 2)
                             .arg(expected, 0, 'f', 2));
        mp4::checkChapterTables(open, chaptersForFile(chapters, total), target);
    });
}

}  // namespace zv
