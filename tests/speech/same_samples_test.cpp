// The same text with the same settings gives the same file, however often it is recorded in
// one process: short texts (one worker, one piece) and long ones (several workers), formats
// that keep the engine's rate and formats that resample, with the word handler setting the
// track bars' values at every word as the window does.
#include "EspeakVoice.h"
#include "SpeechRig.h"

#include "Cp1251.h"
#include "ParallelRecording.h"
#include "TextToSpeech.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace zv;

namespace {

QByteArray recordOnce(TCTextToSpeech& tts, const std::string& text, const QString& path) {
    QObject guard;
    // The window's word handler: the track bars' values, unchanged, at every word.
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [&](int, int) {
        tts.setRate(3);
        tts.setVolume(80);
        tts.setPitch(-2);
    });
    EXPECT_TRUE(tts.SpeakToFile(text, path, 0));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SameSamples, ARecordingRepeatedInOneProcessGivesTheSameFile) {
    struct Case {
        const char* what;
        int format, quality;  // WAV 22 kHz keeps the engine's rate; the others resample
        int repeat;           // times the sentence stands in the text
    };
    const Case cases[] = {
        {"WAV 16 bit 22 kHz, one sentence", 0, 5, 1},
        {"WAV 16 bit 44 kHz, one sentence", 0, 6, 1},
        {"MP3 64 kbit/s 22 kHz, one sentence", 1, 4, 1},
        {"WAV 16 bit 22 kHz, several workers", 0, 5, 120},
        {"MP3 128 kbit/s 44 kHz, several workers", 1, 5, 120},
    };
    TCTextToSpeech& tts = test::sharedComponent();
    const int rate = tts.Rate(), volume = tts.Volume(), pitch = tts.Pitch();
    tts.setVoice(zv::test::espeakRussian(tts));
    tts.setRate(3);
    tts.setVolume(80);
    tts.setPitch(-2);
    tts.recordingWorkers()->setCount(4);
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1-").arg(++n);
        std::string text;
        for (int i = 0; i < c.repeat; ++i) text += cp1251("Старый замок стоит на горе. ");
        tts.setFileFormat(c.format);
        tts.setQuality(c.quality);
        const QString ext = c.format == 0 ? QStringLiteral(".wav") : QStringLiteral(".mp3");
        const QByteArray first =
            recordOnce(tts, text, dir.filePath(name + QStringLiteral("1") + ext));
        ASSERT_GT(first.size(), 4000) << c.what;
        for (int round = 2; round <= 3; ++round) {
            const QByteArray again =
                recordOnce(tts, text, dir.filePath(name + QString::number(round) + ext));
            EXPECT_EQ(again.size(), first.size()) << c.what << ", recording " << round;
            EXPECT_TRUE(again == first) << c.what << ", recording " << round;
        }
        if (c.repeat > 1) {
            EXPECT_GT(tts.recordingWorkers()->lastCosts().workers, 1) << c.what;
        }
    }
    tts.recordingWorkers()->setCount(0);
    tts.setRate(rate);
    tts.setVolume(volume);
    tts.setPitch(pitch);
}
