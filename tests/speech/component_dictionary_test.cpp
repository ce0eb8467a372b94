// The component hands the dictionary to espeak-ng: a recording with a Russian voice
// speaks the entry's stress, and the highlight positions in the Windows-1251 text stay
// those of the text without the dictionary. No sound: recordings.
#include "EspeakVoice.h"
#include "TracedRecording.h"
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Lexicon.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QTemporaryDir>
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zv;

using test::recordTraced;
using test::Said;

TEST(ComponentDictionary, RecordingWithTheDictionary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    SaveDictionary(path,
                   {{1, QStringLiteral("замок"), QStringLiteral("з+амок"), QStringLiteral("/i")}});
    // The recording is made in this process, where the phoneme trace sees it: without a
    // worker program, as on a machine that lacks one.
    qputenv("ZV_SYNTH_WORKER", "/nonexistent/zvuchar-synth");
    TCTextToSpeech tts(nullptr);  // the real engine
    tts.setDictionaryFileName(path);
    tts.setVoice(zv::test::espeakRussian(tts));
    ASSERT_TRUE(dictionaryAppliesToLanguage(tts.voiceLanguage()));
    tts.setFileFormat(0);
    tts.setQuality(0);
    const std::string text = cp1251("В старом «Замке» — замок.\r\nЗАМОК, замок!");
    const QString wav = dir.filePath(QStringLiteral("a.wav"));

    const Said with = recordTraced(tts, text, wav);
    EXPECT_EQ(with.phonemes.find("zam'ok"), std::string::npos) << with.phonemes;
    EXPECT_NE(with.phonemes.find("z'AmVk"), std::string::npos) << with.phonemes;

    tts.setDictionaryFileName(QString());
    const Said without = recordTraced(tts, text, wav);
    EXPECT_NE(without.phonemes.find("zam'ok"), std::string::npos) << without.phonemes;
    EXPECT_EQ(with.words, without.words);
    ASSERT_GE(with.words.size(), 6u);
    // "замок" at byte 19, "ЗАМОК" after the line break.
    EXPECT_NE(std::find(with.words.begin(), with.words.end(), std::pair<int, int>{19, 5}),
              with.words.end());
    EXPECT_NE(std::find(with.words.begin(), with.words.end(), std::pair<int, int>{27, 5}),
              with.words.end());

    // Another language: the dictionary is not applied.
    tts.setDictionaryFileName(path);
    int english = -1;
    for (int i = 0; i < tts.VoiceCount() && english < 0; ++i) {
        tts.setVoice(i);
        if (tts.voiceLanguage().startsWith(QLatin1String("en"))) english = i;
    }
    ASSERT_GE(english, 0);
    EXPECT_FALSE(dictionaryAppliesToLanguage(tts.voiceLanguage()));
}
