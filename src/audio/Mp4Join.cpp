#include "Mp4Join.h"

#include "AudioChapters.h"
#include "AudioFileSink.h"
#include "AudioTagsMp4.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "Mp4Boxes.h"
#include "Mp4Samples.h"
#include "Mp4Writer.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace zv {
namespace {

[[noreturn]] void fail(const QString& target, const QString& why) {
    throw Error(Messages::tr("Не удалось объединить фрагменты в файл «%1»: %2").arg(target, why));
}

[[noreturn]] void unreadable(const QString& target, const QString& part) {
    fail(target, Messages::tr("фрагмент «%1» не читается как M4B").arg(part));
}

// What the join needs of one fragment: its audio track's tables and description, and its
// chapters; never its samples' lists, which grow with its length.
struct Fragment {
    QString path;
    mp4::AudioTables tables;
    QByteArray sampleEntry;
    std::uint32_t rate = 0;
    int channels = 0;
    std::int64_t priming = 0;  // samples before its time 0 (its edit list's media time)
    std::uint32_t firstDuration = 0;
    std::int64_t mediaDuration = 0;  // its samples' durations together
    double seconds = 0;  // its playing time
    std::vector<ChapterMark> chapters;
    // Each fragment begins with the encoder's start-up frame, which its edit list hides.
    // The first fragment's stays (the joined file's edit list hides it); the others' would
    // be heard as a gap and go.
    bool dropFirst = false;
};

// The sample entry is an AAC one: mp4a whose decoder configuration names MPEG-4 audio.
bool isAac(const QByteArray& entry) {
    if (entry.mid(4, 4) != "mp4a") return false;
    const qsizetype esds = entry.indexOf("esds");
    // The ES descriptor (tag 3), its decoder configuration (tag 4) and its object type.
    qsizetype at = esds + 8;
    const auto skipDescriptorHead = [&](char tag) {
        if (at < 0 || at >= entry.size() || entry[at] != tag) return false;
        ++at;
        for (int k = 0; k < 4 && at < entry.size(); ++k)
            if (!(std::uint8_t(entry[at++]) & 0x80)) return true;
        return false;
    };
    if (esds < 0 || !skipDescriptorHead(3)) return false;
    if (at + 3 > entry.size()) return false;
    const auto flags = std::uint8_t(entry[at + 2]);
    at += 3 + ((flags & 0x80) ? 2 : 0);
    if ((flags & 0x40) && at < entry.size()) at += 1 + std::uint8_t(entry[at]);
    if (flags & 0x20) at += 2;
    return skipDescriptorHead(4) && at < entry.size() && std::uint8_t(entry[at]) == 0x40;
}

Fragment readFragment(const QString& path, bool first, const QString& target) {
    mp4::BoxReader file(path);
    const std::optional<mp4::Movie> movie = mp4::readMovie(file, false);
    if (!movie) unreadable(target, path);
    const auto audio = std::find_if(movie->tracks.begin(), movie->tracks.end(),
                                    [](const mp4::SampleTable& t) { return t.handler == "soun"; });
    if (audio == movie->tracks.end() || !audio->stbl) unreadable(target, path);
    const std::optional<mp4::AudioTables> tables = mp4::locateTables(file, *audio->stbl);
    if (!tables || tables->samples == 0 || !isAac(audio->sampleEntry) ||
        audio->sampleEntry.size() < 36)
        unreadable(target, path);
    Fragment f;
    f.path = path;
    f.tables = *tables;
    f.sampleEntry = audio->sampleEntry;
    f.rate = audio->timescale;
    f.channels = int(mp4::BodyCursor{f.sampleEntry, 24}.be(2));
    f.priming = std::max<std::int64_t>(audio->editMediaTime, 0);
    f.mediaDuration = audio->mediaDuration;
    f.seconds = mp4::playingSeconds(*movie);
    mp4::TableReader runs(file, tables->stts, 8, 8);
    if (f.seconds < 0 || !runs.next()) unreadable(target, path);
    f.firstDuration = std::uint32_t(runs.field(4, 4));
    f.dropFirst = !first && f.priming > 0;
    const mp4::ChapterTables chapters = mp4::readChapterTables(path);
    f.chapters = chapters.quicktime.empty() ? chapters.nero : chapters.quicktime;
    return f;
}

// The joined audio, sample by sample, from the fragments' own tables.
class FragmentSamples : public mp4::SampleSource {
public:
    FragmentSamples(const std::vector<Fragment>& parts, const QString& target)
        : parts_(parts), target_(target) {}
    void forEach(const std::function<void(std::uint32_t, std::uint32_t)>& each) override {
        for (const Fragment& f : parts_) {
            mp4::BoxReader file(f.path);
            bool skip = f.dropFirst;
            const bool ok = mp4::forEachSample(file, f.tables, [&](std::uint32_t size, std::uint32_t d) {
                if (!skip) each(size, d);
                skip = false;
            });
            if (!ok) unreadable(target_, f.path);
        }
    }

private:
    const std::vector<Fragment>& parts_;
    QString target_;
};

// The chapters of the whole: each fragment's at its place, a chapter that goes on in the
// next fragment one chapter, and the book's title before the first when that starts late.
std::vector<ChapterMark> placeChapters(const std::vector<Fragment>& parts, const QString& album) {
    std::vector<ChapterMark> chapters;
    std::int64_t next = -parts.front().priming;  // the next sample's time in the whole
    for (const Fragment& f : parts) {
        const std::int64_t dropped = f.dropFirst ? std::int64_t(f.firstDuration) : 0;
        // Where the fragment's own time 0 falls in the whole: its first kept sample is
        // heard at `next`.
        const double start = double(next - (dropped - f.priming)) / f.rate;
        for (const ChapterMark& c : f.chapters) {
            if (!chapters.empty() && chapters.back().title == c.title) continue;
            chapters.push_back({c.title, start + c.startSeconds, 0});
        }
        next += f.mediaDuration - dropped;
    }
    if (chapters.empty() || chapters.front().startSeconds > 0.05)
        chapters.insert(chapters.begin(), {album, 0, 0});
    return chapters;
}

// Copies the fragments' samples in order, a bounded block at a time; returns the bytes
// copied.
std::int64_t copyAudio(const std::vector<Fragment>& parts, AudioFileSink& sink,
                       const std::function<bool()>& stopped, const QString& target) {
    constexpr std::int64_t kBlock = 1024 * 1024;
    QByteArray buffer;
    std::int64_t copied = 0;
    for (const Fragment& f : parts) {
        QFile in(f.path);
        if (!in.open(QIODevice::ReadOnly)) unreadable(target, f.path);
        // Samples that follow one another in the file are copied as one run.
        std::int64_t from = 0, to = 0;
        const auto flush = [&] {
            while (from < to) {
                if (stopped && stopped()) fail(target, Messages::tr("объединение прервано"));
                const std::int64_t n = std::min(kBlock, to - from);
                buffer.resize(qsizetype(n));
                if (!in.seek(from) || in.read(buffer.data(), n) != n) unreadable(target, f.path);
                if (sink.write(buffer.constData(), n) != n) sink.throwIfFailed();
                from += n;
                copied += n;
            }
        };
        mp4::BoxReader file(f.path);
        bool skip = f.dropFirst;
        const bool ok = mp4::forEachPlacement(file, f.tables, [&](std::int64_t at, std::uint32_t size) {
            if (skip) {
                skip = false;
                return;
            }
            if (at != to) {
                flush();
                from = to = at;
            }
            to += size;
        });
        if (!ok) unreadable(target, f.path);
        flush();
    }
    return copied;
}

std::vector<Fragment> readFragments(const QStringList& parts, const QString& target,
                                    const std::function<bool()>& stopped) {
    std::vector<Fragment> out;
    for (const QString& p : parts) {
        if (stopped && stopped()) fail(target, Messages::tr("объединение прервано"));
        out.push_back(readFragment(p, out.empty(), target));
        const Fragment& f = out.back();
        if (f.rate != out.front().rate || f.channels != out.front().channels)
            fail(target, Messages::tr("фрагмент «%1» записан в другом качестве").arg(p));
    }
    return out;
}

}  // namespace

void joinMp4Files(const QStringList& parts, const QString& target,
                  const std::function<bool()>& stopped) {
    if (parts.isEmpty()) fail(target, Messages::tr("нет фрагментов"));
    AudioTags tags;
    if (!readMp4Tags(parts.front(), tags)) unreadable(target, parts.front());
    const std::vector<Fragment> fragments = readFragments(parts, target, stopped);
    double expected = 0;
    for (const Fragment& f : fragments) expected += f.seconds;
    const std::uint32_t rate = fragments.front().rate;

    FragmentSamples samples(fragments, target);
    mp4::MovieDescription movie;
    movie.sampleEntry = fragments.front().sampleEntry;
    movie.rate = rate;
    movie.priming = fragments.front().priming;
    const std::vector<ChapterMark> chapters = placeChapters(fragments, tags.album);
    tags.title = tags.album.isEmpty() ? tags.title : tags.album;
    tags.track = 1;
    tags.trackCount = 1;
    movie.tags = tags;
    // The length as the whole's samples give it, less the hidden start.
    std::int64_t media = -movie.priming;
    for (const Fragment& f : fragments)
        media += f.mediaDuration - (f.dropFirst ? std::int64_t(f.firstDuration) : 0);
    const double total = double(media) / rate;
    movie.chapters = chaptersForFile(chapters, total);

    AudioFileSink sink(target);
    mp4::MovieHeader header(movie, samples);
    const bool written = header.write([&](const char* data, std::int64_t n) {
        if (sink.write(data, n) != n) sink.throwIfFailed();
    });
    if (!written || copyAudio(fragments, sink, stopped, target) != header.audioBytes())
        fail(target, Messages::tr("фрагменты изменились во время объединения"));
    sink.complete();
    sink.commit([&](const QString& open) {
        // Checked as a player reads it before it takes its name.
        const double seconds = mp4::playingSeconds(open);
        const double slack = double(parts.size()) * 1024.0 / rate + 0.05;
        if (std::abs(seconds - expected) > slack)
            fail(target, Messages::tr("его длительность %1 с, а у фрагментов вместе %2 с")
                             .arg(seconds, 0, 'f', 2)
                             .arg(expected, 0, 'f', 2));
        mp4::checkChapterTables(open, movie.chapters, target);
    });
}

}  // namespace zv
