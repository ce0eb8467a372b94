#pragma once
// Helpers for the audio file tests: speech from the espeak-ng program, the real readers
// (ffprobe, soxi, ffmpeg, sox) run on the files written, and a comparison of loudness
// envelopes that tells speech from noise or a wrong rate.
#include "AudioFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zvtest {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ProcessResult runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// 16-bit mono samples of a RIFF WAVE byte stream (as espeak-ng --stdout writes it).
inline std::vector<int16_t> wavSamples(const QByteArray& wav)
{
    const int at = wav.indexOf("data");
    if (at < 0)
        return {};
    const QByteArray data = wav.mid(at + 8);
    std::vector<int16_t> s(size_t(data.size()) / 2);
    std::memcpy(s.data(), data.constData(), s.size() * 2);
    return s;
}

// Russian speech at the engine's rate, 22050 Hz.
inline std::vector<int16_t> russianSpeech(const QString& text)
{
    const ProcessResult r = runProgram(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"),
                                                                      QStringLiteral("--stdout"), text});
    return r.exitCode == 0 ? wavSamples(r.out) : std::vector<int16_t>{};
}

inline QJsonObject ffprobe(const QString& path)
{
    const ProcessResult r = runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=format_name,bit_rate,duration"),
         QStringLiteral("-of"), QStringLiteral("json"), path});
    return r.exitCode == 0 ? QJsonDocument::fromJson(r.out).object() : QJsonObject();
}

inline QString soxi(const QString& path, const char* flag, const QStringList& before = {})
{
    const ProcessResult r = runProgram(QStringLiteral("soxi"), before + QStringList{QString::fromLatin1(flag), path});
    return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("(soxi failed: %1)").arg(QString::fromUtf8(r.err));
}

// Decodes any written file to mono 22050 Hz, as a listener's player would.
inline std::vector<int16_t> decodeToEngineRate(const QString& path, bool vox, int voxRate)
{
    const QString wav = path + QStringLiteral(".decoded.wav");
    ProcessResult r;
    if (vox)
        r = runProgram(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("vox"), QStringLiteral("-r"),
                                               QString::number(voxRate), path, QStringLiteral("-r"),
                                               QStringLiteral("22050"), QStringLiteral("-b"), QStringLiteral("16"), wav});
    else
        r = runProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                  QStringLiteral("-i"), path, QStringLiteral("-ac"), QStringLiteral("1"),
                                                  QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-f"),
                                                  QStringLiteral("wav"), wav});
    QFile f(wav);
    std::vector<int16_t> s;
    if (r.exitCode == 0 && f.open(QIODevice::ReadOnly))
        s = wavSamples(f.readAll());
    QFile::remove(wav);
    return s;
}

// Correlation of the 20 ms loudness envelopes, best over a shift of up to 0.1 s (codec
// delay): near 1 for the same speech, low for noise, silence, or speech at the wrong speed.
inline double envelopeCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    constexpr size_t kWindow = 441;
    auto envelope = [](const std::vector<int16_t>& s) {
        std::vector<double> e;
        for (size_t i = 0; i + kWindow <= s.size(); i += kWindow) {
            double sum = 0;
            for (size_t j = i; j < i + kWindow; ++j)
                sum += double(s[j]) * double(s[j]);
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
        if (ea.size() <= sa + 10 || eb.size() <= sb + 10)
            continue;
        const size_t n = std::min(ea.size() - sa, eb.size() - sb);
        best = std::max(best, correlation(ea.data() + sa, eb.data() + sb, n));
    }
    return best;
}

// Names in a folder, hidden ones included: what a failed or finished recording left behind.
inline QStringList folderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes samples through the writer in pieces of the size a synthesiser hands over.
inline void writeAll(zv::AudioFileWriter& writer, const std::vector<int16_t>& samples, size_t piece = 1103)
{
    for (size_t i = 0; i < samples.size(); i += piece)
        writer.write(samples.data() + i, std::min(piece, samples.size() - i));
}

} // namespace zvtest
