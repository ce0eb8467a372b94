// Every quality of every format, written from real Russian speech and read back by the
// real readers: rate, channels, codec, bit rate, length, and that it is still that speech.
#include "audiofile_support.h"

#include "AudioFileWriter.h"
#include "AudioFormats.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace zvtest;

namespace {

// Records one synthesised Russian passage through AudioFileWriter in each quality of each format,
// then has ffprobe, soxi and a decoder judge the result. The case list is built from the program's
// own quality tables, so a quality added there is tested with no change here. Small lookup helpers
// turn a format and codec into the names and length tolerance the readers should report. A
// separate test checks the quality tables themselves.
constexpr int kEngineRate = 22050;

// Synthesised on the first call and kept, so the cases run in one process share a single espeak-ng
// run. If that program fails the vector is empty, and stays empty.
const std::vector<int16_t>& speech()
{
    static const std::vector<int16_t> s = russianSpeech(
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных "
                       "губерний даст мощный толчок подъёму сельского хозяйства. В чащах юга жил бы цитрус? "
                       "Да, но фальшивый экземпляр! Эх, чужак, общий съём цен шляп — вдрызг."));
    return s;
}

// quality is an index into qualitiesFor(format), so it means nothing without its format.
struct Case {
    int format;
    int quality;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (int f = 0; f < zv::kAudioFormatCount; ++f)
        for (size_t q = 0; q < zv::qualitiesFor(f).size(); ++q)
            cases.push_back({f, int(q)});
    return cases;
}

// What ffprobe calls the codec, and what soxi calls the encoding.
struct Names {
    // Null where the reader is not asked about that codec.
    const char* codec;
    const char* soxEncoding;
};

Names namesOf(int format, zv::AudioCodec codec)
{
    // Pcm16 alone does not settle the byte order: formats 5 and 6, au and aiff in containerOf,
    // store the high byte first.
    const bool bigEndian = format == 5 || format == 6;
    switch (codec) {
    case zv::AudioCodec::Pcm16: return {bigEndian ? "pcm_s16be" : "pcm_s16le", "Signed Integer PCM"};
    case zv::AudioCodec::ULaw: return {"pcm_mulaw", "u-law"};
    case zv::AudioCodec::ALaw: return {"pcm_alaw", "A-law"};
    case zv::AudioCodec::Mp3: return {"mp3", "MPEG audio (layer I, II or III)"};
    case zv::AudioCodec::Vorbis: return {"vorbis", "Vorbis"};
    case zv::AudioCodec::Wmav2: return {"wmav2", nullptr};
    case zv::AudioCodec::VoxAdpcm: return {nullptr, "OKI-ADPCM"};
    default: return {nullptr, nullptr};
    }
}

const char* containerOf(int format)
{
    // Indexed by format number, so the order matters. The null entry must never reach the
    // container check; the test skips ffprobe for VoxAdpcm.
    static const char* const names[] = {"wav", "mp3", "asf", "ogg", nullptr, "au", "aiff"};
    return names[format];
}

// How far a reader's length may stray: frames of the codec, rounding of the resampler.
double durationTolerance(const zv::QualityInfo& q)
{
    // In seconds. Four MP3 frames come to about 0.104 s both at 44100 Hz (4 * 1152 / 44100) and at
    // 22050 Hz (4 * 576 / 22050), while the default of 0.002 s is only 44 samples at 22050 Hz.
    switch (q.codec) {
    case zv::AudioCodec::Mp3:
        // Below 64 kbit/s a frame is too small for the tag that tells readers to drop the
        // encoder's delay and padding (the lame program leaves it out too), and soxi never
        // drops them: four frames.
        return 4.0 * (q.sampleRate >= 32000 ? 1152 : 576) / q.sampleRate;
    case zv::AudioCodec::Vorbis: return 0.03;
    case zv::AudioCodec::Wmav2: return 0.1;
    default: return 0.002;
    }
}

class AudioFileFormats : public ::testing::TestWithParam<Case> {};

TEST_P(AudioFileFormats, ReadersSeeWhatTheNameStates)
{
    const Case c = GetParam();
    const zv::QualityInfo& q = zv::qualitiesFor(c.format)[size_t(c.quality)];
    SCOPED_TRACE(zv::audioFormatName(c.format).toStdString() + " " + q.name.toStdString());
    // Stops before the divisions by seconds below and ensures more than one second of sound to
    // compare.
    ASSERT_GT(speech().size(), size_t(kEngineRate)) << "espeak-ng gave no speech";
    const double seconds = double(speech().size()) / kEngineRate;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("запись.") + zv::audioFormatName(c.format).toLower());
    {
        // The inner block destroys the writer before the folder is listed or a reader opens the
        // file.
        zv::AudioFileWriter writer(path, c.format, c.quality, kEngineRate);
        writeAll(writer, speech());
        writer.finish();
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()}) << "temporary file left behind";

    const Names names = namesOf(c.format, q.codec);
    const bool vox = q.codec == zv::AudioCodec::VoxAdpcm;
    const double tolerance = durationTolerance(q);

    if (!vox) {
        const QJsonObject probe = ffprobe(path);
        ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the file";
        // If there is no stream, at(0) yields an undefined value and then an empty object, so the
        // checks below fail rather than crash.
        const QJsonObject stream = probe[QStringLiteral("streams")].toArray().at(0).toObject();
        const QJsonObject format = probe[QStringLiteral("format")].toObject();
        EXPECT_EQ(format[QStringLiteral("format_name")].toString().toStdString(), containerOf(c.format));
        EXPECT_EQ(stream[QStringLiteral("codec_name")].toString().toStdString(), names.codec);
        // ffprobe writes rates and durations as JSON strings but channels as a number; toInt()
        // directly on a string value would give 0.
        EXPECT_EQ(stream[QStringLiteral("sample_rate")].toString().toInt(), q.sampleRate);
        EXPECT_EQ(stream[QStringLiteral("channels")].toInt(), q.channels);
        EXPECT_NEAR(format[QStringLiteral("duration")].toString().toDouble(), seconds, tolerance);

        const double streamRate = stream[QStringLiteral("bit_rate")].toString().toDouble() / 1000.0;
        const double fileRate = format[QStringLiteral("bit_rate")].toString().toDouble() / 1000.0;
        switch (q.codec) {
        case zv::AudioCodec::Vorbis:
            // No constant rate in Vorbis: the file's average must match the name.
            EXPECT_NEAR(fileRate, q.bitrateKbps, 0.2 * q.bitrateKbps);
            break;
        case zv::AudioCodec::Wmav2:
            EXPECT_DOUBLE_EQ(streamRate, q.bitrateKbps);
            EXPECT_NEAR(fileRate, q.bitrateKbps, 0.2 * q.bitrateKbps) << "container overhead";
            break;
        case zv::AudioCodec::Mp3:
            EXPECT_DOUBLE_EQ(streamRate, q.bitrateKbps);
            break;
        default:  // PCM and G.711: exact, the name's figure is rounded to a whole kbit/s
            // For example, 16-bit mono at 22050 Hz is 352.8 kbit/s, 0.2 away from a listed 353.
            EXPECT_NEAR(streamRate, q.bitrateKbps, 0.5);
            break;
        }
    }

    // WMA drops out through its null name. VOX has a name but no header for soxi to read, so it
    // needs its own condition.
    if (names.soxEncoding && !vox) {
        // When soxi fails, the helper returns a message instead of a number; toInt() makes it 0
        // and the check fails.
        EXPECT_EQ(soxi(path, "-r").toInt(), q.sampleRate);
        EXPECT_EQ(soxi(path, "-c").toInt(), q.channels);
        EXPECT_EQ(soxi(path, "-e").toStdString(), names.soxEncoding);
        EXPECT_NEAR(soxi(path, "-D").toDouble(), seconds, tolerance);
        if (q.codec == zv::AudioCodec::Vorbis) {
            EXPECT_NEAR(soxi(path, "-B").remove(QLatin1Char('k')).toDouble(), q.bitrateKbps, 0.2 * q.bitrateKbps);
        }
    }

    if (vox) {
        // No header: the size alone must give the stated rate, four bits a sample.
        const double bytes = double(QFileInfo(path).size());
        // Two samples a byte: at 8000 Hz, one second is 4000 bytes, or 32 kbit/s.
        EXPECT_NEAR(bytes * 2 / q.sampleRate, seconds, tolerance);
        EXPECT_NEAR(bytes * 8 / seconds / 1000.0, q.bitrateKbps, 0.01 * q.bitrateKbps);
    }

    // The rate matters only for VOX, where sox must be told it; ffmpeg takes it from the file.
    const std::vector<int16_t> decoded = decodeToEngineRate(path, vox, q.sampleRate);
    EXPECT_NEAR(double(decoded.size()) / kEngineRate, seconds, tolerance + 0.001);
    // A failed decode gives an empty vector, which correlates as 0. The measure ignores overall
    // loudness, so a codec's change of level does not count against it.
    EXPECT_GT(envelopeCorrelation(speech(), decoded), 0.8) << "the file does not hold the speech";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    // Uses the index because googletest allows only letters, digits and underscores here, and
    // quality names contain spaces and commas.
    return zv::audioFormatName(info.param.format).toStdString() + "_" + std::to_string(info.param.quality);
}

INSTANTIATE_TEST_SUITE_P(All, AudioFileFormats, ::testing::ValuesIn(allCases()), caseName);

TEST(AudioFileQualities, ListsAreRealAndSmallestFirst)
{
    const int minimum[zv::kAudioFormatCount] = {2, 5, 2, 2, 1, 2, 2};
    for (int f = 0; f < zv::kAudioFormatCount; ++f) {
        const auto& list = zv::qualitiesFor(f);
        // Stopping here on a short list also guarantees that at(4) on format 1 below is in range.
        ASSERT_GE(list.size(), size_t(minimum[f])) << f;
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].bitrateKbps, list[i].bitrateKbps) << list[i].name.toStdString();
    }
    // Position 4 is pinned because the chapter tests select the 64 kbit/s MP3 by that number.
    const zv::QualityInfo& audiobook = zv::qualitiesFor(1).at(4);
    EXPECT_EQ(audiobook.name, QStringLiteral("64 кбит/с, 22 кГц, моно"));
    EXPECT_EQ(audiobook.bitrateKbps, 64);
    EXPECT_EQ(audiobook.sampleRate, 22050);
    EXPECT_EQ(audiobook.channels, 1);
    // A format just outside either end of the range must give an empty list.
    EXPECT_TRUE(zv::qualitiesFor(-1).empty());
    EXPECT_TRUE(zv::qualitiesFor(zv::kAudioFormatCount).empty());
}

} // namespace
