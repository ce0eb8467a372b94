// Recording with several synthesis processes, on the real engine and encoders: the file must
// be the one a single pass makes (format, rate, channels, bit rate, length, the same speech),
// the events the same, and stopping, pausing and a worker that dies must leave nothing behind.
#include "AudioFiles.h"
#include "Cp1251.h"
#include "Error.h"
#include "Needs.h"
#include "ParallelRecording.h"
#include "Programs.h"
#include "Prose.h"
#include "SentenceCut.h"
#include "SpeechRig.h"
#include "TextToSpeech.h"
#include "Tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// One component for the process: espeak-ng holds global state.
TCTextToSpeech& component() { return zv::test::sharedComponent(); }

RecordingCosts lastCosts() { return component().recordingWorkers()->lastCosts(); }

struct Events {
    Events() {
        TCTextToSpeech& tts = component();
        QObject::connect(&tts, &TCTextToSpeech::OnTTSStart, &guard,
                         [this] { log.push_back("start"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSEnd, &guard, [this] { log.push_back("end"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [this](int s, int n) {
            words.push_back({s, n});
        });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSProgress, &guard,
                         [this](int p) { progress.push_back(p); });
    }
    QObject guard;
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> words;
    std::vector<int> progress;
};

// The synthesis workers this process has running.
std::vector<pid_t> workerProcesses() { return zv::test::workersOf(getpid()); }

// Short bursts in silence: a 5 ms block with a peak over 1500 between blocks of silence (below
// 60) on both sides.
int clicksInPauses(const std::vector<int16_t>& s) {
    constexpr size_t kBlock = 110;
    std::vector<int> peak;
    for (size_t i = 0; i + kBlock <= s.size(); i += kBlock) {
        int p = 0;
        for (size_t j = i; j < i + kBlock; ++j) p = std::max(p, std::abs(int(s[j])));
        peak.push_back(p);
    }
    int clicks = 0;
    for (size_t i = 4; i + 4 < peak.size(); ++i)
        if (peak[i] > 1500 && *std::max_element(&peak[i - 4], &peak[i - 1]) < 60 &&
            *std::max_element(&peak[i + 2], &peak[i + 5]) < 60)
            ++clicks;
    return clicks;
}

QJsonObject stream(const QString& path) {
    return ffprobe(path).value("streams").toArray().at(0).toObject();
}

// upcoming: the texts of the recordings announced to follow, with the component's values.
void record(const std::string& text, const QString& path, int workers,
            const std::vector<std::string>& upcoming = {}) {
    component().recordingWorkers()->setCount(workers);
    SpeechRequest request = component().request(text);
    request.fileName = path;
    for (const std::string& next : upcoming) request.upcoming.push_back(component().request(next));
    component().record(request);
    component().recordingWorkers()->setCount(0);
}

// What the events of one recording said.
struct Seen {
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> words;
    std::vector<int> progress;
};

Seen recordSeen(const std::string& text, const QString& path, int workers,
                const std::vector<std::string>& upcoming = {}) {
    Events ev;
    record(text, path, workers, upcoming);
    return {ev.log, ev.words, ev.progress};
}

struct Case {
    int format;
    int quality;
    const char* name;
};

}  // namespace

TEST(ParallelRecording, MakesTheFileASinglePassMakes) {
    QTemporaryDir dir;
    const std::string text = prose(12);
    ASSERT_GT(text.size(), 3000u);
    const Case cases[] = {
        {1, 4, "mp3"},  // 64 kbit/s, 22 kHz mono
        {1, 6, "mp3"},  // 192 kbit/s, 44 kHz stereo: other frame size, resampled
        {0, 5, "wav"},  // 16-bit 22 kHz: sizes in the header
        {3, 2, "ogg"}, {2, 0, "wma"},
        {7, 2, "m4b"},  // 64 kbit/s, 24 kHz mono: encoded on the threads too, resampled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " quality " + std::to_string(c.quality));
        component().setFileFormat(c.format);
        component().setQuality(c.quality);
        const QString single = dir.filePath(QStringLiteral("один%1.%2").arg(c.quality).arg(c.name));
        const QString joined =
            dir.filePath(QStringLiteral("четыре%1.%2").arg(c.quality).arg(c.name));
        const Seen one = recordSeen(text, single, 1);
        const Seen four = recordSeen(text, joined, 4);
        EXPECT_EQ(lastCosts().workers, 4);
        EXPECT_GE(lastCosts().pieces, 4);

        // The same events: every word at its place in the text given, in order.
        EXPECT_EQ(four.log, (std::vector<std::string>{"start", "end"}));
        EXPECT_EQ(four.words, one.words);
        EXPECT_GT(four.words.size(), 400u);
        ASSERT_FALSE(four.progress.empty());
        EXPECT_EQ(four.progress.front(), 0);
        EXPECT_EQ(four.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(four.progress.begin(), four.progress.end()));
        EXPECT_GT(four.progress.size(), 10u);

        // The same kind of file, as long.
        const QJsonObject a = stream(single), b = stream(joined);
        for (const char* key : {"codec_name", "sample_rate", "channels"})
            EXPECT_EQ(b.value(key).toVariant(), a.value(key).toVariant()) << key;
        if (c.format == 1) {
            EXPECT_EQ(b.value("bit_rate").toString(), a.value("bit_rate").toString());
        }
        if (c.format == 7) {
            // Within an AAC frame of the single pass (each join puts its piece on the grid).
            EXPECT_NEAR(b.value("duration_ts").toInt(), a.value("duration_ts").toInt(), 1024);
            EXPECT_NEAR(b.value("bit_rate").toString().toDouble(),
                        a.value("bit_rate").toString().toDouble(), 64000 * 0.05);
        }
        const double da = duration(single), db = duration(joined);
        EXPECT_GT(da, 100);
        EXPECT_NEAR(db, da, da * 0.005);
        if (c.format == 0) {
            // The header's sizes describe the whole file.
            EXPECT_EQ(QFileInfo(joined).size() - soxi(joined, "-s").toLongLong() * 2,
                      QFileInfo(single).size() - soxi(single, "-s").toLongLong() * 2);
        }
        // The same speech all through. The engine itself is not exactly repeatable (a
        // synthesis depends a little on the ones before it in the same process, a few
        // milliseconds a minute), so two seconds at a time, each with its own small shift.
        const std::vector<int16_t> sa = decodeToEngineRate(single, false, 0),
                                   sb = decodeToEngineRate(joined, false, 0);
        constexpr size_t kSpan = 22050 * 2;
        std::vector<double> similar;
        for (size_t at = 0; at + kSpan <= std::min(sa.size(), sb.size()); at += kSpan)
            similar.push_back(
                envelopeCorrelation(std::vector<int16_t>(sa.begin() + ptrdiff_t(at),
                                                         sa.begin() + ptrdiff_t(at + kSpan)),
                                    std::vector<int16_t>(sb.begin() + ptrdiff_t(at),
                                                         sb.begin() + ptrdiff_t(at + kSpan))));
        std::sort(similar.begin(), similar.end());
        ASSERT_GT(similar.size(), 50u);
        EXPECT_GT(similar[similar.size() / 2], 0.85);
        EXPECT_GT(similar.front(), 0.5);
        // A join out of step shows as a click in the pause where it lies.
        EXPECT_LE(clicksInPauses(sb), clicksInPauses(sa));
        EXPECT_EQ(folderEntries(dir.path()).filter(".part").size(), 0);
    }
    EXPECT_TRUE(workerProcesses().empty());
}

// The workers speak the whole file with the values its call began with, however late a
// word handler sets new ones (as the window's statistics do on every word); the next call
// takes them.
TEST(ParallelRecording, ASetterDuringTheRecordingTakesEffectFromTheNextCall) {
    QTemporaryDir dir;
    const std::string text = prose(12);
    component().setFileFormat(0);
    component().setQuality(5);
    component().setRate(0);
    record(text, dir.filePath("ровно.wav"), 4);
    {
        Events ev;
        QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard,
                         [&](int, int) { component().setRate(ev.words.size() >= 3 ? 10 : 0); });
        record(text, dir.filePath("с ползунком.wav"), 4);
        EXPECT_GT(ev.words.size(), 400u);
    }
    record(text, dir.filePath("быстро.wav"), 4);
    component().setRate(0);
    const double steady = duration(dir.filePath("ровно.wav"));
    EXPECT_GT(steady, 100);
    EXPECT_NEAR(duration(dir.filePath("с ползунком.wav")), steady, steady * 0.005);
    EXPECT_LT(duration(dir.filePath("быстро.wav")), steady * 0.7);
}

TEST(ParallelRecording, ATextWithoutSoundStillMakesAFileReadersTake) {
    QTemporaryDir dir;
    const Case cases[] = {{1, 4, "mp3"}, {7, 2, "m4b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        component().setFileFormat(c.format);
        component().setQuality(c.quality);
        const QString single = dir.filePath(QStringLiteral("тишина1.%1").arg(c.name)),
                      path = dir.filePath(QStringLiteral("тишина4.%1").arg(c.name));
        record(std::string(3000, ' '), single, 1);
        record(std::string(3000, ' '), path, 4);
        EXPECT_EQ(stream(path).value("codec_name").toString(), stream(single).value("codec_name").toString());
        // MP3 readers need a quarter of a second; an M4B holds whatever audio there is.
        EXPECT_GT(duration(path), c.format == 1 ? 0.2 : 0.0);
        EXPECT_NEAR(duration(path), duration(single), 0.01);
    }
}

TEST(ParallelRecording, StopEndsTheWorkersAndLeavesNoFile) {
    QTemporaryDir dir;
    component().setFileFormat(1);
    component().setQuality(4);
    const QString path = dir.filePath("стоп.mp3");
    Events ev;
    size_t workersSeen = 0;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 30) {
            workersSeen = workerProcesses().size();
            component().Stop();
        }
    });
    record(prose(40), path, 4);
    EXPECT_EQ(workersSeen, 4u);
    EXPECT_EQ(ev.words.size(), 30u);
    EXPECT_EQ(ev.log, (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
    EXPECT_TRUE(workerProcesses().empty());
    EXPECT_FALSE(component().isBusy());
}

TEST(ParallelRecording, AWorkerThatDiesEndsTheCallWithAnError) {
    QTemporaryDir dir;
    for (const int format : {1, 0}) {  // encoded on the workers' threads, and by one encoder
        SCOPED_TRACE(format);
        component().setFileFormat(format);
        component().setQuality(format == 1 ? 4 : 5);
        const QString path = dir.filePath(QStringLiteral("сбой.%1").arg(format));
        Events ev;
        QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
            if (ev.words.size() == 20) {
                const std::vector<pid_t> workers = workerProcesses();
                ASSERT_FALSE(workers.empty());
                ::kill(workers.back(), SIGKILL);
            }
        });
        try {
            record(prose(40), path, 4);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Killed at work or while still starting up: either way the call says so.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Процесс синтеза речи ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("сигналом 9")))
                << e.message().toStdString();
        }
        EXPECT_EQ(ev.log, (std::vector<std::string>{"start", "end"}));
        EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
        EXPECT_TRUE(workerProcesses().empty());
        EXPECT_FALSE(component().isBusy());
    }
    // The next recording starts new workers.
    const QString next = dir.filePath("дальше.mp3");
    component().setFileFormat(1);
    component().setQuality(4);
    record(prose(6), next, 4);
    EXPECT_GT(duration(next), 30);
}

TEST(ParallelRecording, PauseHoldsTheWorkersUntilResume) {
    QTemporaryDir dir;
    component().setFileFormat(1);
    component().setQuality(4);
    const std::string text = prose(8);
    const QString reference = dir.filePath("сразу.mp3");
    const Seen straight = recordSeen(text, reference, 4);

    const QString path = dir.filePath("пауза.mp3");
    Events ev;
    bool resumed = false;
    size_t wordsWhilePaused = 0;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 5) {
            component().Pause();
            // Words already on their way arrive; then nothing moves until the resume.
            QTimer::singleShot(250, &ev.guard, [&] { wordsWhilePaused = ev.words.size(); });
            QTimer::singleShot(600, &ev.guard, [&] {
                EXPECT_EQ(ev.words.size(), wordsWhilePaused);
                EXPECT_LT(wordsWhilePaused, straight.words.size());
                resumed = true;
                component().Resume();
            });
        }
    });
    record(text, path, 4);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(ev.words, straight.words);
    // Nothing lost or spoken twice. Two recordings of one text differ a little all the same:
    // the joins put each piece on the frame grid, a frame (26 ms) either way at most, and
    // the engine's audio depends slightly on what the same process spoke before.
    EXPECT_NEAR(duration(path), duration(reference), 0.1);
}

TEST(ParallelRecording, KeptWorkersServeTheNextRecordingUntilIdleTooLong) {
    QTemporaryDir dir;
    component().setFileFormat(1);
    component().setQuality(4);
    const OwnWorkers keeping(component(), std::chrono::milliseconds(1500));
    const std::string text = prose(8);
    const Seen first = recordSeen(text, dir.filePath("1.mp3"), 4);
    std::vector<pid_t> kept = workerProcesses();
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 4u);

    // The next recording takes the same processes and makes the same file.
    const Seen second = recordSeen(text, dir.filePath("2.mp3"), 4);
    std::vector<pid_t> again = workerProcesses();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, kept);
    EXPECT_EQ(second.words, first.words);
    // Within the 0.5 % a joined recording may differ by (a kept worker's audio depends a
    // little on what it spoke before); a piece lost or spoken twice is half a minute.
    EXPECT_NEAR(duration(dir.filePath("2.mp3")), duration(dir.filePath("1.mp3")),
                duration(dir.filePath("1.mp3")) * 0.005);

    // A kept worker that died meanwhile: the next recording starts workers anew.
    ::kill(kept.front(), SIGKILL);
    QTest::qWait(100);
    const Seen third = recordSeen(text, dir.filePath("3.mp3"), 4);
    EXPECT_EQ(third.words, first.words);
    std::vector<pid_t> now = workerProcesses();
    EXPECT_EQ(now.size(), 4u);
    EXPECT_EQ(std::count(now.begin(), now.end(), kept.front()), 0);

    // Idle for longer than the time set: they end.
    QTest::qWait(2500);
    EXPECT_TRUE(workerProcesses().empty());
}

TEST(ParallelRecording, TheNextFragmentIsBegunWhileOneEnds) {
    QTemporaryDir dir;
    component().setFileFormat(1);
    component().setQuality(4);
    const OwnWorkers keeping(component(), std::chrono::milliseconds(5000));
    const std::string first = prose(10), second = prose(9).substr(200), other = prose(7);
    const QString alone = dir.filePath("один.mp3");
    const Seen reference = recordSeen(second, alone, 4);
    ASSERT_EQ(lastCosts().prepared, 0);

    // The first fragment announces the second: the second finds pieces made and makes the
    // recording it makes alone.
    recordSeen(first, dir.filePath("1.mp3"), 4, {second});
    const Seen next = recordSeen(second, dir.filePath("2.mp3"), 4);
    EXPECT_GT(lastCosts().prepared, 0);
    EXPECT_EQ(next.log, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(next.words, reference.words);
    EXPECT_EQ(next.progress.back(), 100);
    EXPECT_NEAR(duration(dir.filePath("2.mp3")), duration(alone), duration(alone) * 0.005);

    // Announced but not recorded (another text comes): nothing of it is taken.
    recordSeen(first, dir.filePath("3.mp3"), 4, {second});
    const Seen instead = recordSeen(other, dir.filePath("4.mp3"), 4);
    EXPECT_EQ(lastCosts().prepared, 0);
    EXPECT_EQ(instead.words, recordSeen(other, dir.filePath("5.mp3"), 1).words);

    // Several announced: each later recording takes what was begun for it (the third
    // also when the second announces nothing), and one that the book does not follow
    // begins nothing more.
    const std::string third = prose(8).substr(300);
    const Seen thirdAlone = recordSeen(third, dir.filePath("7.mp3"), 4);
    recordSeen(first, dir.filePath("8.mp3"), 4, {second, third});
    EXPECT_EQ(recordSeen(second, dir.filePath("9.mp3"), 4).words, reference.words);
    EXPECT_GT(lastCosts().prepared, 0);
    const Seen thirdNext = recordSeen(third, dir.filePath("10.mp3"), 4);
    EXPECT_GT(lastCosts().prepared, 0);
    EXPECT_EQ(thirdNext.words, thirdAlone.words);
    EXPECT_NEAR(duration(dir.filePath("10.mp3")), duration(dir.filePath("7.mp3")),
                duration(dir.filePath("7.mp3")) * 0.005);
    recordSeen(first, dir.filePath("11.mp3"), 4, {second, third});
    recordSeen(second, dir.filePath("12.mp3"), 4, {other});  // the book went otherwise after `second`
    EXPECT_EQ(recordSeen(other, dir.filePath("13.mp3"), 4).words, instead.words);
    EXPECT_EQ(lastCosts().prepared, 0);

    // Announced with another rate than it is recorded with: what was begun for it is not
    // taken, and it is spoken as it is alone.
    {
        SpeechRequest request = component().request(first);
        request.fileName = dir.filePath("14.mp3");
        request.upcoming = {component().request(second)};
        request.upcoming.front().rate = 5;
        component().recordingWorkers()->setCount(4);
        component().record(request);
        EXPECT_EQ(recordSeen(second, dir.filePath("15.mp3"), 4).words, reference.words);
        EXPECT_EQ(lastCosts().prepared, 0);
    }

    // Announced, then stopped: no worker is left behind.
    Events ev;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 30) component().Stop();
    });
    record(first, dir.filePath("6.mp3"), 4, {second});
    EXPECT_TRUE(workerProcesses().empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("6.mp3")));
    keeping.workers->setIdleTime(std::chrono::milliseconds(0));
    EXPECT_TRUE(workerProcesses().empty());
}

TEST(ParallelRecording, WithoutTheWorkerProgramRecordsInOneProcess) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("ZV_SYNTH_WORKER");
    qputenv("ZV_SYNTH_WORKER", QFile::encodeName(dir.filePath("нет такой программы")));
    component().setFileFormat(1);
    component().setQuality(4);
    const QString path = dir.filePath("один.mp3");
    Events ev;
    record(prose(6), path, 4);
    qputenv("ZV_SYNTH_WORKER", saved);
    EXPECT_GT(duration(path), 30);
    EXPECT_EQ(ev.progress.back(), 100);
}

TEST(ParallelRecording, AFullDiskIsAnErrorNamingTheFile) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("tiny");
    QDir().mkpath(mountPoint);
    const TmpfsMount tiny(mountPoint, "size=256k");
    ZV_NEED(tiny.ok(), "cannot mount a small tmpfs here (needs root)");
    for (const int format : {1, 0, 7}) {
        SCOPED_TRACE(format);
        component().setFileFormat(format);
        component().setQuality(format == 1 ? 6 : format == 7 ? 4 : 5);
        const QString path = mountPoint + QStringLiteral("/книга.%1").arg(format);
        Events ev;
        try {
            record(prose(30), path, 4);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("книга"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("нет места на диске")))
                << e.message().toStdString();
        }
        EXPECT_EQ(ev.log, (std::vector<std::string>{"start", "end"}));
        EXPECT_TRUE(folderEntries(mountPoint).isEmpty());
        EXPECT_TRUE(workerProcesses().empty());
    }
}

TEST(ParallelRecording, TextIsCutAfterSentenceEnds) {
    struct Cut {
        const char* text;
        size_t target;
        std::vector<std::string> pieces;
    };
    const Cut cuts[] = {
        // After the end and the blanks that follow it, closing quotes staying with it; a
        // remainder too small for a piece stays with the one before.
        {"Раз два. Три четыре! Пять шесть? Семь.",
         8,
         {"Раз два. ", "Три четыре! ", "Пять шесть? ", "Семь."}},
        {"Раз два три. Да.", 10, {"Раз два три. Да."}},
        {"Он сказал: «Да.» Потом ушёл. Всё.", 10, {"Он сказал: «Да.» ", "Потом ушёл. Всё."}},
        // A paragraph break is a blank like any other.
        {"Первый абзац.\r\nВторой абзац.\r\nТретий.",
         12,
         {"Первый абзац.\r\n", "Второй абзац.\r\n", "Третий."}},
        // No sentence end: the next blank.
        {"слово слово слово слово слово слово",
         10,
         {"слово слово ", "слово слово ", "слово слово"}},
        // A number's point is not a sentence end.
        {"Было ровно 3.5 л воды. Хватило.", 12, {"Было ровно 3.5 л воды. ", "Хватило."}},
        // An abbreviation's stop is no sentence end; "и т. д." before a capital is.
        {"Стулья, т. е. мебель. Столы и т. д. Потом ушли.",
         12,
         {"Стулья, т. е. мебель. ", "Столы и т. д. ", "Потом ушли."}},
        {"В 1812 г. Наполеон вошёл. Писал А. С. Пушкин. Всё так и было.",
         20,
         {"В 1812 г. Наполеон вошёл. ", "Писал А. С. Пушкин. ", "Всё так и было."}},
        // Short: one piece.
        {"Коротко.", 100, {"Коротко."}},
    };
    for (const Cut& c : cuts) {
        const std::string text = cp1251(c.text);
        std::vector<std::string> got;
        size_t at = 0;
        for (const auto& [start, length] : cutAtSentences(text, c.target)) {
            EXPECT_EQ(start, at);
            got.push_back(text.substr(start, length));
            at += length;
        }
        EXPECT_EQ(at, text.size());
        std::vector<std::string> expected;
        for (const std::string& p : c.pieces) expected.push_back(cp1251(p.c_str()));
        EXPECT_EQ(got, expected) << c.text;
    }
}

TEST(ParallelRecording, APieceWrittenGivesUpItsWordMarks) {
    // Many pieces for two workers: only those being made or waiting for their turn may
    // hold their words, not every piece until the whole text is written.
    QTemporaryDir dir;
    component().setFileFormat(0);
    component().setQuality(5);
    const std::string text = prose(120);
    record(text, dir.filePath("метки.wav"), 2);
    const RecordingCosts costs = lastCosts();
    ASSERT_EQ(costs.workers, 2);
    ASSERT_GE(costs.pieces, 20);
    ASSERT_GT(costs.marks, 2000u);
    // Workers + 2 pieces may be begun ahead of the one written, and one more is held by
    // its worker at most: a piece's share of the words times 6, with room for long pieces.
    const std::size_t perPiece = costs.marks / std::size_t(costs.pieces);
    EXPECT_LT(costs.marksHeldPeak, perPiece * 8)
        << costs.marks << " marks, " << costs.pieces << " pieces";
}
