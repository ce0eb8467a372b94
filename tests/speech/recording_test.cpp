// The component's side of recording into a file, on the real engine: events, progress,
// parameters, errors. The formats and qualities themselves are the writer's tests.
#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace zv;

namespace {

// One component for the process: espeak-ng holds global state.
TCTextToSpeech& component() {
    static TCTextToSpeech* tts = [] {
        auto* t = new TCTextToSpeech(nullptr);
        t->setVoice(0);
        t->setFileFormat(0);  // WAV
        t->setQuality(0);
        return t;
    }();
    return *tts;
}

struct Events {
    Events() {
        TCTextToSpeech& tts = component();
        QObject::connect(&tts, &TCTextToSpeech::OnTTSStart, &guard, [this] { log.push_back("start"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSEnd, &guard, [this] { log.push_back("end"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [this](int s, int n) { words.push_back({s, n}); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSProgress, &guard, [this](int p) { progress.push_back(p); });
    }
    QObject guard;
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> words;
    std::vector<int> progress;
};

double seconds(const QString& path) {
    QProcess p;
    p.start("soxi", {"-D", path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

const char* kSentence = "Съешь же ещё этих мягких французских булок, да выпей чаю.";

std::string sentences(int count, const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += cp1251(kSentence) + separator;
    return text;
}

} // namespace

TEST(Recording, ReportsWordsAndProgressAndCompletesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("глава 1.wav");
    const std::string text = sentences(5, "\r\n");
    Events ev;
    component().setRate(0);
    component().SpeakToFile(text, path, 0);

    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_GT(seconds(path), 5 * 2.5);
    ASSERT_EQ(ev.log, (std::vector<std::string>{"start", "end"}));
    // Every word of the text, in order, at its place.
    ASSERT_EQ(ev.words.size(), 50u);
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
    EXPECT_GT(length[0], length[1] * 1.5);
    EXPECT_LT(length[2], length[1] * 0.7);
}

TEST(Recording, AnUnwritableFileIsAnErrorNamingIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("нет такой папки/книга.wav");
    Events ev;
    try {
        component().SpeakToFile(cp1251(kSentence), path, 0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("книга.wav"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(ev.log.empty());
    EXPECT_FALSE(component().isBusy());
    // The component goes on working.
    component().SpeakToFile(cp1251("Дальше."), dir.filePath("дальше.wav"), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("дальше.wav")));
}

TEST(Recording, StoppedRecordingLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("прервано.wav");
    const std::string text = sentences(50, " ");
    Events ev;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 3)
            component().Stop();
    });
    component().SpeakToFile(text, path, 0);
    EXPECT_EQ(ev.words.size(), 3u);
    EXPECT_EQ(ev.log.back(), "end");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Recording, PauseHoldsTheRecordingUntilResume) {
    QTemporaryDir dir;
    const QString path = dir.filePath("пауза.wav");
    Events ev;
    qint64 resumedAt = -1;
    QElapsedTimer t;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &ev.guard, [&](int, int) {
        if (ev.words.size() == 2) {
            component().Pause();
            QTimer::singleShot(400, &ev.guard, [&] {
                resumedAt = t.elapsed();
                component().Resume();
            });
        }
    });
    t.start();
    component().SpeakToFile(sentences(3, " "), path, 0);
    // Unpaused, the recording would be done long before the resume.
    ASSERT_GT(resumedAt, 0);
    EXPECT_EQ(ev.words.size(), 30u);
    EXPECT_EQ(ev.progress.back(), 100);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(Recording, AFullDiskEndsTheRecordingWithAnErrorNamingTheFile) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("tiny");
    QDir().mkpath(mountPoint);
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Unmount {
        std::function<void()> fn;
        ~Unmount() { fn(); }
    } unmount{[&] { run("umount", {mountPoint}); }};

    const QString path = mountPoint + "/книга.wav";
    Events ev;
    try {
        component().SpeakToFile(sentences(20, " "), path, 0);  // about a megabyte of WAV
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("книга.wav"))) << e.message().toStdString();
    }
    EXPECT_EQ(ev.log, (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(component().isBusy());
    EXPECT_TRUE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
