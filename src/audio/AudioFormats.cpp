/*
 * Holds the fixed tables of recording qualities for each audio format, with their labels and the
 * choice of a default. Small builders fill in an entry and name it through qualityLabel();
 * qualitiesFor() builds the lists once and hands out references to them. A quality is known
 * elsewhere by its index in its format's list, as in AudioFileWriter, so reordering or inserting
 * entries changes what an existing number means. The lists and the names are both indexed by the
 * AudioFormat value and must keep its order.
 */
#include "AudioFormats.h"

#include <cmath>

namespace zv {
namespace {

QualityInfo named(QualityInfo q) {
    // The label is made from the other fields, so they must be filled in before this call.
    q.name = qualityLabel(q, true);
    return q;
}

QualityInfo pcm16(int rate, int channels) {
    // Adding 500 rounds to the nearest kbit/s: 22050 Hz mono is 352800 bit/s, which gives 353
    // instead of 352.
    return named({{}, rate, channels, (rate * 16 * channels + 500) / 1000, AudioCodec::Pcm16});
}

// One byte a sample at 8000 Hz mono makes exactly 64 kbit/s.
QualityInfo law(AudioCodec codec) { return named({{}, 8000, 1, 64, codec}); }

// vorbisQuality is given by the Vorbis entries only; the other codecs leave it at 0.
QualityInfo coded(AudioCodec codec, int kbps, int rate, int channels, double vorbisQuality = 0) {
    return named({{}, rate, channels, kbps, codec, vorbisQuality});
}

std::vector<QualityInfo> wav() {
    return {law(AudioCodec::ULaw), law(AudioCodec::ALaw), pcm16(8000, 1),  pcm16(11025, 1),
            pcm16(16000, 1),       pcm16(22050, 1),       pcm16(44100, 1), pcm16(44100, 2)};
}

std::vector<QualityInfo> mp3() {
    using C = AudioCodec;
    return {coded(C::Mp3, 16, 11025, 1),  coded(C::Mp3, 24, 16000, 1), coded(C::Mp3, 32, 22050, 1),
            coded(C::Mp3, 48, 22050, 1),  coded(C::Mp3, 64, 22050, 1), coded(C::Mp3, 128, 44100, 2),
            coded(C::Mp3, 192, 44100, 2), coded(C::Mp3, 320, 44100, 2)};
}

std::vector<QualityInfo> wma() {
    using C = AudioCodec;
    return {coded(C::Wmav2, 32, 22050, 1),  coded(C::Wmav2, 48, 22050, 1),
            coded(C::Wmav2, 64, 44100, 2),  coded(C::Wmav2, 96, 44100, 2),
            coded(C::Wmav2, 128, 44100, 2), coded(C::Wmav2, 160, 44100, 2)};
}

std::vector<QualityInfo> ogg() {
    // Qualities measured on Russian speech of the engine so that the file's average bit rate
    // matches the name.
    using C = AudioCodec;
    // The quality values compare only within one rate and channel count: 0.57 gives about 64
    // kbit/s in 22050 Hz mono, while 0.25 already gives about 96 in 44100 Hz stereo.
    return {coded(C::Vorbis, 32, 22050, 1, 0.0),   coded(C::Vorbis, 48, 22050, 1, 0.3),
            coded(C::Vorbis, 64, 22050, 1, 0.57),  coded(C::Vorbis, 96, 44100, 2, 0.25),
            coded(C::Vorbis, 128, 44100, 2, 0.48), coded(C::Vorbis, 192, 44100, 2, 0.63)};
}

std::vector<QualityInfo> vox() {
    // Dialogic ADPCM: four bits a sample.
    using C = AudioCodec;
    // The rates follow from the sample rate: 6000 × 4 is 24 kbit/s, and 11025 × 4 is 44.1, entered
    // as 44.
    return {coded(C::VoxAdpcm, 24, 6000, 1), coded(C::VoxAdpcm, 32, 8000, 1),
            coded(C::VoxAdpcm, 44, 11025, 1)};
}

std::vector<QualityInfo> au() {
    return {law(AudioCodec::ULaw), law(AudioCodec::ALaw), pcm16(8000, 1), pcm16(11025, 1),
            pcm16(22050, 1),       pcm16(44100, 1),       pcm16(44100, 2)};
}

std::vector<QualityInfo> aiff() {
    return {pcm16(8000, 1),  pcm16(11025, 1), pcm16(16000, 1),
            pcm16(22050, 1), pcm16(44100, 1), pcm16(44100, 2)};
}

std::vector<QualityInfo> m4b() {
    using C = AudioCodec;
    return {coded(C::Aac, 32, 22050, 1), coded(C::Aac, 48, 24000, 1), coded(C::Aac, 64, 24000, 1),
            coded(C::Aac, 96, 44100, 2), coded(C::Aac, 128, 44100, 2)};
}

}  // namespace

QString qualityLabel(const QualityInfo& q, bool russian) {
    // Integer division drops the fraction, so 22050 Hz reads as 22 and 11025 Hz as 11.
    const QString khz =
        QString::number(q.sampleRate / 1000) + (russian ? QStringLiteral(" кГц") : QStringLiteral(" kHz"));
    const QString layout = q.channels == 1 ? (russian ? QStringLiteral("моно") : QStringLiteral("mono"))
                                           : (russian ? QStringLiteral("стерео") : QStringLiteral("stereo"));
    const QString bits = russian ? QStringLiteral("бит") : QStringLiteral("bit");
    switch (q.codec) {
    case AudioCodec::Pcm16:
        return QStringLiteral("16 %1, %2, %3").arg(bits, khz, layout);
    case AudioCodec::ULaw:
    case AudioCodec::ALaw:
        return QStringLiteral("%1 8 %2, %3, %4")
            .arg(q.codec == AudioCodec::ULaw ? QStringLiteral("μ-law") : QStringLiteral("A-law"),
                 bits, khz, layout);
    // Each single arg() fills the lowest place left, so the order of the calls matters: the mark,
    // the number, then unit, rate and layout together.
    default:
        // Vorbis has no constant rate: its entries name the average the quality gives for
        // speech.
        return QStringLiteral("%1%2 %3, %4, %5")
            .arg(q.codec == AudioCodec::Vorbis ? QStringLiteral("≈ ") : QString())
            .arg(q.bitrateKbps)
            .arg(russian ? QStringLiteral("кбит/с") : QStringLiteral("kbit/s"), khz, layout);
    }
}

// For MP3 the 64 kbit/s, 22050 Hz mono entry has distance 0 and wins with index 4. WMA has no
// exact match: 48 kbit/s at 22050 Hz mono is about 0.42 octaves away, 32 kbit/s a whole octave,
// and 64 kbit/s in 44100 Hz stereo two, so index 1 is chosen.
int defaultQualityFor(AudioFormat format) {
    // The distance of an entry from 22 kHz mono at 16 bits (uncompressed) or 64 kbit/s
    // (coded), each term in octaves, so that no unit outweighs another.
    auto octaves = [](double a, double b) { return std::abs(std::log2(a / b)); };
    const std::vector<QualityInfo>& list = qualitiesFor(format);
    int best = 0;
    double bestDistance = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QualityInfo& q = list[i];
        const bool uncompressed =
            q.codec == AudioCodec::Pcm16 || q.codec == AudioCodec::ULaw || q.codec == AudioCodec::ALaw;
        // Uncompressed entries are compared by sample depth, not bit rate, so the 8-bit laws count
        // as one octave off.
        const double depth = uncompressed ? octaves(q.codec == AudioCodec::Pcm16 ? 16 : 8, 16)
                                          : octaves(q.bitrateKbps, 64);
        const double d = octaves(q.sampleRate, 22050) + octaves(q.channels, 1) + depth;
        // The strict comparison lets the earlier entry win a tie; the first entry is taken
        // whatever its distance, since bestDistance means nothing before it.
        if (i == 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// The checked way from a plain number to a format: a number outside the table gives nullopt, so
// the functions that index by format get a valid one.
std::optional<AudioFormat> audioFormatAt(int index) {
    if (index < 0 || index >= kAudioFormatCount) return std::nullopt;
    return kAudioFormats[size_t(index)];
}

const std::vector<QualityInfo>& qualitiesFor(AudioFormat format) {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The ninth format, EPUB, gets a list of its own with the MP3 qualities.
    static const std::vector<QualityInfo> lists[kAudioFormatCount] = {
        wav(), mp3(), wma(), ogg(), vox(), au(), aiff(), m4b(), mp3()};
    return lists[size_t(format)];
}

QString audioFormatName(AudioFormat format) {
    static const char* const names[kAudioFormatCount] = {"WAV", "MP3", "WMA", "OGG", "VOX",
                                                         "AU",  "AIFF", "M4B", "EPUB"};
    return QString::fromLatin1(names[size_t(format)]);
}

}  // namespace zv
