#pragma once
// Helpers for the audio file tests: speech from the espeak-ng program, the real readers
// (ffprobe, soxi, ffmpeg, sox) run on the files written, and a comparison of loudness
// envelopes that tells speech from noise or a wrong rate.
#include "AudioFileWriter.h"
#include "Programs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace zv::test {

// 16-bit mono samples of a RIFF WAVE byte stream (as espeak-ng --stdout writes it).
inline std::vector<int16_t> wavSamples(const QByteArray& wav) {
    const int at = wav.indexOf("data");
    if (at < 0) return {};
    const QByteArray data = wav.mid(at + 8);
    std::vector<int16_t> s(size_t(data.size()) / 2);
    std::memcpy(s.data(), data.constData(), s.size() * 2);
    return s;
}

// Russian speech at the engine's rate, 22050 Hz.
inline std::vector<int16_t> russianSpeech(const QString& text) {
    const ProcessResult r =
        runProgram(QStringLiteral("espeak-ng"),
                   {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("--stdout"), text});
    return r.exitCode == 0 ? wavSamples(r.out) : std::vector<int16_t>{};
}

inline QJsonObject ffprobe(const QString& path) {
    const ProcessResult r =
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=format_"
                                   "name,bit_rate,duration"),
                    QStringLiteral("-of"), QStringLiteral("json"), path});
    return r.exitCode == 0 ? QJsonDocument::fromJson(r.out).object() : QJsonObject();
}

// The length of an audio file in seconds, as ffprobe reads it (0: none).
inline double duration(const QString& path) {
    return ffprobe(path).value("format").toObject().value("duration").toString().toDouble();
}

// Every tag ffprobe reads, in the container and in the streams, its keys in lower case.
inline QMap<QString, QString> ffprobeTags(const QString& path) {
    const ProcessResult r =
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("format_tags:stream_tags"), QStringLiteral("-of"),
                    QStringLiteral("json"), path});
    QMap<QString, QString> tags;
    if (r.exitCode != 0) return tags;
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const auto take = [&](const QJsonObject& t) {
        for (auto it = t.begin(); it != t.end(); ++it)
            tags.insert(it.key().toLower(), it.value().toString());
    };
    take(o[QStringLiteral("format")].toObject()[QStringLiteral("tags")].toObject());
    for (const auto& stream : o[QStringLiteral("streams")].toArray())
        take(stream.toObject()[QStringLiteral("tags")].toObject());
    return tags;
}

inline QString soxi(const QString& path, const char* flag, const QStringList& before = {}) {
    const ProcessResult r =
        runProgram(QStringLiteral("soxi"), before + QStringList{QString::fromLatin1(flag), path});
    return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed()
                           : QStringLiteral("(soxi failed: %1)").arg(QString::fromUtf8(r.err));
}

// Decodes any written file to mono 22050 Hz, as a listener's player would.
inline std::vector<int16_t> decodeToEngineRate(const QString& path, bool vox, int voxRate) {
    const QString wav = path + QStringLiteral(".decoded.wav");
    ProcessResult r;
    if (vox)
        r = runProgram(QStringLiteral("sox"),
                       {QStringLiteral("-t"), QStringLiteral("vox"), QStringLiteral("-r"),
                        QString::number(voxRate), path, QStringLiteral("-r"),
                        QStringLiteral("22050"), QStringLiteral("-b"), QStringLiteral("16"), wav});
    else
        r = runProgram(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                        QStringLiteral("-i"), path, QStringLiteral("-ac"), QStringLiteral("1"),
                        QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-f"),
                        QStringLiteral("wav"), wav});
    QFile f(wav);
    std::vector<int16_t> s;
    if (r.exitCode == 0 && f.open(QIODevice::ReadOnly)) s = wavSamples(f.readAll());
    QFile::remove(wav);
    return s;
}

// Correlation of the 20 ms loudness envelopes, best over a shift of up to 0.1 s (codec
// delay): near 1 for the same speech, low for noise, silence, or speech at the wrong speed.
inline double envelopeCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    constexpr size_t kWindow = 441;
    auto envelope = [](const std::vector<int16_t>& s) {
        std::vector<double> e;
        for (size_t i = 0; i + kWindow <= s.size(); i += kWindow) {
            double sum = 0;
            for (size_t j = i; j < i + kWindow; ++j) sum += double(s[j]) * double(s[j]);
            e.push_back(std::sqrt(sum / kWindow));
        }
        return e;
    };
    auto correlation = [](const double* x, const double* y, size_t n) {
        double mx = 0, my = 0;
        for (size_t i = 0; i < n; ++i) {
            mx += x[i];
            my += y[i];
        }
        mx /= double(n);
        my /= double(n);
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < n; ++i) {
            sxy += (x[i] - mx) * (y[i] - my);
            sxx += (x[i] - mx) * (x[i] - mx);
            syy += (y[i] - my) * (y[i] - my);
        }
        return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
    };
    const std::vector<double> ea = envelope(a), eb = envelope(b);
    double best = 0;
    for (int shift = -5; shift <= 5; ++shift) {
        const size_t sa = shift < 0 ? size_t(-shift) : 0, sb = shift > 0 ? size_t(shift) : 0;
        if (ea.size() <= sa + 10 || eb.size() <= sb + 10) continue;
        const size_t n = std::min(ea.size() - sa, eb.size() - sb);
        best = std::max(best, correlation(ea.data() + sa, eb.data() + sb, n));
    }
    return best;
}

// The format tag of a WAV file's "fmt " chunk (1 PCM, 6 A-law, 7 mu-law, 0xFFFE
// extensible), found by walking its chunks; -1 when the file has none.
inline int wavFormatTag(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = f.read(4096);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
    for (qsizetype at = 12; at + 8 <= head.size();) {
        quint32 size = 0;
        std::memcpy(&size, head.constData() + at + 4, 4);
        if (head.mid(at, 4) == "fmt " && at + 10 <= head.size())
            return quint8(head[at + 8]) | (quint8(head[at + 9]) << 8);
        at += 8 + qsizetype(size) + (size & 1);
    }
    return -1;
}

// Bytes in the files under a folder that this process holds open (a recording's
// temporary file, named or not) plus those of the files it lists: what a recording has
// written so far.
inline qint64 bytesWrittenUnder(const QString& dir) {
    qint64 total = 0;
    const QString prefix = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = fds.filePath(fd);
        if (!QFileInfo(link).symLinkTarget().startsWith(prefix)) continue;
        struct stat st {};
        if (::stat(QFile::encodeName(link).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink == 0)
            total += st.st_size;  // no name yet: the named ones are counted below
    }
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        total += f.size();
    return total;
}

// Names in a folder, hidden ones included: what a failed or finished recording left behind.
inline QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes samples through the writer in pieces of the size a synthesiser hands over.
inline void writeAll(zv::AudioFileWriter& writer, const std::vector<int16_t>& samples,
                     size_t piece = 1103) {
    for (size_t i = 0; i < samples.size(); i += piece)
        writer.write(samples.data() + i, std::min(piece, samples.size() - i));
}

}  // namespace zv::test
