// Tags of recorded files, written with TagLib into files the recorder made in every
// format, and read back by a real reader (ffprobe); the files still play as long as before.
#include "AudioFiles.h"

#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "AudioTags.h"
#include "Error.h"
#include "FileBytes.h"

#include <QJsonArray>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>

using zv::test::ffprobeTags;
using zv::test::ProcessResult;
using zv::test::runProgram;

namespace {
constexpr int kRate = 22050;
constexpr zv::AudioFormat kTagged[] = {zv::AudioFormat::Wav, zv::AudioFormat::Mp3,
                                       zv::AudioFormat::Wma, zv::AudioFormat::Ogg,
                                       zv::AudioFormat::Aiff};

// The quality a test records in: the default (entry 4), or the last of a shorter list.
int qualityIndex(zv::AudioFormat format) {
    return std::min<int>(4, int(zv::qualitiesFor(format).size()) - 1);
}

// One second of a 440 Hz tone, written as the recorder writes it.
QString record(const QString& path, zv::AudioFormat format, int quality) {
    std::vector<int16_t> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
    zv::AudioFileWriter writer(path, format, quality, kRate);
    writer.write(tone.data(), tone.size());
    writer.finish();
    return path;
}

double probeSeconds(const QString& path, const QStringList& before = {}) {
    const ProcessResult r = runProgram(
        "ffprobe", before + QStringList{"-v", "error", "-show_entries", "format=duration", "-of",
                                        "default=nw=1:nk=1", path});
    return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed().toDouble() : -1;
}

TEST(AudioTags, EachTaggedFormatCarriesTheFourTagsPlayersRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zv::AudioTags tags;
    tags.album = QString::fromUtf8("Война и мир");
    tags.title = QString::fromUtf8("0012-0307 Война и мир");
    tags.artist = QString::fromUtf8("Русский (ru)");
    tags.track = 7;
    for (zv::AudioFormat format : kTagged) {
        SCOPED_TRACE(zv::audioFormatName(format).toStdString());
        ASSERT_TRUE(zv::formatHasTags(format));
        for (int quality : {0, qualityIndex(format)}) {  // the first codec and the default
            SCOPED_TRACE(quality);
            // Tagged under a name without the format's extension, as a temporary file is.
            const QString name =
                ".partial-" + zv::audioFormatName(format) + QString::number(quality);
            const QString path = record(dir.filePath(name), format, quality);
            const double before = probeSeconds(path);
            zv::writeTags(path, format, tags);
            const QMap<QString, QString> got = ffprobeTags(path);
            EXPECT_EQ(got.value("album"), tags.album);
            EXPECT_EQ(got.value("title"), tags.title);
            EXPECT_EQ(got.value("artist"), tags.artist);
            EXPECT_EQ(got.value("track"), "7");
            EXPECT_NEAR(probeSeconds(path), before, 0.01);
            EXPECT_NEAR(zv::audioFileSeconds(path, format, quality), before,
                        0.05);  // as ffprobe measures it
            EXPECT_NEAR(before, 1.0, 0.2);
            // Tagging again replaces the tags instead of adding a second set.
            zv::AudioTags again = tags;
            again.track = 8;
            zv::writeTags(path, format, again);
            EXPECT_EQ(ffprobeTags(path).value("track"), "8");
        }
    }
}

TEST(AudioTags, ATemporaryFileIsTaggedThroughItsDescriptorBeforeItIsPutInPlace) {
    // A recording is saved as every file is (QSaveFile): a temporary file, possibly without
    // a name, opened for writing only, renamed into place once complete. Tagged through
    // /proc/self/fd before that, the file under the final name carries the tags.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string audio =
        zv::test::readBytes(record(dir.filePath("source"), zv::AudioFormat::Mp3, 4));
    const QString final = dir.filePath(QString::fromUtf8("0001-0100 Книга.MP3"));
    QSaveFile file(final);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(file.write(audio.data(), qint64(audio.size())), qint64(audio.size()));
    ASSERT_TRUE(file.flush());
    zv::writeTags("/proc/self/fd/" + QString::number(file.handle()), zv::AudioFormat::Mp3,
                  {.album = QString::fromUtf8("Книга"), .title = QString::fromUtf8("0001-0100 Книга"), .artist = "ru", .track = 3},
                  final);
    EXPECT_FALSE(QFile::exists(final));
    ASSERT_TRUE(file.commit());
    const QMap<QString, QString> got = ffprobeTags(final);
    EXPECT_EQ(got.value("title"), QString::fromUtf8("0001-0100 Книга"));
    EXPECT_EQ(got.value("track"), "3");
    EXPECT_NEAR(zv::audioFileSeconds(final, zv::AudioFormat::Mp3, 4), 1.0, 0.1);
    // A failure names the file the user knows, not the descriptor.
    QSaveFile text(dir.filePath("text.MP3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.flush();
    try {
        zv::writeTags("/proc/self/fd/" + QString::number(text.handle()), zv::AudioFormat::Mp3,
                      {.album = "b", .title = "t", .artist = "v", .track = 1}, "/x/text.MP3");
        ADD_FAILURE() << "tagged";
    } catch (const zv::Error& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("«/x/text.MP3»")))
            << e.message().toStdString();
    }
}

TEST(AudioTags, VoxAndAuAreLeftAsTheyAre) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (zv::AudioFormat format : {zv::AudioFormat::Vox, zv::AudioFormat::Au}) {
        SCOPED_TRACE(zv::audioFormatName(format).toStdString());
        EXPECT_FALSE(zv::formatHasTags(format));
        const QString path =
            record(dir.filePath("f." + zv::audioFormatName(format)), format, qualityIndex(format));
        const std::string bytes = zv::test::readBytes(path);
        zv::writeTags(path, format, {"book", "0-9 book", "voice", 1});
        EXPECT_EQ(zv::test::readBytes(path), bytes);
        EXPECT_NEAR(zv::audioFileSeconds(path, format, qualityIndex(format)), 1.0, 0.01);
    }
}

TEST(AudioTags, AFileThatIsNotOfItsFormatIsReportedByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (zv::AudioFormat format : kTagged) {
        SCOPED_TRACE(zv::audioFormatName(format).toStdString());
        const QString path = dir.filePath("text." + zv::audioFormatName(format));
        zv::test::writeBytes(path, std::string(4096, 'x'));
        try {
            zv::writeTags(path, format, {"book", "0-9 book", "voice", 1});
            ADD_FAILURE() << "tagged";
        } catch (const zv::Error& e) {
            EXPECT_TRUE(e.message().startsWith(
                QString::fromUtf8("Не удалось записать теги в файл «") + path + "»"))
                << e.message().toStdString();
        }
        EXPECT_LT(zv::audioFileSeconds(path, format, 0), 0);  // unknown
    }
}

}  // namespace

namespace {
// The attached picture's bytes as ffprobe finds them: the stream ffmpeg shows a cover as.
QByteArray probeCover(const QString& path, const QString& folder) {
    const QString out = folder + "/cover.out";
    QFile::remove(out);
    runProgram("ffmpeg", {"-v", "error", "-y", "-i", path, "-map", "0:v:0", "-c", "copy", "-f",
                          "image2", out});
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 1x1 PNG: the smallest cover a player shows.
QByteArray tinyPng() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}
}  // namespace

TEST(AudioTags, TheBooksOwnTagsAndCoverReadBackInEachFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zv::AudioTags tags;
    tags.album = QString::fromUtf8("Война и мир");
    tags.title = QString::fromUtf8("Глава 2 (часть 3)");
    tags.artist = QString::fromUtf8("Лев Толстой");
    tags.albumArtist = tags.artist;
    tags.performer = QString::fromUtf8("Ирина");
    tags.track = 2;
    tags.trackCount = 5;
    tags.genre = QString::fromUtf8("Аудиокнига");
    tags.year = 1869;
    tags.cover = tinyPng();
    tags.coverMime = "image/png";
    // What each format's reader calls the fields (ffprobe's names, in lower case); RIFF
    // INFO has no album artist, performer or picture.
    struct Expect {
        zv::AudioFormat format;
        const char *albumArtist, *performer, *track, *date;
        bool cover;
    };
    const Expect cases[] = {
        {zv::AudioFormat::Mp3, "album_artist", "performer", "2/5", "date", true},
        {zv::AudioFormat::Aiff, "album_artist", "performer", "2/5", "date", true},
        {zv::AudioFormat::Ogg, "album_artist", "performer", "2", "date", true},
        {zv::AudioFormat::Wma, "album_artist", "wm/conductor", "2", "wm/year", true},
        {zv::AudioFormat::Wav, nullptr, nullptr, "2/5", "date", false},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(zv::audioFormatName(c.format).toStdString());
        const QString path = record(dir.filePath("book." + zv::audioFormatName(c.format)), c.format,
                                    qualityIndex(c.format));
        zv::writeTags(path, c.format, tags);
        const QMap<QString, QString> got = ffprobeTags(path);
        EXPECT_EQ(got.value("album"), tags.album);
        EXPECT_EQ(got.value("title"), tags.title);
        EXPECT_EQ(got.value("artist"), tags.artist);
        EXPECT_EQ(got.value("genre"), tags.genre);
        EXPECT_EQ(got.value(c.date).left(4), "1869") << QStringList(got.keys()).join(' ').toStdString();
        EXPECT_EQ(got.value("track"), c.track);
        const std::string keys = QStringList(got.keys()).join(' ').toStdString();
        if (c.albumArtist) {
            EXPECT_EQ(got.value(c.albumArtist), tags.albumArtist) << keys;
        }
        if (c.performer) {
            EXPECT_EQ(got.value(c.performer), tags.performer) << keys;
        }
        if (c.format == zv::AudioFormat::Ogg) {
            EXPECT_EQ(got.value("tracktotal"), "5") << keys;
        }
        if (c.cover) {
            EXPECT_EQ(probeCover(path, dir.path()), tags.cover);
        }
    }
}
