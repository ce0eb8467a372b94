// The main window's start-up, shutdown, control lock, Stop and Pause, and the error report.
#include "Cp1251.h"
#include "Error.h"
#include "ErrorReport.h"
#include "FormFixture.h"
#include "StatusBar.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

std::vector<bool> enabledStates(TForm1& f) {
    std::vector<bool> out;
    for (QWidget* w : f.lockedControls()) out.push_back(w->isEnabled());
    return out;
}

TEST(Lifecycle, StartUpLeavesTheRunStateIdleAndBindsTheSpeechEvents) {
    FormFixture fx;
    TForm1& f = *fx.form;
    ASSERT_NE(f.Speech, nullptr);
    EXPECT_EQ(f.Speech->parent(), &f);
    EXPECT_TRUE(f.RunState.StopRequested);
    EXPECT_FALSE(f.RunState.IsPaused);
    EXPECT_FALSE(f.RunState.IsReading);
    EXPECT_EQ(f.RunState.TextLength, 0);

    // The twelve locked controls in their order, all enabled.
    const QStringList names = {"MemoMane",       "MemoTemp",          "ComboBoxVoice",
                               "ComboBoxFormat", "ComboBoxKachestvo", "CheckBoxFileCut",
                               "Edit_Start",     "Edit_Step",         "Edit_File",
                               "TrackBarRate",   "TrackBarPitch",     "TrackBarVolume"};
    QStringList got;
    for (QWidget* w : f.lockedControls()) got << w->objectName();
    EXPECT_EQ(got, names);
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, true));

    // Bound events: start locks, end unlocks while a stop is requested.
    emit f.Speech->OnTTSStart();
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, false));
    emit f.Speech->OnTTSEnd();
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, true));
}

TEST(Lifecycle, EndOfSpeechUnlocksOnlyAfterAStop) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.RunState.StopRequested = false;
    f.RunState.IsReading = true;
    emit f.Speech->OnTTSStart();
    emit f.Speech->OnTTSEnd();  // a chunk ended; the run goes on
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, false));
    EXPECT_TRUE(f.RunState.IsReading);
    emit f.Speech->OnTTSProgress(40);  // ignored while running
    EXPECT_EQ(f.InfoProgressBar->value() == 40, false);

    f.RunState.StopRequested = true;
    emit f.Speech->OnTTSEnd();
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, true));
    EXPECT_FALSE(f.RunState.IsReading);
}

TEST(Lifecycle, StopWhileRecordingShowsTheOverlayThatFollowsProgress) {
    FormFixture fx(zv::test::pacedWords(30));
    TForm1& f = *fx.form;
    f.RunState.StopRequested = false;
    f.RunState.IsRecording = true;
    f.InfoProgressBar->setValue(70);
    bool overlayShown = false, stillRecording = false, lockedMeanwhile = false;
    int barAtStop = -1, barAfterProgress = -1;
    // At the first word, so that the stop surely comes while the fragment is spoken.
    QObject guard;
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, &guard, [&] {
        if (overlayShown) return;
        f.TTS_StopExecute();  // during the fragment: it is not interrupted
        overlayShown = !f.InfoPanel->isHidden() &&
                       f.InfoLabel->text() == QStringLiteral("Остановка записи текущего фрагмента");
        barAtStop = f.InfoProgressBar->value();
        stillRecording = f.RunState.IsRecording;
        lockedMeanwhile = !f.MemoMane->isEnabled();
        emit f.Speech->OnTTSProgress(55);  // the fragment's progress drives the bar now
        barAfterProgress = f.InfoProgressBar->value();
    });
    f.Speech->Speak(cp1251("раз два три четыре пять"), 0);
    EXPECT_TRUE(overlayShown);
    EXPECT_EQ(barAtStop, 0);
    EXPECT_TRUE(stillRecording);
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_EQ(barAfterProgress, 55);
    EXPECT_EQ(fx.engine->cancelled, 0);  // no Stop went to the component
    EXPECT_EQ(fx.spoken().size(), 1);
    // The end of that speech, after the stop, hides the overlay and unlocks.
    EXPECT_TRUE(f.InfoPanel->isHidden());
    EXPECT_FALSE(f.RunState.IsRecording);
    EXPECT_EQ(enabledStates(f), std::vector<bool>(12, true));
}

TEST(Lifecycle, StopWhileNothingRunsOnlySetsTheFlag) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.TTS_StopExecute();
    f.TTS_StopExecute();  // Exit asks twice: nothing further changes
    EXPECT_TRUE(f.RunState.StopRequested);
    EXPECT_TRUE(f.InfoPanel->isHidden());
    EXPECT_EQ(fx.engine->cancelled, 0);
    EXPECT_TRUE(fx.messages.empty());
}

TEST(Lifecycle, PauseTogglesAndSurvivesStopAndANewRun) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.TTS_PauseExecute();
    EXPECT_TRUE(f.RunState.IsPaused);
    f.TTS_StopExecute();
    EXPECT_TRUE(f.RunState.IsPaused);  // neither Stop nor the end of a run resets it
    f.MemoMane->setText("a\r\n");
    f.TTS_ReadExecute();
    EXPECT_TRUE(f.RunState.IsPaused);
    f.TTS_PauseExecute();  // the first Pause of the new run resumes
    EXPECT_FALSE(f.RunState.IsPaused);
    f.TTS_PauseExecute();
    EXPECT_TRUE(f.RunState.IsPaused);
}

TEST(Lifecycle, TextChangesRecountFromTheMainText) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.MemoMane->setText(cp1251("Привет\r\nмир"));
    EXPECT_EQ(f.RunState.TextLength, 11);
    EXPECT_EQ(f.StatusBar1->panelText(0), QStringLiteral("Всего символов: 11"));
    f.RunState.TextLength = 0;
    f.MemoTemp->setText("xyz");  // the reading buffer's change counts the main text too
    EXPECT_EQ(f.RunState.TextLength, 11);
    EXPECT_EQ(f.StatusBar1->panelText(0), QStringLiteral("Всего символов: 11"));
}

TEST(ErrorReport, FullStopRuleAndTheProgramGoesOn) {
    struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Файл не найден", "Файл не найден."},
        {"Done.", "Done."},
        {"code 5", "code 5."},        // '5' is above '.'
        {"a-", "a-"},                 // '-' (45) is below
        {"question?", "question?."},  // '?' (63) is above
        {"", ""},
    };
    std::vector<MessageRecord> shown;
    setMessageSink([&](const MessageRecord& m) {
        shown.push_back(m);
        return QMessageBox::Ok;
    });
    int after = 0;
    for (const auto& c : cases) {
        guarded([&] { throw Error(QString::fromUtf8(c.message)); });
        ++after;  // the guard swallowed the error: the program goes on
    }
    guarded([] { throw std::runtime_error("plain"); });
    setMessageSink({});
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown[i].text, QString::fromUtf8(cases[i].shown));
        EXPECT_EQ(shown[i].icon, QMessageBox::Critical);
        EXPECT_EQ(shown[i].title, QStringLiteral("Zvuchar"));
    }
    EXPECT_EQ(shown.back().text, QStringLiteral("plain."));
    EXPECT_EQ(after, int(std::size(cases)));
}

TEST(ErrorReport, ASpeechFailureAtStartEndsOnlyThatHandler) {
    ScriptedEngine::Options o;
    o.failConnect = true;
    FormFixture fx(o);
    TForm1& f = *fx.form;
    // The start-up's first operation on the component, the voice list, reported it.
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].text, QStringLiteral("Синтезатор речи недоступен."));
    fx.messages.clear();
    f.MemoMane->setText("слово\r\n");
    EXPECT_THROW(f.TTS_ReadExecute(), Error);  // called directly: the error reaches the caller
    EXPECT_TRUE(fx.messages.empty());
    guarded([&] { f.TTS_ReadExecute(); });
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(f.RunState.StopRequested);  // the failed run's steps after the call were skipped
}

TEST(Lifecycle, ClosingDuringAReadingWaitsForTheSpeechCallThenCloses) {
    FormFixture fx(zv::test::pacedWords(40));
    TForm1& f = *fx.form;
    f.show();
    f.MemoMane->setText(cp1251("раз два три четыре пять шесть семь восемь\r\nдевять десять\r\n"));
    f.MemoMane->Select(0, 0);
    QPointer<TCTextToSpeech> speech = f.Speech;
    bool busyWhenClosed = false;
    QTimer::singleShot(60, &f, [&] {
        busyWhenClosed = f.Speech->isBusy();
        f.close();                      // during Speak
        EXPECT_FALSE(speech.isNull());  // not released while the call runs
    });
    f.TTS_ReadExecute();
    EXPECT_TRUE(busyWhenClosed);
    EXPECT_TRUE(f.RunState.StopRequested);
    // The reading stopped at once: the second line was never spoken.
    EXPECT_EQ(fx.spoken().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 3000));
    EXPECT_FALSE(speech.isNull());
    fx.form.reset();  // destruction releases the component
    EXPECT_TRUE(speech.isNull());
}

TEST(Lifecycle, ExitStopsAndCloses) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.show();
    f.ExitExecute();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.RunState.StopRequested);
}

}  // namespace
