// Joining M4B fragments into one book: players decode the whole of it, its chapters, tags
// and cover are those of the fragments, and its header describes every sample where it is,
// also when the audio lies past 4 GiB and needs 64-bit chunk offsets.
#include "AudioFileWriter.h"
#include "AudioFiles.h"
#include "AudioTagsMp4.h"
#include "Error.h"
#include "Mp4Atoms.h"
#include "Mp4Boxes.h"
#include "Mp4Join.h"
#include "Mp4Writer.h"
#include "Programs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace zv;
using namespace zv::test;

namespace {

struct FragmentSpec {
    double seconds;
    std::vector<ChapterMark> chapters;  // start seconds in the fragment
};

AudioTags bookTags() {
    AudioTags t;
    t.title = QString::fromUtf8("Фрагмент");
    t.album = QString::fromUtf8("Книга");
    t.artist = QString::fromUtf8("Автор");
    t.performer = QString::fromUtf8("Чтец");
    t.genre = QString::fromUtf8("Проза");
    t.year = 1999;
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer png(&t.cover);
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    t.coverMime = QStringLiteral("image/png");
    return t;
}

// A fragment as a recording writes it: a tone at the quality's rate, its chapters, the tags.
void writeFragment(const QString& path, int quality, const FragmentSpec& spec) {
    const QualityInfo q = qualitiesFor(AudioFormat::M4b)[size_t(quality)];
    std::vector<int16_t> tone(size_t(std::lround(spec.seconds * q.sampleRate)));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(double(i) * 2 * M_PI * 330 / q.sampleRate));
    AudioFileWriter writer(path, AudioFormat::M4b, quality, q.sampleRate);
    writeAll(writer, tone);
    writer.setChapters(spec.chapters);
    writer.complete();
    writer.commit([&](const QString& open) { writeMp4Tags(open, bookTags(), path); });
}

QStringList writeFragments(const QTemporaryDir& dir, int quality, const std::vector<FragmentSpec>& specs) {
    QStringList parts;
    for (size_t i = 0; i < specs.size(); ++i) {
        parts << dir.filePath(QStringLiteral("%1 Книга.M4B").arg(i));
        writeFragment(parts.back(), quality, specs[i]);
    }
    return parts;
}

// Samples of the first channel as ffmpeg decodes the audio, and what it said on the way.
struct Decoded {
    qint64 samples = -1;
    QByteArray errors;
};

Decoded decodeAll(const QString& path) {
    const ProcessResult r = runProgram(
        QStringLiteral("ffmpeg"), {"-v", "error", "-xerror", "-i", path, "-map", "0:a", "-ac", "1",
                                   "-f", "s16le", "-"});
    return {r.exitCode == 0 ? qint64(r.out.size() / 2) : -1, r.err};
}

double streamSeconds(const QString& path) {
    return ffprobe(path)[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
}

ChapterMark chapter(const char* title, double at) { return {QString::fromUtf8(title), at, 0}; }

TEST(Mp4Join, TheBookDecodesWholeWithTheFragmentsChaptersTagsAndCover) {
    QTemporaryDir dir;
    // The second fragment goes on with the first one's last chapter: one chapter.
    const std::vector<FragmentSpec> specs{
        {1.3, {chapter("Начало", 0), chapter("Вторая", 0.8)}},
        {0.7, {chapter("Вторая", 0)}},
        {2.1, {chapter("Третья", 0), chapter("Четвёртая", 1.5)}}};
    for (const int quality : {0, 3}) {  // mono 22 kHz, stereo 44 kHz
        SCOPED_TRACE(quality);
        const QStringList parts = writeFragments(dir, quality, specs);
        const QString book = dir.filePath(QStringLiteral("Книга.M4B"));
        joinMp4Files(parts, book);

        const Decoded whole = decodeAll(book);
        EXPECT_TRUE(whole.errors.isEmpty()) << whole.errors.toStdString();
        qint64 apart = 0;
        double seconds = 0;
        std::vector<double> starts;  // of each fragment in the book
        for (const QString& p : parts) {
            starts.push_back(seconds);
            apart += decodeAll(p).samples;
            seconds += streamSeconds(p);
        }
        EXPECT_EQ(whole.samples, apart) << "every sample of every fragment, none twice";
        const double frame = 1024.0 / qualitiesFor(AudioFormat::M4b)[size_t(quality)].sampleRate;
        EXPECT_NEAR(streamSeconds(book), seconds, 3 * frame);

        const std::vector<ProbedChapter> got = ffprobeChapters(book);
        const std::pair<const char*, double> want[] = {{"Начало", 0},
                                                       {"Вторая", 0.8},
                                                       {"Третья", starts[2]},
                                                       {"Четвёртая", starts[2] + 1.5}};
        ASSERT_EQ(got.size(), std::size(want));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].title, QString::fromUtf8(want[i].first)) << i;
            EXPECT_NEAR(got[i].start, want[i].second, frame + 0.002) << i;
        }
        EXPECT_NEAR(got.back().end, streamSeconds(book), 0.002);

        AudioTags tags;
        ASSERT_TRUE(readMp4Tags(book, tags));
        const AudioTags source = bookTags();
        EXPECT_EQ(tags.title, source.album) << "the book is titled by its album";
        EXPECT_EQ(tags.album, source.album);
        EXPECT_EQ(tags.artist, source.artist);
        EXPECT_EQ(tags.performer, source.performer);
        EXPECT_EQ(tags.genre, source.genre);
        EXPECT_EQ(tags.year, source.year);
        EXPECT_EQ(std::pair(tags.track, tags.trackCount), std::pair(1, 1));
        EXPECT_EQ(tags.cover, source.cover);
        EXPECT_EQ(tags.coverMime, source.coverMime);
        EXPECT_EQ(ffprobeTags(book).value("media_type"), "2");

        const QStringList boxes = mp4Boxes(book);
        EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat")) << "it plays while it is read";
        EXPECT_TRUE(boxes.contains("moov/udta/chpl"));
        EXPECT_TRUE(boxes.contains("moov/trak/tref/chap"));
        for (const QString& p : parts) QFile::remove(p);
    }
}

// More chapters than Nero's table holds: the QuickTime track keeps them all, Nero's table
// the first 255.
TEST(Mp4Join, ChaptersPastNerosLimitStayInTheChapterTrack) {
    QTemporaryDir dir;
    std::vector<FragmentSpec> specs(2, FragmentSpec{1.6, {}});
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 150; ++c)
            specs[size_t(f)].chapters.push_back(
                {QString::fromUtf8("Глава %1").arg(f * 150 + c + 1), c * 0.01, 0});
    const QStringList parts = writeFragments(dir, 1, specs);
    const QString book = dir.filePath(QStringLiteral("Книга.M4B"));
    joinMp4Files(parts, book);

    const std::vector<ProbedChapter> got = ffprobeChapters(book);
    ASSERT_EQ(got.size(), 300u);
    const double second = streamSeconds(parts[0]);
    for (size_t i = 0; i < got.size(); i += 37) {
        EXPECT_EQ(got[i].title, QString::fromUtf8("Глава %1").arg(i + 1)) << i;
        EXPECT_NEAR(got[i].start, (i >= 150 ? second : 0) + double(i % 150) * 0.01, 0.05) << i;
    }
    const mp4::ChapterTables tables = mp4::readChapterTables(book);
    ASSERT_EQ(tables.nero.size(), mp4::kNeroChapterLimit);
    EXPECT_EQ(tables.nero.back().title, QString::fromUtf8("Глава 255"));
    EXPECT_TRUE(decodeAll(book).errors.isEmpty());
}

// What cannot be joined leaves nothing under the book's name, and says why naming it.
TEST(Mp4Join, WhatCannotBeJoinedLeavesNoBook) {
    QTemporaryDir dir;
    const QStringList parts = writeFragments(dir, 1, {{0.5, {}}, {0.5, {}}});
    const QString other = dir.filePath(QStringLiteral("другое.M4B"));
    writeFragment(other, 3, {0.5, {}});
    const QString text = dir.filePath(QStringLiteral("текст.M4B"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an mp4 file at all");
    }
    struct Case {
        const char* what;
        QStringList parts;
        std::function<bool()> stopped;
        const char* reason;
    };
    const Case cases[] = {
        {"another quality", {parts[0], other}, {}, "другом качестве"},
        {"not an MP4", {parts[0], text}, {}, "не читается как M4B"},
        {"stopped", parts, [] { return true; }, "прервано"},
    };
    const QString book = dir.filePath(QStringLiteral("Книга.M4B"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString message;
        try {
            joinMp4Files(c.parts, book, c.stopped);
        } catch (const Error& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(book) && message.contains(QString::fromUtf8(c.reason)))
            << message.toStdString();
        EXPECT_FALSE(QFile::exists(book));
    }
}

// Samples of given sizes and durations, as often as asked.
class ListedSamples : public mp4::SampleSource {
public:
    ListedSamples(std::vector<std::uint32_t> sizes, std::vector<std::uint32_t> durations)
        : sizes(std::move(sizes)), durations(std::move(durations)) {}
    void forEach(const std::function<void(std::uint32_t, std::uint32_t)>& each) override {
        for (size_t i = 0; i < sizes.size(); ++i) each(sizes[i], durations[i]);
    }
    std::vector<std::uint32_t> sizes, durations;
};

// The header read back describes every sample at its place: stco while the audio ends
// within 4 GiB, co64 past it. Only the header is written; the file is made as long as the
// audio would make it (a hole, no disk space).
TEST(Mp4Join, TheHeaderPlacesEverySampleWithOffsetsWideEnoughForTheAudio) {
    QTemporaryDir dir;
    // An AAC sample entry as the encoder writes it, from a fragment of our own.
    const QString fragment = dir.filePath(QStringLiteral("f.M4B"));
    writeFragment(fragment, 0, {0.2, {}});
    mp4::BoxReader fr(fragment);
    const QByteArray entry = mp4::readMovie(fr, false)->tracks.front().sampleEntry;
    struct Case {
        const char* what;
        std::uint32_t size;     // of every sample but the last
        std::int64_t samples;
        bool wide;
    };
    const Case cases[] = {
        {"a short book", 300, 1000, false},
        {"chunks of their own and a short last one", 211, 64 * 5 + 3, false},
        {"audio past 4 GiB", 600'000'000, 200, true},  // 120 GB of audio, two chunks and a bit
        {"audio just within 4 GiB", 21'000'000, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> sizes(size_t(c.samples), c.size), durations(size_t(c.samples), 1024);
        sizes.back() = 17;
        durations.back() = 300;
        durations[5] = 1000;  // a run of its own
        ListedSamples audio(sizes, durations);
        mp4::MovieDescription d;
        d.sampleEntry = entry;
        d.rate = 22050;
        d.priming = 1024;
        d.chapters = {chapter("Одна", 0)};
        d.chapters.back().endSeconds = 1;
        mp4::MovieHeader header(d, audio);
        EXPECT_EQ(header.wideOffsets(), c.wide);
        const QString path = dir.filePath(QStringLiteral("header.M4B"));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(header.write([&](const char* p, std::int64_t n) { out.write(p, n); }));
            ASSERT_EQ(out.size(), header.size());
            ASSERT_TRUE(out.resize(header.size() + header.audioBytes()));
        }
        mp4::BoxReader file(path);
        const std::optional<mp4::Movie> movie = mp4::readMovie(file, true);
        ASSERT_TRUE(movie);
        const mp4::SampleTable& t = movie->tracks.front();
        ASSERT_EQ(t.handler, "soun");
        EXPECT_EQ(t.sizes, sizes);
        EXPECT_EQ(t.durations, durations);
        ASSERT_EQ(t.offsets.size(), sizes.size());
        std::int64_t at = header.size();
        for (size_t i = 0; i < sizes.size(); at += sizes[i++])
            if (t.offsets[i] != at) {
                ADD_FAILURE() << "sample " << i << " at " << t.offsets[i] << ", not " << at;
                break;
            }
        EXPECT_EQ(file.find(*t.stbl, "co64").has_value(), c.wide);
        EXPECT_EQ(file.find(*t.stbl, "stco").has_value(), !c.wide);
        EXPECT_NEAR(mp4::playingSeconds(path),
                    double(std::accumulate(durations.begin(), durations.end(), std::int64_t(0)) - 1024) / 22050,
                    0.002);
    }
}

}  // namespace
