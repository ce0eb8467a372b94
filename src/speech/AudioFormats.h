#pragma once
// The output formats a recording can take and, for each, the qualities it offers.
// Format indices: 0 WAV, 1 MP3, 2 WMA, 3 OGG, 4 VOX, 5 AU, 6 AIFF.
#include <QString>
#include <vector>

namespace zv {

enum class AudioCodec {
    Pcm16,      // linear 16-bit PCM (WAV, AU, AIFF)
    ULaw,       // G.711 mu-law (WAV, AU)
    ALaw,       // G.711 A-law (WAV, AU)
    VoxAdpcm,   // Dialogic ADPCM, no header (VOX)
    Mp3,        // MPEG-1/2 layer III, constant bit rate (MP3)
    Wmav2,      // Windows Media Audio 2 in ASF (WMA)
    Vorbis,     // Vorbis in Ogg (OGG)
};

struct QualityInfo {
    QString name;        // shown in the quality list, Russian
    int sampleRate;      // Hz
    int channels;        // 1 or 2
    int bitrateKbps;     // the stream's bit rate, rounded (for Vorbis: the average it aims at)
    AudioCodec codec;
    double vorbisQuality = 0;  // Vorbis only: the encoder quality (0..1) that gives that average
};

constexpr int kAudioFormatCount = 7;

// The qualities of a format, smallest first; empty for an index outside 0..6.
const std::vector<QualityInfo>& qualitiesFor(int format);

// "WAV", "MP3", ... for a valid index, empty otherwise.
QString audioFormatName(int format);

} // namespace zv
