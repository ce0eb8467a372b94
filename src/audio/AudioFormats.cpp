/*
 * Builds the table of recording qualities for each format and looks up formats and their names by
 * index. Small helpers make one entry each, composing the displayed text from the same numbers the
 * encoder receives, and one function per format lists its entries. A quality is identified
 * elsewhere by its position in the list, so inserting or reordering entries changes what an
 * existing number selects.
 */
#include "AudioFormats.h"

namespace zv {
namespace {

// Integer division drops the fraction for display: 11025 becomes 11, 22050 becomes 22 and 44100
// becomes 44.
QString khz(int rate) { return QString::number(rate / 1000) + QStringLiteral(" кГц"); }
QString layout(int channels) {
    return channels == 1 ? QStringLiteral("моно") : QStringLiteral("стерео");
}

QualityInfo pcm16(int rate, int channels) {
    // Adding 500 before dividing rounds to the nearest kilobit: 22050 Hz mono is 352800 bit/s, and
    // 353300 / 1000 gives 353.
    return {QStringLiteral("16 бит, %1, %2").arg(khz(rate), layout(channels)), rate, channels,
            (rate * 16 * channels + 500) / 1000, AudioCodec::Pcm16};
}

QualityInfo law(AudioCodec codec) {
    const QString kind =
        codec == AudioCodec::ULaw ? QStringLiteral("μ-law") : QStringLiteral("A-law");
    // 8000 samples a second of 8 bits each make exactly 64 kbit/s.
    return {kind + QStringLiteral(" 8 бит, 8 кГц, моно"), 8000, 1, 64, codec};
}

QualityInfo coded(AudioCodec codec, int kbps, int rate, int channels, double vorbisQuality = 0) {
    // Vorbis has no constant rate: its entries name the average the quality gives for speech.
    const QString prefix = codec == AudioCodec::Vorbis ? QStringLiteral("≈ ") : QString();
    // For Vorbis at 48 kbit/s, 22050 Hz mono this reads "≈ 48 кбит/с, 22 кГц, моно"; the other
    // codecs get an empty prefix.
    return {QStringLiteral("%1%2 кбит/с, %3, %4")
                .arg(prefix)
                .arg(kbps)
                .arg(khz(rate), layout(channels)),
            rate,
            channels,
            kbps,
            codec,
            vorbisQuality};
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
    // The quality value has meaning only together with the rate and channels: 0.57 gives 64 kbit/s
    // at 22050 Hz mono, while 0.25 gives 96 at 44100 Hz stereo.
    return {coded(C::Vorbis, 32, 22050, 1, 0.0),   coded(C::Vorbis, 48, 22050, 1, 0.3),
            coded(C::Vorbis, 64, 22050, 1, 0.57),  coded(C::Vorbis, 96, 44100, 2, 0.25),
            coded(C::Vorbis, 128, 44100, 2, 0.48), coded(C::Vorbis, 192, 44100, 2, 0.63)};
}

std::vector<QualityInfo> vox() {
    // Dialogic ADPCM: four bits a sample.
    using C = AudioCodec;
    // The rate follows from the four bits: 6000 Hz gives 24 kbit/s, and 11025 Hz gives 44.1,
    // listed as 44.
    return {coded(C::VoxAdpcm, 24, 6000, 1), coded(C::VoxAdpcm, 32, 8000, 1),
            coded(C::VoxAdpcm, 44, 11025, 1)};
}

std::vector<QualityInfo> au() {
    // There is no 16000 Hz entry here, so quality 4 means 22050 Hz for AU but 16000 Hz for WAV.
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

std::optional<AudioFormat> audioFormatAt(int index) {
    if (index < 0 || index >= kAudioFormatCount) return std::nullopt;
    return kAudioFormats[size_t(index)];
}

const std::vector<QualityInfo>& qualitiesFor(AudioFormat format) {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference. The order must match the AudioFormat enumerators, whose value is the
    // index.
    static const std::vector<QualityInfo> lists[kAudioFormatCount] = {
        wav(), mp3(), wma(), ogg(), vox(), au(), aiff(), m4b()};
    return lists[size_t(format)];
}

QString audioFormatName(AudioFormat format) {
    // Indexed by the enumerator's value, so a new format needs its name at the same position here.
    static const char* const names[kAudioFormatCount] = {"WAV", "MP3", "WMA", "OGG",
                                                         "VOX", "AU",  "AIFF", "M4B"};
    return QString::fromLatin1(names[size_t(format)]);
}

}  // namespace zv
