// The component hands the text's stress marks to espeak-ng: a recording with a Russian
// voice speaks a marked word with its stress, and the highlight takes in the word as
// written. No sound: recordings. A process of its own: espeak-ng is started once per
// process.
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

// The text's own stress mark, as a book or the keyboard leaves it in the Windows-1251
// text: the recording speaks the word with that stress, before the dictionary's, and the
// highlight takes in the whole word, mark and all; a mark that stresses nothing is not
// heard.
TEST(ComponentStressMarks, RecordingWithTheTextsStressMarks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
    SaveDictionary(path,
                   {{1, QStringLiteral("замок"), QStringLiteral("зам+ок"), QStringLiteral("/i")}});
    qputenv("ZV_SYNTH_WORKER", "/nonexistent/zvuchar-synth");  // in this process, traced
    TCTextToSpeech tts(nullptr);
    tts.setDictionaryFileName(path);
    tts.setVoice(zv::test::espeakRussian(tts));
    ASSERT_TRUE(dictionaryAppliesToLanguage(tts.voiceLanguage()));
    tts.setFileFormat(0);
    tts.setQuality(0);
    const QString wav = dir.filePath(QStringLiteral("a.wav"));

    const Said marked = recordTraced(tts, cp1251("Старый за`мок.\r\nНовый дом`."), wav);
    EXPECT_EQ(marked.phonemes.find("zam'ok"), std::string::npos) << marked.phonemes;
    EXPECT_NE(marked.phonemes.find("z'AmVk"), std::string::npos) << marked.phonemes;
    EXPECT_EQ(marked.words, (std::vector<std::pair<int, int>>{{0, 6}, {7, 6}, {16, 5}, {22, 4}}));

    const Said plain = recordTraced(tts, cp1251("Старый замок.\r\nНовый дом."), wav);
    EXPECT_NE(plain.phonemes.find("zam'ok"), std::string::npos) << plain.phonemes;
    // "дом`": after a consonant, the mark says nothing and is not heard.
    const auto tail = [](const std::string& p) { return p.substr(p.rfind("n'o")); };
    EXPECT_EQ(tail(marked.phonemes), tail(plain.phonemes));
}
