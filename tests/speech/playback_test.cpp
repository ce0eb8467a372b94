// ctest-lock: sound
// Reading aloud on the real engine through the sound server: the test command's private
// PulseAudio with its null sink, whose monitor is recorded to hear what came out.
#include "Programs.h"
#include "SpeechRig.h"

#include "Cp1251.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zv;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 50;  // 20 ms

bool haveSoundServer() { return !qEnvironmentVariableIsEmpty("PULSE_SERVER"); }

// An idle null sink works in blocks of two seconds and finishes its block before it
// plays a new stream; a silent stream of its own, for the whole test, keeps it at the
// pace of a sound card.
void keepSinkAwake() {
    struct Silence {
        Silence() {
            p.start("pacat",
                    {"-p", "--raw", "--format=s16le", "--rate=22050", "--channels=1",
                     "--latency-msec=20", "/dev/zero"},
                    "/dev/null");
            QThread::msleep(2500);
        }
        zv::test::ChildProcess p;
    };
    static Silence silence;
}

// What the null sink plays, from start() to stop().
class Recorder {
public:
    void start() {
        ASSERT_TRUE(dir_.isValid());
        keepSinkAwake();
        ASSERT_TRUE(proc_.start("parec",
                                {"-d", "zvnull.monitor", "--raw", "--format=s16le", "--rate=22050",
                                 "--channels=1", "--latency-msec=20"},
                                dir_.filePath("rec.raw")));
        QThread::msleep(300);  // let the stream connect before anything plays
    }
    // Levels of 20 ms windows.
    std::vector<double> stop() {
        QThread::msleep(300);
        proc_.terminate();
        QFile f(dir_.filePath("rec.raw"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        std::vector<double> levels;
        const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
        const size_t n = size_t(raw.size()) / 2;
        for (size_t i = 0; i + kWindow <= n; i += kWindow) {
            double sum = 0;
            for (size_t j = i; j < i + kWindow; ++j) sum += double(s[j]) * s[j];
            levels.push_back(std::sqrt(sum / kWindow));
        }
        return levels;
    }

private:
    QTemporaryDir dir_;
    zv::test::ChildProcess proc_;
};

bool loud(double level) { return level > 300; }

struct Span {
    int first = -1, last = -1;  // windows
    double seconds() const { return first < 0 ? 0 : (last - first + 1) * 0.02; }
};
Span speechSpan(const std::vector<double>& levels) {
    Span s;
    for (int i = 0; i < int(levels.size()); ++i)
        if (loud(levels[size_t(i)])) {
            if (s.first < 0) s.first = i;
            s.last = i;
        }
    return s;
}
// Longest run of silent windows inside the speech.
double longestGap(const std::vector<double>& levels) {
    const Span s = speechSpan(levels);
    int best = 0, run = 0;
    for (int i = s.first; i >= 0 && i <= s.last; ++i) {
        run = loud(levels[size_t(i)]) ? 0 : run + 1;
        best = std::max(best, run);
    }
    return best * 0.02;
}

// Length of the same text spoken by the espeak-ng program, in seconds.
double referenceSeconds(const QString& text) {
    const zv::test::ProcessResult r =
        zv::test::runProgram("espeak-ng", {"-v", "ru", "--stdout", text});
    return double(r.out.size() - 44) / 2 / kRate;
}

const char* kSentence = "Съешь же ещё этих мягких французских булок, да выпей чаю.";
const char* kMedium =
    "Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный. Пора, красавица, проснись.";
const char* kLong =
    "Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный. Пора, красавица, проснись: "
    "открой сомкнуты негой взоры навстречу северной Авроры, звездою севера явись! Вечор, ты "
    "помнишь, "
    "вьюга злилась, на мутном небе мгла носилась.";

struct Speaker {
    Speaker() {
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [this](int s, int n) {
            words.push_back({s, n});
            wordAt.push_back(clock.elapsed());
        });
    }
    void speak(const char* utf8) {
        words.clear();
        wordAt.clear();
        clock.start();
        EXPECT_TRUE(tts.Speak(cp1251(utf8), 0));
        took = clock.elapsed();
    }
    TCTextToSpeech& tts = zv::test::sharedComponent();
    QObject guard;  // disconnects this speaker's handlers when it goes
    QElapsedTimer clock;
    std::vector<std::pair<int, int>> words;
    std::vector<qint64> wordAt;
    qint64 took = 0;
};

}  // namespace

TEST(Playback, SpeechReachesTheSoundServerWithWordsInTime) {
    if (!haveSoundServer()) GTEST_SKIP() << "no private sound server (run through scripts/test.sh)";
    Speaker sp;
    Recorder rec;
    rec.start();
    sp.speak(kSentence);
    const std::vector<double> levels = rec.stop();

    const double expected = referenceSeconds(QString::fromUtf8(kSentence));
    const Span span = speechSpan(levels);
    ASSERT_GE(span.first, 0) << "only silence reached the sound server";
    EXPECT_GT(span.seconds(), expected * 0.7);
    EXPECT_LT(span.seconds(), expected * 1.1 + 0.2);
    EXPECT_NEAR(sp.took / 1000.0, expected, 0.6);

    // Words in order, exact, and reported as they are heard, not all at once.
    const std::string text = cp1251(kSentence);
    ASSERT_EQ(sp.words.size(), 10u);
    EXPECT_EQ(text.substr(size_t(sp.words[0].first), size_t(sp.words[0].second)), cp1251("Съешь"));
    EXPECT_EQ(text.substr(size_t(sp.words[9].first), size_t(sp.words[9].second)), cp1251("чаю"));
    for (size_t i = 1; i < sp.words.size(); ++i)
        EXPECT_GT(sp.words[i].first, sp.words[i - 1].first);
    EXPECT_LT(sp.wordAt.front(), 400);
    EXPECT_GT(sp.wordAt.back(), sp.took * 0.6);
}

TEST(Playback, PauseSilencesTheOutputAndResumeContinues) {
    if (!haveSoundServer()) GTEST_SKIP() << "no private sound server (run through scripts/test.sh)";
    qint64 plainTook = 0;
    std::vector<std::pair<int, int>> plainWords;
    {
        Speaker plain;
        plain.speak(kMedium);
        plainTook = plain.took;
        plainWords = plain.words;
    }

    Speaker sp;
    qint64 pausedAt = -1, resumedAt = -1;
    QObject::connect(&sp.tts, &TCTextToSpeech::OnTTSStart, &sp.guard, [&] {
        QTimer::singleShot(1000, &sp.guard, [&] {
            sp.tts.Pause();
            pausedAt = sp.clock.elapsed();
            QTimer::singleShot(1500, &sp.guard, [&] {
                resumedAt = sp.clock.elapsed();
                sp.tts.Resume();
            });
        });
    });
    Recorder rec;
    rec.start();
    sp.speak(kMedium);
    const std::vector<double> levels = rec.stop();

    ASSERT_GT(pausedAt, 0);
    ASSERT_GT(resumedAt, pausedAt);
    EXPECT_GT(longestGap(levels), 1.2);           // the pause is heard as silence
    EXPECT_NEAR(sp.took, plainTook + 1500, 500);  // and the rest still comes
    EXPECT_EQ(sp.words, plainWords);
    for (qint64 at : sp.wordAt)
        EXPECT_FALSE(at > pausedAt + 100 && at < resumedAt) << "a word event while paused";
}

TEST(Playback, StopEndsSpeechPromptly) {
    if (!haveSoundServer()) GTEST_SKIP() << "no private sound server (run through scripts/test.sh)";
    Speaker sp;
    qint64 stoppedAt = -1;
    int ends = 0;
    QObject::connect(&sp.tts, &TCTextToSpeech::OnTTSEnd, &sp.guard, [&] { ++ends; });
    QObject::connect(&sp.tts, &TCTextToSpeech::OnTTSStart, &sp.guard, [&] {
        QTimer::singleShot(800, &sp.guard, [&] {
            stoppedAt = sp.clock.elapsed();
            sp.tts.Stop();
        });
    });
    Recorder rec;
    rec.start();
    sp.speak(kLong);
    const std::vector<double> levels = rec.stop();
    ASSERT_GT(stoppedAt, 0);
    EXPECT_LT(sp.took - stoppedAt, 250);
    EXPECT_EQ(ends, 1);
    const Span span = speechSpan(levels);
    EXPECT_GE(span.first, 0);
    EXPECT_LT(span.seconds(), 1.4);  // nothing after the stop but what the server held
    // Sound works again after a stop.
    Recorder again;
    again.start();
    sp.speak("Снова.");
    EXPECT_GE(speechSpan(again.stop()).first, 0);
}

// A handler that keeps the window thread busy for seconds starves the sound output too
// (it is fed on that thread); that is no stalled server: the speech goes on after it.
TEST(Playback, ABusyWindowThreadIsNoStalledServer) {
    if (!haveSoundServer()) GTEST_SKIP() << "no private sound server (run through scripts/test.sh)";
    Speaker sp;
    bool blocked = false;
    QObject::connect(&sp.tts, &TCTextToSpeech::OnTTSWord, &sp.guard, [&](int, int) {
        if (sp.words.size() == 3 && !blocked) {
            blocked = true;
            QThread::sleep(5);  // longer than what was handed over plus the margin
        }
    });
    sp.speak(kMedium);  // a failure would throw out of here
    EXPECT_TRUE(blocked);
    EXPECT_EQ(sp.words.size(), 13u);  // every word of the text
}
