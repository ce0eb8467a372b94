// FFmpeg is loaded when a file first needs it, not when the program starts: its libraries
// and the hundred they pull in cost tens of milliseconds at every start. A file of the
// formats that do not use it must not load it either.
#include "AudioFileWriter.h"
#include "AudioFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 22050;

bool ffmpegLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = maps.readAll();
    return all.contains("/libavcodec.so") || all.contains("/libavformat.so");
}

qint64 record(const QString& path, zv::AudioFormat format) {
    std::vector<int16_t> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
    zv::AudioFileWriter writer(path, format, 0, kRate);
    writer.write(tone.data(), tone.size());
    writer.finish();
    return QFileInfo(path).size();
}

TEST(FfmpegOnDemand, LoadedByTheFirstFileThatNeedsIt) {
    ASSERT_FALSE(ffmpegLoaded()) << "FFmpeg was loaded with the program";
    QTemporaryDir dir;
    for (zv::AudioFormat format : {zv::AudioFormat::Mp3, zv::AudioFormat::Wav,
                                   zv::AudioFormat::Ogg}) {
        EXPECT_GT(record(dir.filePath(QStringLiteral("a.") + zv::audioFormatName(format)), format), 0);
        EXPECT_FALSE(ffmpegLoaded()) << "loaded for " << zv::audioFormatName(format).toStdString();
    }
    EXPECT_GT(record(dir.filePath(QStringLiteral("a.wma")), zv::AudioFormat::Wma), 1000);
    EXPECT_TRUE(ffmpegLoaded());
    EXPECT_GT(record(dir.filePath(QStringLiteral("a.m4b")), zv::AudioFormat::M4b), 1000);
}

}  // namespace
