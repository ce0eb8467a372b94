#pragma once
// The output formats a recording can take and, for each, the qualities it offers.
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace zv {

// In the order of the format list, whose index the component's FileFormat takes. EPUB is a
// read-along book: its recordings are the chapters' audio, MP3 streams without tags, which
// the run then packs into the book.
enum class AudioFormat { Wav, Mp3, Wma, Ogg, Vox, Au, Aiff, M4b, Epub };

constexpr int kAudioFormatCount = 9;
constexpr std::array<AudioFormat, kAudioFormatCount> kAudioFormats = {
    AudioFormat::Wav, AudioFormat::Mp3, AudioFormat::Wma,  AudioFormat::Ogg, AudioFormat::Vox,
    AudioFormat::Au,  AudioFormat::Aiff, AudioFormat::M4b, AudioFormat::Epub};

// The format at a list index; none for an index outside the list.
std::optional<AudioFormat> audioFormatAt(int index);

enum class AudioCodec {
    Pcm16,     // linear 16-bit PCM (WAV, AU, AIFF)
    ULaw,      // G.711 mu-law (WAV, AU)
    ALaw,      // G.711 A-law (WAV, AU)
    VoxAdpcm,  // Dialogic ADPCM, no header (VOX)
    Mp3,       // MPEG-1/2 layer III, constant bit rate (MP3)
    Wmav2,     // Windows Media Audio 2 in ASF (WMA)
    Vorbis,    // Vorbis in Ogg (OGG)
    Aac,       // AAC-LC in MP4, an audiobook with chapters (M4B)
};

struct QualityInfo {
    QString name;     // shown in the quality list, Russian
    int sampleRate;   // Hz
    int channels;     // 1 or 2
    int bitrateKbps;  // the stream's bit rate, rounded (for Vorbis: the average it aims at)
    AudioCodec codec;
    double vorbisQuality = 0;  // Vorbis only: the encoder quality (0..1) that gives that average
};

// The qualities of a format, smallest first.
const std::vector<QualityInfo>& qualitiesFor(AudioFormat format);

// An entry's name as the quality list shows it (`name`), or in English.
QString qualityLabel(const QualityInfo& quality, bool russian);

// The entry a format takes when no quality is chosen: the one nearest to 22 kHz mono at
// 16 bits or 64 kbit/s, enough for speech.
int defaultQualityFor(AudioFormat format);

// "WAV", "MP3", ...: the name of the format list and the files' extension in capitals.
// An EPUB recording's own files are MP3s; only the book it makes of them is BOOK.EPUB.
QString audioFormatName(AudioFormat format);

}  // namespace zv
