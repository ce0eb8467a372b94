// The dictionary reaches the synthesis workers of a parallel recording: a respelling that
// makes a frequent word several times longer lengthens the joined recording as it does the
// single pass, and the highlight stays on the words of the text as given. No sound.
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Lexicon.h"
#include "ParallelRecording.h"
#include "TextToSpeech.h"

#include "Programs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;
using zv::test::runProgram;

namespace {

double duration(const QString& path) {
    return runProgram(QStringLiteral("ffprobe"),
                      {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path})
        .out.trimmed()
        .toDouble();
}

struct Said {
    double seconds = 0;
    std::vector<std::pair<int, int>> words;
    int workers = 0;
};

Said record(TCTextToSpeech& tts, const std::string& text, const QString& path, int workers) {
    Said said;
    QObject guard;
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [&](int s, int n) {
        said.words.push_back({s, n});
    });
    setRecordingWorkers(workers);
    tts.SpeakToFile(text, path, 0);
    setRecordingWorkers(0);
    said.workers = workers > 1 ? ParallelRecording::lastCosts().workers : 1;
    said.seconds = duration(path);
    return said;
}

}  // namespace

TEST(ParallelDictionary, WorkersSpeakTheEntries) {
    QTemporaryDir dir;
    const QString dictionary = dir.filePath(QStringLiteral("exc_rus.txt"));
    SaveDictionary(dictionary, {{1, QStringLiteral("утро"), QStringLiteral("утроутроутроутроутро"),
                                 QStringLiteral("/i")}});
    std::string text;
    for (int p = 0; p < 50; ++p)
        text += cp1251("Утро выдалось тихое, и утро это было ясным. Над рекой стоял туман.\r\n");
    ASSERT_GT(text.size(), 3000u);

    TCTextToSpeech tts(nullptr);  // the real engine
    tts.setVoice(0);
    ASSERT_TRUE(dictionaryAppliesToLanguage(tts.VoiceLanguage()));
    tts.setFileFormat(1);
    tts.setQuality(4);
    const Said plain = record(tts, text, dir.filePath(QStringLiteral("plain.mp3")), 4);
    tts.setDictionaryFileName(dictionary);
    const Said single = record(tts, text, dir.filePath(QStringLiteral("single.mp3")), 1);
    const Said parallel = record(tts, text, dir.filePath(QStringLiteral("parallel.mp3")), 4);

    EXPECT_EQ(parallel.workers, 4);
    // A hundred words each four times longer: well over a minute more.
    EXPECT_GT(single.seconds, plain.seconds + 60) << plain.seconds << " " << single.seconds;
    EXPECT_NEAR(parallel.seconds, single.seconds, single.seconds * 0.005);
    EXPECT_EQ(parallel.words, single.words);
    EXPECT_EQ(parallel.words, plain.words);
    ASSERT_GT(parallel.words.size(), 300u);
    EXPECT_EQ(parallel.words.front(), (std::pair<int, int>{0, 4}));
}
