// Reading aloud when the sound server stops taking the sound: it suspends the stream
// without a word, or dies. Each ends the call with a clear error instead of a wait for
// ever. The test runs its own PulseAudio, so that what it does to it touches no other test.
#include "PrivatePulse.h"
#include "SpeechRig.h"

#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace zv;
using namespace zv::test;

namespace {

// Before anything of the process talks to a sound server.
PrivatePulse& pulse() {
    static PrivatePulse* p = [] {
        auto* made = new PrivatePulse;
        std::atexit([] { pulse().removeFolder(); });
        return made;
    }();
    return *p;
}

TCTextToSpeech& component() { return zv::test::sharedComponent(); }

// About twelve seconds of speech.
const char* kLong =
    "Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный. Пора, красавица, проснись: "
    "открой сомкнуты негой взоры навстречу северной Авроры, звездою севера явись! Вечор, ты "
    "помнишь, "
    "вьюга злилась, на мутном небе мгла носилась.";

struct Outcome {
    QString error;
    qint64 ms = 0;
    int ends = 0;
};

// Speaks the long text and does `toServer` a second after the speech began.
Outcome speakAndThen(const std::function<void()>& toServer) {
    Outcome out;
    QObject guard;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSEnd, &guard, [&] { ++out.ends; });
    QObject::connect(&component(), &TCTextToSpeech::OnTTSStart, &guard,
                     [&] { QTimer::singleShot(1000, &guard, toServer); });
    QElapsedTimer t;
    t.start();
    try {
        component().Speak(cp1251(kLong), 0);
    } catch (const Error& e) {
        out.error = e.message();
    }
    out.ms = t.elapsed();
    return out;
}

}  // namespace

TEST(SoundLoss, AStreamThatStopsTakingSoundEndsTheCall) {
    if (!pulse().ok()) GTEST_SKIP() << "cannot start a private PulseAudio";
    // A suspended sink takes nothing more from its streams and tells them nothing.
    const Outcome out = speakAndThen([] {
        EXPECT_TRUE(pulse().pactl({"suspend-sink", "zvnull", "1"}));
    });
    EXPECT_TRUE(out.error.startsWith(QStringLiteral("Звуковой сервер"))) << out.error.toStdString();
    // What had been handed over (the second heard, the queue of two, the server's
    // buffer) plus the margin: well before the twelve seconds of the whole text.
    EXPECT_LT(out.ms, 9000);
    EXPECT_EQ(out.ends, 1);
    EXPECT_FALSE(component().isBusy());

    // Once the server takes sound again, so does the component.
    ASSERT_TRUE(pulse().pactl({"suspend-sink", "zvnull", "0"}));
    EXPECT_TRUE(component().Speak(cp1251("Снова."), 0));
}

TEST(SoundLoss, AServerThatDiesEndsTheCall) {
    if (!pulse().ok()) GTEST_SKIP() << "cannot start a private PulseAudio";
    const Outcome out = speakAndThen([] { pulse().kill(); });
    EXPECT_TRUE(out.error.startsWith(QStringLiteral("Звуковой сервер"))) << out.error.toStdString();
    EXPECT_LT(out.ms, 9000);
    EXPECT_EQ(out.ends, 1);
    EXPECT_FALSE(component().isBusy());
    // No server: the next call says so at once.
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(component().Speak(cp1251("Снова."), 0), Error);
    EXPECT_LT(t.elapsed(), 5000);
}
