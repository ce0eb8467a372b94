// One loudness for every voice in recordings, on the real engines and synthesis workers: each
// voice's file measures at the target with no peak above -1 dBTP, off leaves the engine's
// level, and a voice's measurement is taken from the cache folder when it is whole and made
// again when it is not. The files are measured here with libebur128.
#include "AudioFiles.h"
#include "Loudness.h"
#include "LoudnessMeter.h"
#include "Needs.h"
#include "Prose.h"
#include "SpeechRig.h"
#include "TextToSpeech.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

TCTextToSpeech& component() { return sharedComponent(); }

int voiceNamed(const char* name) {
    for (int i = 0; i < component().VoiceCount(); ++i)
        if (component().GetVoiceNameAt(i) == QString::fromUtf8(name)) return i;
    return -1;
}

using Meter = test::Loudness;

Meter meter(const std::vector<std::int16_t>& s, int rate) { return test::measureLoudness(s, rate); }

constexpr int kWav22050 = 5;  // WAV's 16-bit mono 22050 Hz

// A few paragraphs, so that two workers each speak pieces of it.
Meter recorded(int voice, bool loudness, const QString& path) {
    SpeechRequest r = component().request(prose(6));
    r.voice = voice;
    r.format = AudioFormat::Wav;
    r.quality = kWav22050;
    r.fileName = path;
    r.loudness = loudness;
    EXPECT_TRUE(component().record(r));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const std::vector<int16_t> samples = wavSamples(f.readAll());
    EXPECT_GT(samples.size(), 22050u * 5);
    return meter(samples, 22050);
}

// The cache's files of measurements, by the voice they belong to (as the file names it).
std::vector<QString> cacheFilesOf(const char* voiceName) {
    std::vector<QString> out;
    const QDir dir(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/zvuchar"));
    for (const QString& name : dir.entryList({QStringLiteral("loudness-*.json")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        if (o.value(QLatin1String("voice")).toString().contains(QString::fromUtf8(voiceName)))
            out.push_back(dir.filePath(name));
    }
    return out;
}

struct TwoWorkers {
    TwoWorkers() { component().recordingWorkers()->setCount(2); }
    ~TwoWorkers() { component().recordingWorkers()->setCount(0); }
};

}  // namespace

TEST(LoudnessRecording, ThreeVoicesAtTheTargetWithNoPeakAboveMinusOneDbtp) {
    const char* second = voiceNamed("Александр") >= 0 ? "Александр" : "Елена";
    const char* names[] = {"Анна", second, "Русский"};
    TwoWorkers workers;
    QTemporaryDir dir;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const int voice = voiceNamed(name);
        ZV_NEED(voice >= 0, std::string("the voice ") + name + " is not installed");
        const Meter off = recorded(voice, false, dir.filePath(QStringLiteral("off.wav")));
        const Meter on = recorded(voice, true, dir.filePath(QStringLiteral("on.wav")));
        std::printf("%s: %.2f LUFS, %.2f dBTP, off %.2f LUFS, %.2f dBTP\n", name, on.lufs,
                    on.truePeakDb, off.lufs, off.truePeakDb);
        EXPECT_NEAR(on.lufs, kTargetLufs, 1.0);
        EXPECT_LE(on.truePeakDb, -1.0);
        EXPECT_LT(on.samplePeak, 32767);
        // Off, the voice keeps its own level: none of these is at the target by itself.
        EXPECT_GT(std::abs(off.lufs - on.lufs), 0.5);
        EXPECT_EQ(cacheFilesOf(name).size(), 1u);  // measured once, at the one pitch
    }
}

TEST(LoudnessRecording, AWholeCacheFileIsTrustedAndADamagedOneMeasuredAgain) {
    const int voice = voiceNamed("Анна");
    ZV_NEED(voice >= 0, "RHVoice's Anna is not installed");
    TwoWorkers workers;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.wav"));
    const Meter first = recorded(voice, true, path);
    const std::vector<QString> files = cacheFilesOf("Анна");
    ASSERT_EQ(files.size(), 1u);
    QFile cache(files[0]);
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QJsonObject measured = QJsonDocument::fromJson(cache.readAll()).object();
    cache.close();

    // A measurement 6 LU below the voice's own is believed: the next recording is 6 LU louder
    // (less what the limiter takes off its peaks).
    QJsonObject planted = measured;
    planted.insert(QLatin1String("lufs"), measured.value(QLatin1String("lufs")).toDouble() - 6);
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cache.write(QJsonDocument(planted).toJson());
    cache.close();
    const Meter trusted = recorded(voice, true, path);
    EXPECT_GT(trusted.lufs, first.lufs + 4);
    EXPECT_LE(trusted.truePeakDb, -1.0);

    // A damaged file is measured again, and replaced by a whole one.
    for (const QByteArray& damage : {QByteArray("{\"voice\":"), QByteArray("\x01\x02\x03", 3)}) {
        SCOPED_TRACE(damage.toStdString());
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cache.write(damage);
        cache.close();
        const Meter again = recorded(voice, true, path);
        EXPECT_NEAR(again.lufs, first.lufs, 0.05);
        ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object(), measured);
        cache.close();
    }
}
