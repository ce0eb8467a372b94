// The view option's switch reaches the synthesis workers of a parallel recording: with it
// off they read numbers and abbreviations as espeak-ng does, like a recording in this
// process; with it on, in words. No sound.
#include "EspeakVoice.h"
#include "Cp1251.h"
#include "ParallelRecording.h"
#include "SpeechRig.h"
#include "SpokenInput.h"
#include "TextToSpeech.h"

#include "Programs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;
using zv::test::Said;

namespace {

Said record(TCTextToSpeech& tts, const std::string& text, const QString& path, int workers,
            bool normalise) {
    setNormalisedSpeech(normalise);
    const Said said = zv::test::record(tts, text, path, workers);
    setNormalisedSpeech(true);
    return said;
}

}  // namespace

TEST(ParallelNormalise, TheSwitchReachesTheWorkers) {
    std::string text;
    for (int p = 0; p < 40; ++p)
        text += cp1251("В 1812 г. армия прошла 25 км, т. е. 10% пути. Было 1 руб. 50 коп.\r\n");
    ASSERT_GT(text.size(), 2500u);
    QTemporaryDir dir;
    TCTextToSpeech& tts = zv::test::sharedComponent();  // the real engine
    tts.setDictionaryFileName(QString());
    tts.setVoice(zv::test::espeakRussian(tts));
    tts.setFileFormat(0);
    tts.setQuality(5);
    const Said aloneOff = record(tts, text, dir.filePath("alone-off.wav"), 1, false);
    const Said aloneOn = record(tts, text, dir.filePath("alone-on.wav"), 1, true);
    const Said workersOff = record(tts, text, dir.filePath("workers-off.wav"), 4, false);
    const Said workersOn = record(tts, text, dir.filePath("workers-on.wav"), 4, true);
    EXPECT_EQ(workersOff.workers, 4);
    EXPECT_EQ(workersOn.workers, 4);
    // Read in words the text is some 6 % shorter here; the cut at sentence ends changes
    // a recording's length by far less.
    EXPECT_GT(std::abs(aloneOn.seconds - aloneOff.seconds), aloneOff.seconds * 0.03)
        << aloneOff.seconds << " s as written, " << aloneOn.seconds << " s in words";
    EXPECT_NEAR(workersOff.seconds, aloneOff.seconds, aloneOff.seconds * 0.005);
    EXPECT_NEAR(workersOn.seconds, aloneOn.seconds, aloneOn.seconds * 0.005);
    // The highlight stays on the words of the text either way.
    EXPECT_EQ(workersOff.words, aloneOff.words);
    EXPECT_EQ(workersOn.words, aloneOn.words);
}
