// A call takes its voice, values, format and quality from its request, not from what the
// component was set to, and leaves the component's own settings as they were.
#include "SpeechRig.h"

#include "Cp1251.h"
#include "SpeechText.h"
#include "TextToSpeech.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

struct RequestCase {
    const char* name;
    bool toFile;
    AudioFormat format;
    const char* header;  // how the file begins
    int rate, volume, pitch;
    int engineRate, engineVolume, enginePitch;  // as the component's ranges keep them
    bool loudness;
};

class CallRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CallRequest, TheCallUsesItsRequestAlone) {
    const RequestCase& c = GetParam();
    QTemporaryDir dir;
    Rig rig({.silence = c.toFile});
    rig.tts->setVoice(0);
    rig.tts->setFileFormat(0);  // WAV
    SpeechRequest request = rig.tts->request(cp1251("раз два три"));
    request.voice = 2;
    request.rate = c.rate;
    request.volume = c.volume;
    request.pitch = c.pitch;
    request.format = c.format;
    request.loudness = c.loudness;
    request.fileName = dir.filePath(QStringLiteral("книга"));
    ASSERT_TRUE(c.toFile ? rig.tts->record(request) : rig.tts->readAloud(request));

    {
        std::lock_guard lock(rig.record->mutex);
        ASSERT_FALSE(rig.record->voices.empty());
        EXPECT_EQ(rig.record->voices.back(), 2);
        ASSERT_FALSE(rig.record->params.empty());
        EXPECT_EQ(rig.record->params.back(),
                  engineParams(c.engineRate, c.engineVolume, c.enginePitch,
                               ScriptedEngine().ranges()));
        ASSERT_FALSE(rig.record->loudness.empty());
        EXPECT_EQ(rig.record->loudness.back(), c.loudness);
    }
    QFile file(request.fileName);
    EXPECT_EQ(file.exists(), c.toFile);
    if (c.toFile) {
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(4), QByteArray(c.header));
    }
    // The component's own settings are untouched.
    EXPECT_EQ(rig.tts->Voice(), 0);
    EXPECT_EQ(rig.tts->Rate(), 0);
    EXPECT_EQ(rig.tts->Volume(), 100);
    EXPECT_EQ(rig.tts->Pitch(), 0);
    EXPECT_EQ(rig.tts->FileFormat(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallRequest,
    ::testing::Values(
        RequestCase{"ReadAloud", false, AudioFormat::Au, "", 7, 30, -4, 7, 30, -4, true},
        RequestCase{"ReadAloudOwnLoudness", false, AudioFormat::Au, "", 7, 30, -4, 7, 30, -4, false},
        RequestCase{"RecordAu", true, AudioFormat::Au, ".snd", 7, 30, -4, 7, 30, -4, false},
        RequestCase{"RecordWav", true, AudioFormat::Wav, "RIFF", -3, 80, 5, -3, 80, 5, true},
        // Values outside the track bars' ranges are kept to their ends.
        RequestCase{"OutOfRange", true, AudioFormat::Aiff, "FORM", 50, -5, 99, 10, 0, 10, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
