// Every quality of every format, written from real Russian speech and read back by the
// real readers: rate, channels, codec, bit rate, length, and that it is still that speech.
#include "AudioFiles.h"

#include "AudioEncoder.h"
#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "Error.h"
#include "FileBytes.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace zv::test;

namespace {

constexpr int kEngineRate = 22050;

const std::vector<int16_t>& speech() {
    static const std::vector<int16_t> s = russianSpeech(QStringLiteral(
        "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных "
        "губерний даст мощный толчок подъёму сельского хозяйства. В чащах юга жил бы цитрус? "
        "Да, но фальшивый экземпляр! Эх, чужак, общий съём цен шляп — вдрызг."));
    return s;
}

using zv::AudioFormat;

struct Case {
    AudioFormat format;
    int quality;
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (AudioFormat f : zv::kAudioFormats)
        for (size_t q = 0; q < zv::qualitiesFor(f).size(); ++q) cases.push_back({f, int(q)});
    return cases;
}

// What ffprobe calls the codec, and what soxi calls the encoding.
struct Names {
    const char* codec;
    const char* soxEncoding;
};

Names namesOf(AudioFormat format, zv::AudioCodec codec) {
    const bool bigEndian = format == AudioFormat::Au || format == AudioFormat::Aiff;
    switch (codec) {
    case zv::AudioCodec::Pcm16:
        return {bigEndian ? "pcm_s16be" : "pcm_s16le", "Signed Integer PCM"};
    case zv::AudioCodec::ULaw: return {"pcm_mulaw", "u-law"};
    case zv::AudioCodec::ALaw: return {"pcm_alaw", "A-law"};
    case zv::AudioCodec::Mp3: return {"mp3", "MPEG audio (layer I, II or III)"};
    case zv::AudioCodec::Vorbis: return {"vorbis", "Vorbis"};
    case zv::AudioCodec::Wmav2: return {"wmav2", nullptr};
    case zv::AudioCodec::VoxAdpcm: return {nullptr, "OKI-ADPCM"};
    case zv::AudioCodec::Aac: return {"aac", nullptr};
    default: return {nullptr, nullptr};
    }
}

const char* containerOf(AudioFormat format) {
    switch (format) {
    case AudioFormat::Wav: return "wav";
    case AudioFormat::Mp3:
    case AudioFormat::Epub: return "mp3";  // a read-along book records its chapters as MP3
    case AudioFormat::Wma: return "asf";
    case AudioFormat::Ogg: return "ogg";
    case AudioFormat::Au: return "au";
    case AudioFormat::Aiff: return "aiff";
    case AudioFormat::M4b: return "mov,mp4,m4a,3gp,3g2,mj2";
    case AudioFormat::Vox: break;
    }
    return nullptr;
}

// How far a reader's length may stray: frames of the codec, rounding of the resampler.
double durationTolerance(const zv::QualityInfo& q) {
    switch (q.codec) {
    case zv::AudioCodec::Mp3:
        // Below 64 kbit/s a frame is too small for the tag that tells readers to drop the
        // encoder's delay and padding (the lame program leaves it out too), and soxi never
        // drops them: four frames.
        return 4.0 * (q.sampleRate >= 32000 ? 1152 : 576) / q.sampleRate;
    case zv::AudioCodec::Vorbis: return 0.03;
    case zv::AudioCodec::Wmav2: return 0.1;
    // The edit list drops the encoder's delay; the decoder keeps the last frame's padding.
    case zv::AudioCodec::Aac: return 1024.0 / q.sampleRate + 0.005;
    default: return 0.002;
    }
}

class AudioFileFormats : public ::testing::TestWithParam<Case> {};

TEST_P(AudioFileFormats, ReadersSeeWhatTheNameStates) {
    const Case c = GetParam();
    const zv::QualityInfo& q = zv::qualitiesFor(c.format)[size_t(c.quality)];
    SCOPED_TRACE(zv::audioFormatName(c.format).toStdString() + " " + q.name.toStdString());
    ASSERT_GT(speech().size(), size_t(kEngineRate)) << "espeak-ng gave no speech";
    const double seconds = double(speech().size()) / kEngineRate;

    QTemporaryDir dir;
    // A read-along book's recordings are its chapters' MP3s.
    const AudioFormat named = c.format == AudioFormat::Epub ? AudioFormat::Mp3 : c.format;
    const QString path =
        dir.filePath(QStringLiteral("запись.") + zv::audioFormatName(named).toLower());
    {
        zv::AudioFileWriter writer(path, c.format, c.quality, kEngineRate);
        writeAll(writer, speech());
        writer.finish();
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()})
        << "temporary file left behind";

    if (c.format == AudioFormat::Wav) {
        // The plain header that every reader knows, never the extensible one (0xFFFE).
        const int tag = q.codec == zv::AudioCodec::Pcm16  ? 1
                        : q.codec == zv::AudioCodec::ULaw ? 7
                                                          : 6;
        EXPECT_EQ(wavFormatTag(path), tag);
    }

    const Names names = namesOf(c.format, q.codec);
    const bool vox = q.codec == zv::AudioCodec::VoxAdpcm;
    const double tolerance = durationTolerance(q);

    if (!vox) {
        const QJsonObject probe = ffprobe(path);
        ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the file";
        const QJsonObject stream = probe[QStringLiteral("streams")].toArray().at(0).toObject();
        const QJsonObject format = probe[QStringLiteral("format")].toObject();
        EXPECT_EQ(format[QStringLiteral("format_name")].toString().toStdString(),
                  containerOf(c.format));
        EXPECT_EQ(stream[QStringLiteral("codec_name")].toString().toStdString(), names.codec);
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
        case zv::AudioCodec::Mp3: EXPECT_DOUBLE_EQ(streamRate, q.bitrateKbps); break;
        case zv::AudioCodec::Aac:
            // An average the encoder aims at; speech with pauses stays below it.
            EXPECT_NEAR(streamRate, q.bitrateKbps, 0.3 * q.bitrateKbps);
            break;
        default:  // PCM and G.711: exact, the name's figure is rounded to a whole kbit/s
            EXPECT_NEAR(streamRate, q.bitrateKbps, 0.5);
            break;
        }
    }

    if (names.soxEncoding && !vox) {
        EXPECT_EQ(soxi(path, "-r").toInt(), q.sampleRate);
        EXPECT_EQ(soxi(path, "-c").toInt(), q.channels);
        EXPECT_EQ(soxi(path, "-e").toStdString(), names.soxEncoding);
        EXPECT_NEAR(soxi(path, "-D").toDouble(), seconds, tolerance);
        if (q.codec == zv::AudioCodec::Vorbis) {
            EXPECT_NEAR(soxi(path, "-B").remove(QLatin1Char('k')).toDouble(), q.bitrateKbps,
                        0.2 * q.bitrateKbps);
        }
    }

    if (vox) {
        // No header: the size alone must give the stated rate, four bits a sample.
        const double bytes = double(QFileInfo(path).size());
        EXPECT_NEAR(bytes * 2 / q.sampleRate, seconds, tolerance);
        EXPECT_NEAR(bytes * 8 / seconds / 1000.0, q.bitrateKbps, 0.01 * q.bitrateKbps);
    }

    const std::vector<int16_t> decoded = decodeToEngineRate(path, vox, q.sampleRate);
    EXPECT_NEAR(double(decoded.size()) / kEngineRate, seconds, tolerance + 0.001);
    EXPECT_GT(envelopeCorrelation(speech(), decoded), 0.8) << "the file does not hold the speech";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return zv::audioFormatName(info.param.format).toStdString() + "_" +
           std::to_string(info.param.quality);
}

INSTANTIATE_TEST_SUITE_P(All, AudioFileFormats, ::testing::ValuesIn(allCases()), caseName);

TEST(AudioFileQualities, ListsAreRealAndSmallestFirst) {
    const int minimum[zv::kAudioFormatCount] = {2, 5, 2, 2, 1, 2, 2, 5};
    for (int f = 0; f < zv::kAudioFormatCount; ++f) {
        const auto& list = zv::qualitiesFor(zv::kAudioFormats[size_t(f)]);
        ASSERT_GE(list.size(), size_t(minimum[f])) << f;
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].bitrateKbps, list[i].bitrateKbps) << list[i].name.toStdString();
    }
    const zv::QualityInfo& audiobook = zv::qualitiesFor(AudioFormat::Mp3).at(4);
    EXPECT_EQ(audiobook.name, QStringLiteral("64 кбит/с, 22 кГц, моно"));
    EXPECT_EQ(audiobook.bitrateKbps, 64);
    EXPECT_EQ(audiobook.sampleRate, 22050);
    EXPECT_EQ(audiobook.channels, 1);
    // The list index the component takes, and nothing outside the list.
    for (int f = 0; f < zv::kAudioFormatCount; ++f)
        EXPECT_EQ(zv::audioFormatAt(f), zv::kAudioFormats[size_t(f)]);
    EXPECT_EQ(zv::audioFormatAt(0), AudioFormat::Wav);
    EXPECT_EQ(zv::audioFormatAt(6), AudioFormat::Aiff);
    EXPECT_EQ(zv::audioFormatAt(7), AudioFormat::M4b);
    EXPECT_EQ(zv::audioFormatName(AudioFormat::M4b), QStringLiteral("M4B"));
    EXPECT_FALSE(zv::audioFormatAt(-1).has_value());
    EXPECT_FALSE(zv::audioFormatAt(zv::kAudioFormatCount).has_value());
}

// Without a chosen quality a format takes the entry nearest to 22 kHz mono at 16 bits
// (uncompressed) or 64 kbit/s: never the 8 kHz telephone entries that lead two lists.
TEST(AudioFileQualities, TheDefaultIsTheEntryNearestTo22KhzMono) {
    struct Case {
        AudioFormat format;
        int rate, channels, kbps;
        zv::AudioCodec codec;
    } cases[] = {
        {AudioFormat::Wav, 22050, 1, 353, zv::AudioCodec::Pcm16},
        {AudioFormat::Mp3, 22050, 1, 64, zv::AudioCodec::Mp3},
        {AudioFormat::Wma, 22050, 1, 48, zv::AudioCodec::Wmav2},  // 64 kbit/s only in stereo
        {AudioFormat::Ogg, 22050, 1, 64, zv::AudioCodec::Vorbis},
        {AudioFormat::Vox, 11025, 1, 44, zv::AudioCodec::VoxAdpcm},
        {AudioFormat::Au, 22050, 1, 353, zv::AudioCodec::Pcm16},
        {AudioFormat::Aiff, 22050, 1, 353, zv::AudioCodec::Pcm16},
        {AudioFormat::M4b, 24000, 1, 64, zv::AudioCodec::Aac},
    };
    for (const Case& c : cases) {
        const int index = zv::defaultQualityFor(c.format);
        const auto& list = zv::qualitiesFor(c.format);
        ASSERT_GE(index, 0);
        ASSERT_LT(size_t(index), list.size());
        const zv::QualityInfo& q = list[size_t(index)];
        const std::string name = zv::audioFormatName(c.format).toStdString();
        EXPECT_EQ(q.sampleRate, c.rate) << name;
        EXPECT_EQ(q.channels, c.channels) << name;
        EXPECT_EQ(q.bitrateKbps, c.kbps) << name;
        EXPECT_EQ(q.codec, c.codec) << name;
    }
}

}  // namespace

namespace {

// Past 4 GB a WAV header cannot hold the sizes: 16-bit PCM then goes on as RF64. The limit
// is lowered here so that a few seconds cross it.
TEST(AudioFileWav, PastTheSizeLimitPcmGoesOnAsRf64) {
    struct Reset {
        ~Reset() { zv::setWavSizeLimitForTests(0xFFFFFFFFll - 4096); }
    } reset;
    zv::setWavSizeLimitForTests(100000);
    const double seconds = double(speech().size()) / kEngineRate;
    for (int quality : {5, 7}) {  // 22 kHz mono, 44 kHz stereo
        const zv::QualityInfo& q = zv::qualitiesFor(AudioFormat::Wav)[size_t(quality)];
        SCOPED_TRACE(q.name.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("длинная.wav"));
        {
            zv::AudioFileWriter writer(path, AudioFormat::Wav, quality, kEngineRate);
            writeAll(writer, speech());
            writer.finish();
        }
        EXPECT_EQ(readBytes(path).substr(0, 4), "RF64");
        const QJsonObject probe = ffprobe(path);
        ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the file";
        const QJsonObject stream = probe[QStringLiteral("streams")].toArray().at(0).toObject();
        EXPECT_EQ(stream[QStringLiteral("codec_name")].toString(), QStringLiteral("pcm_s16le"));
        EXPECT_EQ(stream[QStringLiteral("sample_rate")].toString().toInt(), q.sampleRate);
        EXPECT_EQ(stream[QStringLiteral("channels")].toInt(), q.channels);
        EXPECT_NEAR(probe[QStringLiteral("format")]
                        .toObject()[QStringLiteral("duration")]
                        .toString()
                        .toDouble(),
                    seconds, 0.002);
        const std::vector<int16_t> decoded = decodeToEngineRate(path, false, 0);
        EXPECT_NEAR(double(decoded.size()) / kEngineRate, seconds, 0.003);
        EXPECT_GT(envelopeCorrelation(speech(), decoded), 0.8);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("длинная.wav")});
    }
    // mu-law takes a hundred hours to get there: it stops with an error instead.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("длинная.wav"));
    try {
        zv::AudioFileWriter writer(path, AudioFormat::Wav, 0, kEngineRate);
        std::vector<int16_t> lot;
        for (int i = 0; i < 4; ++i) lot.insert(lot.end(), speech().begin(), speech().end());
        writeAll(writer, lot);
        writer.finish();
        ADD_FAILURE() << "no error";
    } catch (const zv::Error& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("файл WAV не может быть больше 4 ГБ")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

}  // namespace
