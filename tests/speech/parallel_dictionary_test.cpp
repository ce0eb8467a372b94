// The dictionary reaches the synthesis workers of a parallel recording: a respelling that
// makes a frequent word several times longer lengthens the joined recording as it does the
// single pass, and the highlight stays on the words of the text as given. No sound.
#include "EspeakVoice.h"
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Lexicon.h"
#include "ParallelRecording.h"
#include "SpeechRig.h"
#include "TextToSpeech.h"

#include "Error.h"
#include "Programs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// The same two sentences, a paragraph each time.
std::string mornings(int paragraphs) {
    std::string text;
    for (int p = 0; p < paragraphs; ++p)
        text += cp1251("Утро выдалось тихое, и утро это было ясным. Над рекой стоял туман.\r\n");
    return text;
}

// The process's one component (espeak-ng holds global state), the real engine, with
// espeak-ng's Russian voice and no dictionary, recording in this format and quality.
TCTextToSpeech& componentWithoutDictionary(int format, int quality) {
    TCTextToSpeech& tts = zv::test::sharedComponent();
    tts.setDictionaryFileName(QString());
    tts.setVoice(zv::test::espeakRussian(tts));
    tts.setFileFormat(format);
    tts.setQuality(quality);
    return tts;
}

}  // namespace

TEST(ParallelDictionary, WorkersSpeakTheEntries) {
    QTemporaryDir dir;
    const QString dictionary = dir.filePath(QStringLiteral("exc_rus.txt"));
    SaveDictionary(dictionary, {{1, QStringLiteral("утро"), QStringLiteral("утроутроутроутроутро"),
                                 QStringLiteral("/i")}});
    const std::string text = mornings(50);
    ASSERT_GT(text.size(), 3000u);

    TCTextToSpeech& tts = componentWithoutDictionary(1, 4);
    ASSERT_TRUE(dictionaryAppliesToLanguage(tts.voiceLanguage()));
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

TEST(ParallelDictionary, AWorkerHoldsOnlyWhatItsPiecesUse) {
    // A dictionary of a few megabytes must not be held whole by every worker.
    QTemporaryDir dir;
    const QString dictionary = dir.filePath(QStringLiteral("exc_rus.txt"));
    const char* syllables[] = {"ба", "ве", "го", "ду", "жи", "зо", "ка", "ле", "ми", "но"};
    std::vector<TRecord> records{{1, QStringLiteral("утро"), QStringLiteral("+утро"), {}}};
    for (int i = 0; i < 100000; ++i) {
        QString word;
        for (int k = i; k > 0 || word.isEmpty(); k /= 10) word += QString::fromUtf8(syllables[k % 10]);
        records.push_back({i + 2, word, word + QStringLiteral("+а"), QStringLiteral("/i")});
    }
    SaveDictionary(dictionary, records);
    const double fileKb = double(QFileInfo(dictionary).size()) / 1024;
    ASSERT_GT(fileKb, 2500);
    const std::string text = mornings(30);

    TCTextToSpeech& tts = componentWithoutDictionary(0, 5);
    record(tts, text, dir.filePath(QStringLiteral("plain.wav")), 3);
    // The shared component keeps no workers: each recording's peak is known at its end.
    const long plainKb = tts.recordingWorkers()->lastCosts().workerPeakKb;
    tts.setDictionaryFileName(dictionary);
    const Said with = record(tts, text, dir.filePath(QStringLiteral("with.wav")), 3);
    const long withKb = tts.recordingWorkers()->lastCosts().workerPeakKb;
    ASSERT_EQ(with.workers, 3);
    ASSERT_GT(plainKb, 0);
    EXPECT_LT(double(withKb - plainKb), fileKb)
        << "a worker: " << plainKb << " KB without the dictionary, " << withKb << " KB with it, "
        << fileKb << " KB of file";
}

TEST(ParallelDictionary, ADictionaryThatIsNoRegularFileNeitherHangsNorFloods) {
    // A FIFO would block whoever opens it, /dev/zero would never end: the recording goes on
    // without the dictionary, as with a file that cannot be read, in a worker and alone.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::string text = mornings(40);
    TCTextToSpeech& tts = componentWithoutDictionary(0, 5);
    const Said plain = record(tts, text, dir.filePath(QStringLiteral("plain.wav")), 1);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        for (const int workers : {4, 1}) {
            SCOPED_TRACE(path.toStdString() + ", workers " + std::to_string(workers));
            tts.setDictionaryFileName(path);
            bool stuck = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                stuck = true;
                tts.Stop();
            });
            watchdog.start(20000);
            QElapsedTimer clock;
            clock.start();
            Said said;
            try {
                said = record(tts, text, dir.filePath(QStringLiteral("said.wav")), workers);
            } catch (const Error& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            watchdog.stop();
            EXPECT_FALSE(stuck) << "stopped after " << clock.elapsed() << " ms";
            EXPECT_EQ(said.words, plain.words);
            EXPECT_NEAR(said.seconds, plain.seconds, plain.seconds * 0.01);
        }
    }
}
