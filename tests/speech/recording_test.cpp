// The component's side of recording into a file, on the real engine: events, progress,
// parameters, errors. The formats and qualities themselves are the writer's tests.
#include "AudioFiles.h"
#include "Needs.h"
#include "SpeechRig.h"
#include "Tmpfs.h"

#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// Rate, format and quality stay set on this shared component from one test to the next, so a test
// that changes them puts them back to 0 once its recording is done.
TCTextToSpeech& component() { return sharedComponent(); }

double seconds(const QString& path) { return soxi(path, "-D").toDouble(); }

// Ten words: the word counts below are multiples of it, such as 50 for five sentences and 200 for
// twenty.
const char* kSentence = "Съешь же ещё этих мягких французских булок, да выпей чаю.";

// The separator follows the last sentence too. The text is in cp1251, one byte a character, so the
// positions in word events index it directly.
std::string sentences(int count, const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += cp1251(kSentence) + separator;
    return text;
}

}  // namespace

TEST(Recording, ReportsWordsAndProgressAndCompletesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("глава 1.wav");
    const std::string text = sentences(5, "\r\n");
    SpeechEvents ev(component());
    component().setRate(0);
    EXPECT_TRUE(component().SpeakToFile(text, path, 0));

    EXPECT_TRUE(QFileInfo::exists(path));
    // At least 2.5 s a sentence, 12.5 s for the five: a file cut short fails here even if its
    // header is good.
    EXPECT_GT(seconds(path), 5 * 2.5);
    ASSERT_EQ(ev.log.front(), "start");
    ASSERT_EQ(ev.log.back(), "end");
    // Every word of the text, in order, at its place.
    ASSERT_EQ(ev.words.size(), 50u);
    // Sentence i begins at word i * 10 and ends at i * 10 + 9; for i = 4 these are 40 and 49, the
    // last of the 50. Cutting the text by the reported start and length shows that the line breaks
    // between sentences do not shift the positions.
    for (int i = 0; i < 5; ++i) {
        const auto& first = ev.words[size_t(i * 10)];
        const auto& last = ev.words[size_t(i * 10 + 9)];
        EXPECT_EQ(text.substr(size_t(first.first), size_t(first.second)), cp1251("Съешь"));
        EXPECT_EQ(text.substr(size_t(last.first), size_t(last.second)), cp1251("чаю"));
    }
    // Progress from 0 to 100, never back, with steps between.
    ASSERT_GE(ev.progress.size(), 4u);
    EXPECT_EQ(ev.progress.front(), 0);
    EXPECT_EQ(ev.progress.back(), 100);
    // is_sorted lets a value repeat but not fall.
    EXPECT_TRUE(std::is_sorted(ev.progress.begin(), ev.progress.end()));
    EXPECT_FALSE(component().isBusy());
}

TEST(Recording, RateAppliesToRecordedSpeech) {
    QTemporaryDir dir;
    const std::string text = cp1251(kSentence);
    double length[3];
    const int rates[3] = {-10, 0, 10};
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("rate%1.wav").arg(i));
        component().setRate(rates[i]);
        component().SpeakToFile(text, path, 0);
        length[i] = seconds(path);
    }
    component().setRate(0);
    // The limits are ratios to the length at rate 0, so they do not depend on how fast the voice
    // is: were that 4 s, rate -10 must take over 6 s and rate 10 under 2.8 s.
    EXPECT_GT(length[0], length[1] * 1.5);
    EXPECT_LT(length[2], length[1] * 0.7);
}

TEST(Recording, AnUnwritableFileIsAnErrorNamingIt) {
    QTemporaryDir dir;
    // The folder in this path is never made, so the file cannot be created.
    const QString path = dir.filePath("нет такой папки/книга.wav");
    SpeechEvents ev(component());
    try {
        component().SpeakToFile(cp1251(kSentence), path, 0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("книга.wav"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // The error comes before the start event, so a listener sees neither a start nor an end. On a
    // full disk, tested below, both are sent.
    EXPECT_TRUE(ev.log.empty());
    EXPECT_FALSE(component().isBusy());
    // So is a format outside the list.
    component().setFileFormat(9);  // the list ends at 8, EPUB
    // The setter took the number without an error; it is refused only when a recording is asked
    // for.
    try {
        component().SpeakToFile(cp1251(kSentence), dir.filePath("книга.wav"), 0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Не удалось записать файл «%1»: неизвестный формат записи (9)")
                      .arg(dir.filePath("книга.wav")));
    }
    component().setFileFormat(0);
    EXPECT_TRUE(ev.log.empty());
    // Neither failed call left anything, under the final name or another.
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
    // The component goes on working.
    component().SpeakToFile(cp1251("Дальше."), dir.filePath("дальше.wav"), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("дальше.wav")));
}

TEST(Recording, StoppedRecordingLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("прервано.wav");
    // 500 words, so a stop at the third comes long before the recording could finish by itself.
    const std::string text = sentences(50, " ");
    SpeechEvents ev(component());
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 3) component().Stop();
    });
    // A stop is no failure: the call returns true and the end event still comes, so only the
    // absent file tells it from a finished recording.
    EXPECT_TRUE(component().SpeakToFile(text, path, 0));
    EXPECT_EQ(ev.words.size(), 3u);
    EXPECT_EQ(ev.log.back(), "end");
    EXPECT_FALSE(QFileInfo::exists(path));
    // Hidden files are listed too, so a temporary file with a dot name would be found.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Between Pause and Resume nothing moves: no word, no progress, not a byte more of the file.
TEST(Recording, PauseHoldsTheRecordingUntilResume) {
    QTemporaryDir dir;
    const QString path = dir.filePath("пауза.wav");
    component().setQuality(5);  // 22 kHz PCM: a few seconds of speech are hundreds of kilobytes
    SpeechEvents ev(component());
    struct Moment {
        size_t words = 0, progress = 0;
        qint64 bytes = 0;
    };
    // Taken once right after Pause and once right before Resume; the two must be equal.
    auto now = [&] {
        return Moment{ev.words.size(), ev.progress.size(), bytesWrittenUnder(dir.path())};
    };
    Moment paused, beforeResume;
    std::vector<qint64> bytesWhilePaused;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &ev.guard,
                     [&] { bytesWhilePaused.push_back(bytesWrittenUnder(dir.path())); });
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        // Pauses just once, at the 12th of 200 words, with most of the text still to come.
        if (ev.words.size() != 12) return;
        component().Pause();
        paused = now();
        sampler.start(50);
        // The timers fire while SpeakToFile has not yet returned, so events go on being handled
        // during the pause. 600 ms sampled every 50 ms gives about 12 samples; the check below
        // asks for 5, which leaves room for a slow machine.
        QTimer::singleShot(600, &ev.guard, [&] {
            sampler.stop();
            beforeResume = now();
            component().Resume();
        });
    });
    EXPECT_TRUE(component().SpeakToFile(sentences(20, " "), path, 0));
    component().setQuality(0);

    ASSERT_EQ(paused.words, 12u);
    // Without this the comparisons of bytes could pass as 0 equal to 0.
    EXPECT_GT(paused.bytes, 0) << "the recording had begun to write";
    EXPECT_EQ(beforeResume.words, paused.words);
    EXPECT_EQ(beforeResume.progress, paused.progress);
    EXPECT_EQ(beforeResume.bytes, paused.bytes);
    ASSERT_GE(bytesWhilePaused.size(), 5u);
    for (qint64 b : bytesWhilePaused) EXPECT_EQ(b, paused.bytes);
    // And after Resume all of it comes.
    EXPECT_EQ(ev.words.size(), 200u);
    EXPECT_EQ(ev.progress.back(), 100);
    EXPECT_GT(QFileInfo(path).size(), paused.bytes);
    EXPECT_GT(seconds(path), 20 * 2.5);
}

// Stopping a paused recording ends it at once, although the synthesis may then be
// waiting for an encoder that the pause holds (the best MP3 encodes slower than speech is made).
TEST(Recording, StopWhilePausedEndsAtOnceAndLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("стоп.mp3");
    component().setFileFormat(1);
    component().setQuality(7);  // 320 kbit/s stereo at 44 kHz: slower than the synthesis
    SpeechEvents ev(component());
    QElapsedTimer t;
    // Stays -1 if the 300th word never comes or the timer never fires; the check after the call
    // then fails instead of measuring nothing.
    qint64 stoppedAt = -1;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() != 300)  // by then the synthesis waits for the encoder
            return;
        component().Pause();
        QTimer::singleShot(500, &ev.guard, [&] {
            stoppedAt = t.elapsed();
            component().Stop();
        });
    });
    // Started before the call, so that the moment of the stop and the return are read from one
    // clock and their difference is the time the stop took.
    t.start();
    // 2000 words, so the pause at the 300th leaves most of the work undone.
    EXPECT_TRUE(component().SpeakToFile(sentences(200, " "), path, 0));
    component().setFileFormat(0);
    component().setQuality(0);
    ASSERT_GT(stoppedAt, 0);
    EXPECT_LT(t.elapsed() - stoppedAt, 1000);
    EXPECT_EQ(ev.log.back(), "end");
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

TEST(Recording, AFullDiskEndsTheRecordingWithAnErrorNamingTheFile) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("tiny");
    QDir().mkpath(mountPoint);
    // Declared after dir, so it is destroyed first, while the folder it is mounted on still
    // exists.
    TmpfsMount small(mountPoint, "size=64k");
    ZV_NEED(small.ok(), "cannot mount a small tmpfs here (needs root)");

    const QString path = mountPoint + "/книга.wav";
    SpeechEvents ev(component());
    try {
        // Far more than the 64 KB of the mount, so the file opens and the writing fails on the
        // way.
        component().SpeakToFile(sentences(20, " "), path, 0);  // about a megabyte of WAV
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("книга.wav"))) << e.message().toStdString();
    }
    // The recording had begun when the disk filled, so the start event must be matched by an end
    // event although the call throws.
    EXPECT_EQ(ev.log.front(), "start");
    EXPECT_EQ(ev.log.back(), "end");
    EXPECT_FALSE(component().isBusy());
    EXPECT_TRUE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
