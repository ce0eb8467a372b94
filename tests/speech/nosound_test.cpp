// No sound server: reading aloud fails with a clear error and nothing hangs.
#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;

TEST(NoSound, SpeakRaisesAClearErrorAtOnce) {
    // Before anything in this process talks to a sound server.
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-such-socket")).toLocal8Bit());
    TCTextToSpeech tts(nullptr);
    int starts = 0;
    QObject::connect(&tts, &TCTextToSpeech::OnTTSStart, [&] { ++starts; });
    for (int attempt = 0; attempt < 2; ++attempt) {
        QElapsedTimer t;
        t.start();
        try {
            tts.Speak(cp1251("Проверка звука."), 0);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("звук"))) << e.message().toStdString();
        }
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_FALSE(tts.isBusy());
    }
    EXPECT_EQ(starts, 0);
    EXPECT_GT(tts.VoiceCount(), 3);  // the rest of the component still works
}
