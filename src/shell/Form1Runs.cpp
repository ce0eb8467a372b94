// Reading aloud, recording into files and the live statistics: the window's entry points
// and what the runs see of the window.
#include "Form1.h"

#include "Error.h"
#include "Memo.h"
#include "Messages.h"
#include "RecordingResume.h"
#include "Statistics.h"
#include "StatusBar.h"
#include "TextToSpeech.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSlider>

#include <cstdio>

namespace zv {

namespace {

// The runs' view of the main window: its text controls, recording fields, overlay and
// message boxes, and the speech component.
class TFormRunHost final : public RunHost, public ProgressOverlay {
public:
    explicit TFormRunHost(TForm1& form) : f(form) {}

    // The reference is to the memo's own bytes, so it follows later edits. Offsets here and in the
    // two methods below count bytes of this text, not widget positions.
    const std::string& mainText() const override { return f.MemoMane->Text(); }
    int mainSelStart() const override { return f.MemoMane->SelStart(); }
    // The memo clamps the range to its text: with 10 bytes, offset 8 and length 5 select bytes 8
    // to 10. A negative offset starts from the caret.
    void selectInMain(int offset, int length) override { f.MemoMane->Select(offset, length); }
    void setChunkText(const std::string& text) override { f.MemoTemp->setText(text); }

    // Starts from the component's own request and overwrites the three parts that the window
    // keeps. The result is a separate value, so the caller may alter it without touching the
    // window.
    SpeechRequest speechRequest() const override {
        SpeechRequest r = f.Speech->request();
        r.loudness = f.Loudness;
        r.dialogue = f.dialogueSettings();
        r.pauses = f.pauseSettings();
        return r;
    }
    bool speak(const SpeechRequest& request) override { return f.Speech->readAloud(request); }
    bool speakToFile(const SpeechRequest& request) override {
        return f.Speech->record(request);
    }
    void stopSpeech() override { f.Speech->Stop(); }
    void pauseSpeech() override { f.Speech->Pause(); }
    void resumeSpeech() override { f.Speech->Resume(); }
    // Without a speech component the answer is "not busy"; the calls around this one need the
    // component to exist.
    bool speechBusy() const override { return f.Speech && f.Speech->isBusy(); }
    // Passes on the list's current index without the rest of ComboBoxVoiceChange, so the readouts
    // and the voice description stay as they are.
    void reselectVoice() override { f.Speech->setVoice(f.ComboBoxVoice->currentIndex()); }
    std::optional<WordTimeline> recordedTimeline() const override {
        return f.Speech->recordedTimeline();
    }
    bool readAlongByWords() const override { return f.readAlongWords(); }
    QString voiceName() const override { return f.Speech->VoiceName(); }

    QString startText() const override { return f.Edit_Start->text(); }
    void setStartText(const QString& text) override { f.Edit_Start->setText(text); }
    QString stepText() const override { return f.Edit_Step->text(); }
    // A read-along book is one file whatever the check box says.
    bool cutIntoFragments() const override {
        return f.CheckBoxFileCut->isChecked() &&
               audioFormatAt(f.Speech->FileFormat()) != AudioFormat::Epub;
    }
    QString bookName() const override { return f.Edit_File->text(); }
    void setFragmentLabel(const QString& label) override { f.Edit_File_N->setText(label); }
    QString fragmentLabel() const override { return f.Edit_File_N->text(); }
    bool powerOffAfterRecording() const override { return f.Auto_off_PC->isChecked(); }
    bool fragmentsByChapters() const override { return f.ByChaptersItem->isChecked(); }
    bool subtitles() const override { return f.SubtitlesItem->isChecked(); }
    const BookInfo& bookInfo() const override { return f.Book; }

    QString sourceFileName() const override { return f.SourceFileName; }
    // A writable reference: a name assigned through it lands in the window's field, which
    // currentSettings stores as the last project.
    QString& projectFileName() override { return f.ProjectFileName; }

    void setLockedControlsEnabled(bool enabled) override {
        for (QWidget* w : f.lockedControls()) w->setEnabled(enabled);
        for (QAction* a : f.lockedCommands()) a->setEnabled(enabled);
    }
    ProgressOverlay& overlay() override { return *this; }
    void setCaption(const QString& caption) override { f.InfoLabel->setText(caption); }
    void setVisible(bool visible) override { f.InfoPanel->setVisible(visible); }
    void setProgress(int percent) override { f.InfoProgressBar->setValue(percent); }
    // Handlers of the window can run inside this call, so text, controls and run state may differ
    // once it returns.
    void processPendingMessages() override { QCoreApplication::processEvents(); }

    void showInformation(const QString& text) override { zv::showInformation(&f, text); }
    void showPowerOffFailure(const QString& title) override {
        showOwnerlessMessage(QStringLiteral("Exit Error"), title);
    }

private:
    TForm1& f;
};

}  // namespace

// The host keeps a reference to this window, so it must not outlive it.
std::unique_ptr<RunHost> TForm1::createRunWindow() { return std::make_unique<TFormRunHost>(*this); }

void TForm1::TTS_ReadExecute(QObject*) { Runs->readAloud(); }

void TForm1::TTS_Read_FileExecute(QObject*) {
    // Leaves before the check, so a second command during a run asks nothing and keeps the start
    // field.
    if (Runs->active()) return;
    // A recording that has come to its end, or whose book has changed under it, is made
    // again only when the user says so.
    const RecordStart check = checkRecordStart(*runWindow_);
    if (!check.note.isEmpty()) {
        StatusBar1->setPanelText(1, check.note);
        std::fprintf(stderr, "zvuchar: %s\n", check.note.toUtf8().constData());
    }
    if (!check.question.isEmpty()) {
        // Yes puts the start back to 0 before the run begins. No ends the command if the recording
        // was finished; otherwise the run goes on with the start field unchanged.
        if (askYesNo(this, check.question))
            Edit_Start->setText(QStringLiteral("0"));
        else if (check.finished)
            return;
    }
    // A changed session start time is the sign that a run really began; if it stays the same,
    // recordingEnded is not called.
    const QDateTime before = RunState.SessionStartTime;
    // Also when the recording ends in an error: what it wrote is in the folder.
    QString error;
    // Declared after the values it reads, so it runs while they still exist. On an error it runs
    // after the catch block has filled in the message, during unwinding, so recordingEnded must
    // not let an exception out.
    const auto ended = qScopeGuard([&] {
        if (RunState.SessionStartTime != before) recordingEnded(error);
    });
    try {
        Runs->recordToFile();
    } catch (const Error& e) {
        error = e.message();
        throw;
    }
}

void TForm1::SpeechTTSWord(QObject*, int nStart, int nLength) {
    const TRunState& st = RunState;
    // A word event that arrives outside a run changes nothing.
    if (!st.IsReading && !st.IsRecording) return;
    MemoTemp->Select(nStart, nLength);
    const WordStatistics s = computeWordStatistics(st, nStart, nLength, st.sessionElapsedMs());
    const StatisticsTexts t = statisticsTexts(s);
    // Panel 4 is written after panel 2: the tray hint joins both and is rebuilt at each change, so
    // the last rebuild has both new texts.
    for (int panel : {1, 2, 3, 5, 4}) StatusBar1->setPanelText(panel, t.panel[panel]);
    // The bars' values are handed over again at every word, directly, so the readouts beside them
    // are not rewritten.
    Speech->setRate(TrackBarRate->value());
    Speech->setVolume(TrackBarVolume->value());
    Speech->setPitch(TrackBarPitch->value());
}

void TForm1::MemoManeClick(QObject*) {
    // A byte offset, like the runs' offsets. During a run the next word overwrites this panel.
    StatusBar1->setPanelText(1, QStringLiteral("Позиция чтения: %1").arg(MemoMane->SelStart()));
}

}  // namespace zv
