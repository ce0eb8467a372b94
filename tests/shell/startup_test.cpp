// The start-up's slow parts kept off the window thread: the engines' voice lists are read
// while the window is made, a voice's data is read on the speech thread once the voice is
// chosen, and the file dialogs are made when first used. What the window shows and does
// right after the start-up stays as if everything had been done in order.
#include "Cp1251.h"
#include "FormFixture.h"
#include "SpeechText.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace zv;
using zv::test::FormFixture;

namespace {

QColor base(const TMemo* memo) { return memo->palette().color(QPalette::Active, QPalette::Base); }

// The voices the engine was set to, and whether any of them was set on this thread.
struct VoicesSet {
    std::vector<int> voices;
    bool onThisThread = false;
};
VoicesSet voicesSet(ScriptedEngine::Record& r) {
    std::lock_guard lock(r.mutex);
    VoicesSet out{r.voices, false};
    for (std::thread::id t : r.voiceThreads) out.onThisThread |= t == std::this_thread::get_id();
    return out;
}

// Waits (up to ms) until the engine has been set to a voice.
VoicesSet firstVoicesSet(ScriptedEngine::Record& r, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (voicesSet(r).voices.empty() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();  // as the program's event loop runs after the start
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return voicesSet(r);
}

// A voice list that takes long to read, a voice whose data takes long too: the saved
// settings are all in place when the window comes up, and reading aloud at once speaks with
// the saved voice and values, waiting for that voice's data rather than failing.
TEST(StartUp, ASlowVoiceListStillEndsWithTheSavedVoiceAndSettings) {
    ScriptedEngine::Options slow;
    slow.connectMs = 300;
    slow.setVoiceMs = 200;
    const std::string stored =
        "[TTS]\r\nVoice=2\r\nRate=3\r\nVolume=70\r\nPitch=-2\r\nFormat=3\r\nKachectvo=1\r\n"
        "[Vid]\r\nV_NastroikiTage=1\r\n[Memo]\r\nColor=255\r\n";
    FormFixture fx(slow, stored);
    TForm1& f = *fx.form;
    ASSERT_TRUE(fx.messages.empty()) << fx.messageTexts().join("\n").toStdString();
    {
        std::lock_guard lock(fx.engine->mutex);
        EXPECT_EQ(fx.engine->connects, 1);
        EXPECT_NE(fx.engine->connectThread, std::this_thread::get_id());
    }

    EXPECT_EQ(f.ComboBoxVoice->count(), 3);
    EXPECT_EQ(f.ComboBoxVoice->currentIndex(), 2);
    EXPECT_EQ(f.Speech->Voice(), 2);
    EXPECT_EQ(f.MemoInfo->text(),
              "Голос 2 ; язык ru, голос мужской ; scripted (scripted 2), 22050 Гц");
    EXPECT_EQ(f.EditRate->text() + f.EditVolume->text() + f.EditPitch->text(), "370-2");
    EXPECT_EQ(f.Speech->Rate(), 3);
    EXPECT_EQ(f.ComboBoxFormat->currentText(), "OGG");
    EXPECT_EQ(f.Speech->FileFormat(), 3);
    EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 1);
    EXPECT_EQ(f.Speech->Quality(), 1);
    EXPECT_FALSE(f.NastroikiTage->isHidden());
    EXPECT_EQ(base(f.MemoMane), QColor(255, 0, 0));

    f.MemoMane->setText(cp1251("Один два."));
    f.TTS_ReadExecute();
    EXPECT_EQ(fx.messageTexts(), QStringList{"Чтение завершено"});
    ASSERT_EQ(fx.spoken().size(), 1);
    EXPECT_TRUE(fx.spoken()[0].contains("Один два")) << fx.spoken()[0].toStdString();
    std::lock_guard lock(fx.engine->mutex);
    ASSERT_FALSE(fx.engine->voices.empty());
    EXPECT_EQ(fx.engine->voices.back(), 2);
    ASSERT_FALSE(fx.engine->params.empty());
    const EngineParams want = engineParams(3, 70, -2, ScriptedEngine().ranges());
    EXPECT_EQ(fx.engine->params.back().rate, want.rate);
    EXPECT_EQ(fx.engine->params.back().volume, want.volume);
    EXPECT_EQ(fx.engine->params.back().pitch, want.pitch);
}

// The voice the start-up chooses, the default one too, has its data read once the window has
// first been painted (reading it meanwhile slows the window's making and painting), and never
// on the window thread.
TEST(StartUp, TheChosenVoicesDataIsReadOnTheSpeechThreadAfterTheFirstPaint) {
    struct Case {
        const char* what;
        std::optional<std::string> settings;
        int voice;
    };
    const Case cases[] = {
        {"no settings file: the default voice", std::nullopt, 1},
        {"the default voice saved", "[TTS]\r\nVoice=1\r\n", 1},
        {"another voice saved", "[TTS]\r\nVoice=2\r\n", 2},
        {"the first voice saved", "[TTS]\r\nVoice=0\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture fx({}, c.settings);
        ASSERT_TRUE(fx.messages.empty());
        // Not shown yet: the event loop runs, the data waits.
        EXPECT_TRUE(firstVoicesSet(*fx.engine, 300).voices.empty());
        fx.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fx.form.get()));
        const VoicesSet set = firstVoicesSet(*fx.engine);
        EXPECT_EQ(set.voices, std::vector<int>{c.voice});
        EXPECT_FALSE(set.onThisThread);
    }
}

// A window that is not painted (minimised at its start, say) holds the data back only a
// while; one that speaks meanwhile reads its data in the call.
TEST(StartUp, AWindowNeverPaintedReadsTheVoicesDataAfterAWhile) {
    FormFixture fx({}, std::string("[TTS]\r\nVoice=2\r\n"));
    EXPECT_TRUE(firstVoicesSet(*fx.engine, 500).voices.empty());
    const VoicesSet set = firstVoicesSet(*fx.engine);
    EXPECT_EQ(set.voices, std::vector<int>{2});
    EXPECT_FALSE(set.onThisThread);
}

// A window that is never shown still speaks at once with the chosen voice: the call reads
// its data.
TEST(StartUp, ReadingAloudBeforeTheFirstPaintLoadsTheVoiceItself) {
    FormFixture fx({}, std::string("[TTS]\r\nVoice=2\r\n"));
    TForm1& f = *fx.form;
    f.MemoMane->setText(cp1251("Один два."));
    f.TTS_ReadExecute();
    EXPECT_EQ(fx.messageTexts(), QStringList{"Чтение завершено"});
    std::lock_guard lock(fx.engine->mutex);
    EXPECT_EQ(fx.engine->voices, std::vector<int>{2});
}

// The dialogs are made at their first use, once, with their names and filters; the window
// alone has none.
TEST(StartUp, TheFileDialogsAreMadeWhenFirstUsed) {
    FormFixture fx;
    TForm1& f = *fx.form;
    EXPECT_TRUE(f.findChildren<QFileDialog*>().isEmpty());

    QFileDialog* open = f.OpenDialog;
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->parent(), &f);
    EXPECT_EQ(open->objectName(), "OpenDialog");
    EXPECT_EQ(open->accessibleName(), "Открыть файл");
    EXPECT_EQ(open->nameFilters().size(), 5);
    EXPECT_EQ(f.findChildren<QFileDialog*>(), QList<QFileDialog*>{open});
    EXPECT_EQ(static_cast<QFileDialog*>(f.OpenDialog), open);  // the same one each time

    open->setDirectory(QDir::tempPath());  // what is set on it stays
    EXPECT_EQ(f.OpenDialog->directory().absolutePath(), QDir(QDir::tempPath()).absolutePath());

    QFileDialog* save = f.SaveDialog;
    ASSERT_NE(save, nullptr);
    EXPECT_NE(save, open);
    EXPECT_EQ(save->objectName(), "SaveDialog");
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(f.findChildren<QFileDialog*>().size(), 2);
}

}  // namespace
