// A book recorded into one file carries its chapter marks where each chapter's text begins
// in the audio: ID3v2 chapter frames in an MP3, a chapter track and a chpl atom in an M4B.
#include "Mp4Atoms.h"
#include "Prose.h"
#include "SpeechRig.h"

#include "AudioChapters.h"
#include "AudioFileWriter.h"
#include "AudioTags.h"
#include "Cp1251.h"
#include "Error.h"
#include "Mp4Boxes.h"
#include "ParallelRecording.h"
#include "TextToSpeech.h"

#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

constexpr int kMp3 = 1, kM4b = 7, kWav = 0;

struct Heading {
    const char* title;
    qsizetype offset;
};

// The chapters whose headings lie in the text, with their offsets.
std::vector<ChapterMark> chaptersOf(const std::string& text, const std::vector<const char*>& titles) {
    std::vector<ChapterMark> out;
    for (const char* t : titles) {
        const std::size_t at = text.find(cp1251(t));
        EXPECT_NE(at, std::string::npos) << t;
        out.push_back({QString::fromUtf8(t), 0, 0, qsizetype(at)});
    }
    return out;
}

// Players that read only QuickTime chapters find a text track with one sample each; the
// audio's chapter reference names that track.
void expectChapterTrack(const QString& path, int chapters) {
    const ProbedChapterTrack track = ffprobeChapterTrack(path);
    EXPECT_EQ(track.samples, chapters) << "QuickTime chapter track";
    EXPECT_FALSE(track.danglingReference);
}

struct FormatCase {
    int format;
    const char* name;
};

class ChaptersInOneFile : public ::testing::TestWithParam<FormatCase> {};

// The scripted engine speaks every word for 100 ms: a chapter begins at 0.1 s times the
// words before it.
TEST_P(ChaptersInOneFile, EachChapterBeginsWhereItsTextIsSpoken) {
    QTemporaryDir dir;
    Rig rig({.wordMs = 100, .silence = true});
    rig.tts->setVoice(0);
    rig.tts->setFileFormat(GetParam().format);
    rig.tts->setQuality(0);
    const std::string text = cp1251(
        "Пролог\r\nРаз два три.\r\nГлава первая\r\nЧетыре пять шесть семь восемь девять.\r\n"
        "Глава вторая\r\nДесять одиннадцать.\r\nЭпилог\r\nДвенадцать.");
    SpeechRequest request = rig.tts->request(text);
    request.tags = AudioTags{.album = QStringLiteral("Книга"), .title = QStringLiteral("Книга"),
                             .artist = QStringLiteral("голос")};
    request.chapters = chaptersOf(text, {"Пролог", "Глава первая", "Глава вторая", "Эпилог"});
    const QString path = dir.filePath(QStringLiteral("Книга.") + GetParam().name);
    request.fileName = path;
    ASSERT_TRUE(rig.tts->record(request));

    const std::vector<ProbedChapter> got = ffprobeChapters(path);
    ASSERT_EQ(got.size(), 4u);
    if (GetParam().format == kM4b) expectChapterTrack(path, 4);
    const double expected[] = {0, 0.4, 1.2, 1.6};  // words before: 0, 4, 12, 16
    // The last one ends with the file, which for MP3 holds the encoder's delay and padding.
    const double total =
        ffprobe(path)[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
    EXPECT_NEAR(total, 1.8, GetParam().format == kMp3 ? 0.2 : 0.05);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].title, request.chapters[i].title);
        EXPECT_NEAR(got[i].start, expected[i], 0.1);
        EXPECT_NEAR(got[i].end, i + 1 < got.size() ? expected[i + 1] : total, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ChaptersInOneFile,
                         ::testing::Values(FormatCase{kMp3, "MP3"}, FormatCase{kM4b, "M4B"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With workers, each piece's words are heard after the pieces before it: a chapter begins
// where the recording of the text before it ends.
TEST(ChaptersInOneFile, ParallelRecordingPlacesThemAfterThePiecesBefore) {
    QTemporaryDir dir;
    TCTextToSpeech& tts = sharedComponent();
    tts.recordingWorkers()->setCount(3);
    const std::string one = cp1251("Глава первая\r\n") + prose(12);
    const std::string two = cp1251("Глава вторая\r\n") + prose(10);
    const std::string three = cp1251("Глава третья\r\n") + prose(8);
    const std::string text = one + two + three;
    ASSERT_GT(text.size(), 3 * 2000u) << "too short for several pieces";

    // Where the chapters should begin: the first sound in the file after the length of the
    // text before each, recorded alone.
    tts.setFileFormat(kWav);
    tts.setQuality(4);  // 16-bit PCM, 16 kHz
    const auto seconds = [&](const std::string& part) {
        const QString wav = dir.filePath(QStringLiteral("part.wav"));
        EXPECT_TRUE(tts.SpeakToFile(part, wav, 0));
        return audioFileSeconds(wav, AudioFormat::Wav, 4);
    };
    const std::vector<double> before{0, seconds(one), seconds(one + two)};
    // The first sound after the pause that ends the text before (whose length may differ a
    // little in the whole recording: the pieces are cut elsewhere).
    const auto soundAfter = [](const std::vector<int16_t>& s, double from) {
        const auto quiet = [&](std::size_t i) { return std::abs(int(s[i])) < 1000; };
        std::size_t i = std::size_t(std::max(0.0, from - 0.1) * 22050);
        for (std::size_t run = 0; i < s.size() && run < 2205; ++i) run = quiet(i) ? run + 1 : 0;
        while (i < s.size() && quiet(i)) ++i;
        return from == 0 ? 0.0 : double(i) / 22050;
    };

    // MP3 and M4B at 64 kbit/s: the readers drop the encoders' delay.
    for (const auto& [format, name, quality] :
         {std::tuple{kMp3, "MP3", 4}, std::tuple{kM4b, "M4B", 2}}) {
        SCOPED_TRACE(name);
        tts.setFileFormat(format);
        tts.setQuality(quality);
        SpeechRequest request = tts.request(text);
        request.tags = AudioTags{.album = QStringLiteral("Книга"), .title = QStringLiteral("Книга")};
        request.chapters = chaptersOf(text, {"Глава первая", "Глава вторая", "Глава третья"});
        const QString path = dir.filePath(QStringLiteral("Книга.") + name);
        request.fileName = path;
        ASSERT_TRUE(tts.record(request));
        EXPECT_GT(tts.recordingWorkers()->lastCosts().pieces, 3);
        const std::vector<int16_t> audio = decodeToEngineRate(path, false, 0);
        const std::vector<ProbedChapter> got = ffprobeChapters(path);
        ASSERT_EQ(got.size(), 3u);
        if (format == kM4b) expectChapterTrack(path, 3);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].title, request.chapters[i].title) << i;
            EXPECT_NEAR(got[i].start, soundAfter(audio, before[i]), 0.1) << i;
        }
    }
    tts.recordingWorkers()->setCount(0);
    tts.setFileFormat(kWav);
    tts.setQuality(0);
}

// A chapter past the last word (its heading is the text's end) begins at the end; marks
// that come before a chapter's text do not move it.
TEST(ChapterClock, PlacesEachChapterAtTheFirstWordOfItsText) {
    ChapterClock clock({{QStringLiteral("b"), 0, 0, 10}, {QStringLiteral("a"), 0, 0, 0},
                        {QStringLiteral("c"), 0, 0, 100}, {QStringLiteral("given"), 0.5, 0, -1}},
                       1000);
    clock.mark(0, 20);
    clock.mark(5, 300);
    clock.mark(12, 1500);  // the first word at or after offset 10
    clock.mark(40, 2500);
    const std::vector<ChapterMark> placed = clock.placed(3.0);
    ASSERT_EQ(placed.size(), 4u);
    const std::pair<const char*, double> expected[] = {
        {"a", 0.02}, {"given", 0.5}, {"b", 1.5}, {"c", 3.0}};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].title, QString::fromLatin1(expected[i].first)) << i;
        EXPECT_DOUBLE_EQ(placed[i].startSeconds, expected[i].second) << i;
        EXPECT_DOUBLE_EQ(placed[i].endSeconds, i + 1 < placed.size() ? expected[i + 1].second : 3.0);
    }
}

// An M4B as audiobook players read it: AAC, the tags, the cover, the audiobook media type,
// the chapters both as a chapter track and as a chpl atom, and the index before the audio.
TEST(M4bFile, HoldsChaptersTagsCoverAndItsIndexAtTheFront) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Книга.M4B"));
    const std::vector<int16_t> speech = russianSpeech(QStringLiteral(
        "Глава первая. Мороз и солнце, день чудесный. Глава вторая. Ещё ты дремлешь, друг "
        "прелестный."));
    ASSERT_GT(speech.size(), 22050u);
    const double seconds = double(speech.size()) / 22050;
    // A PNG of one pixel.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    AudioTags tags{.album = QStringLiteral("Повести"), .title = QStringLiteral("Повести"),
                   .artist = QStringLiteral("А. Пушкин"), .track = 1, .trackCount = 1,
                   .albumArtist = QStringLiteral("А. Пушкин"), .performer = QStringLiteral("Ирина"),
                   .genre = QStringLiteral("Аудиокнига"), .year = 1831, .cover = png,
                   .coverMime = QStringLiteral("image/png")};
    {
        AudioFileWriter writer(path, AudioFormat::M4b, 2, 22050);
        writer.setChapters({{QStringLiteral("Глава первая"), 0, 0},
                            {QStringLiteral("Глава вторая"), seconds / 2, 0}});
        writeAll(writer, speech);
        writer.complete();
        writer.commit([&](const QString& open) { writeTags(open, AudioFormat::M4b, tags); });
    }
    const QJsonObject probe = ffprobe(path);
    const QJsonArray streams = probe[QStringLiteral("streams")].toArray();
    ASSERT_FALSE(streams.isEmpty());
    EXPECT_EQ(streams.at(0).toObject()[QStringLiteral("codec_name")].toString(), "aac");
    EXPECT_NEAR(probe[QStringLiteral("format")].toObject()[QStringLiteral("duration")]
                    .toString()
                    .toDouble(),
                seconds, 0.03);
    QStringList codecs;
    for (const auto& s : streams) codecs << s.toObject()[QStringLiteral("codec_name")].toString();
    EXPECT_TRUE(codecs.contains("png")) << codecs.join(',').toStdString() << ": no cover";

    const QMap<QString, QString> got = ffprobeTags(path);
    const std::pair<const char*, QString> expected[] = {
        {"album", tags.album},          {"title", tags.title},
        {"artist", tags.artist},        {"album_artist", tags.albumArtist},
        {"composer", tags.performer},   {"genre", tags.genre},
        {"date", QStringLiteral("1831")}, {"track", QStringLiteral("1/1")},
        {"media_type", QStringLiteral("2")}};
    for (const auto& [key, value] : expected) EXPECT_EQ(got.value(key), value) << key;

    const std::vector<ProbedChapter> chapters = ffprobeChapters(path);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[1].title, QStringLiteral("Глава вторая"));
    EXPECT_NEAR(chapters[1].start, seconds / 2, 0.01);
    EXPECT_NEAR(chapters[1].end, seconds, 0.05);

    const QStringList boxes = mp4Boxes(path);
    EXPECT_TRUE(boxes.contains("moov/udta/chpl")) << boxes.join(' ').toStdString();
    EXPECT_TRUE(boxes.contains("moov/trak/tref/chap")) << "no chapter track";
    EXPECT_TRUE(boxes.contains("moov/udta/meta/ilst/covr"));
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat")) << "index after the audio";
    expectChapterTrack(path, 2);
    const std::vector<ChapterMark> written =
        chaptersForFile({{QStringLiteral("Глава первая"), 0, 0},
                         {QStringLiteral("Глава вторая"), seconds / 2, 0}},
                        seconds);
    EXPECT_NO_THROW(mp4::checkChapterTables(path, written, path));

    // The check after writing sees a table that lost a chapter: the chapter reference
    // pointing nowhere (as the muxer left it when given the chapters at the header), and
    // Nero's count cut by one.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto broken = [&](const char* box, int at, char value) {
        QByteArray copy = bytes;
        const qsizetype found = copy.indexOf(box);
        EXPECT_GT(found, 0) << box;
        copy[found + 4 + at] = value;
        const QString out = dir.filePath(QStringLiteral("broken.M4B"));
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(copy);
        f.close();
        return out;
    };
    for (const auto& [box, at, value, table] :
         {std::tuple{"chap", 3, '\0', "QuickTime"}, std::tuple{"chpl", 8, '\1', "Nero"}}) {
        SCOPED_TRACE(box);
        try {
            mp4::checkChapterTables(broken(box, at, value), written, path);
            ADD_FAILURE() << "not noticed";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(table))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path));
        }
    }
}

// More chapters than Nero's table can count, and a title longer than it keeps: the
// QuickTime track holds them all whole, Nero's the first 255 with the title cut, and the
// check after writing takes that for complete.
TEST(M4bFile, ManyChaptersAndLongTitles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Книга.M4B"));
    const std::vector<int16_t> silence(22050 * 3, 0);
    std::vector<ChapterMark> chapters;
    for (int i = 0; i < 300; ++i)
        chapters.push_back({QStringLiteral("Глава %1").arg(i + 1), i * 0.01, 0});
    chapters[1].title = QString(200, QChar(0x0436));  // 400 bytes of UTF-8
    {
        AudioFileWriter writer(path, AudioFormat::M4b, 2, 22050);
        writer.setChapters(chapters);
        writeAll(writer, silence);
        writer.complete();
        writer.commit();
    }
    const std::vector<ChapterMark> written = chaptersForFile(chapters, 3.0);
    EXPECT_NO_THROW(mp4::checkChapterTables(path, written, path));
    const mp4::ChapterTables tables = mp4::readChapterTables(path);
    EXPECT_EQ(tables.quicktime.size(), 300u);
    EXPECT_EQ(tables.nero.size(), 255u);
    ASSERT_GT(tables.quicktime.size(), 1u);
    EXPECT_EQ(tables.quicktime[1].title, chapters[1].title);
    expectChapterTrack(path, 300);
}

}  // namespace
