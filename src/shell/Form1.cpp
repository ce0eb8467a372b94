// The main window's life cycle, its event bindings, and the run state's handlers:
// the character count, the control lock around speech, Stop and Pause.
#include "Form1.h"

#include "ErrorReport.h"
#include "Memo.h"
#include "SpeechEngine.h"
#include "StatusBar.h"
#include "TextToSpeech.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

namespace zv {

TForm1::TForm1(QWidget* parent, EngineFactory engineFactory)
    : QMainWindow(parent), engineFactory_(std::move(engineFactory)) {
    setObjectName(QStringLiteral("Form1"));
    createControls();
    createActions();
    createFileDialogs();
    bindEvents();
    guarded([this] { FormCreate(this); });
}

TForm1::~TForm1() {
    guarded([this] { FormDestroy(this); });
    // Released here at the latest, also when the settings could not be written.
    delete Speech;
    Speech = nullptr;
}

QList<QWidget*> TForm1::lockedControls() const {
    return {MemoMane,      MemoTemp,   ComboBoxVoice, ComboBoxFormat, ComboBoxKachestvo,
            CheckBoxFileCut, Edit_Start, Edit_Step,    Edit_File,      TrackBarRate,
            TrackBarPitch, TrackBarVolume};
}

void TForm1::bindEvents() {
    auto change = [this] { guarded([this] { MemoManeChange(sender()); }); };
    connect(MemoMane, &TMemo::OnChange, this, change);
    connect(MemoTemp, &TMemo::OnChange, this, change);
    connect(MemoMane, &TMemo::OnClick, this, [this] { guarded([this] { MemoManeClick(sender()); }); });
}

void TForm1::FormCreate(QObject*) {
    // 1. The component; it connects to the engine on its first operation.
    Speech = new TCTextToSpeech(this, engineFactory_ ? engineFactory_() : nullptr);
    Speech->setObjectName(QStringLiteral("Speech"));

    // 2. Its events, in this order; OnTTSSentence stays unbound.
    connect(Speech, &TCTextToSpeech::OnTTSWord, this, [this](int nStart, int nLength) {
        guarded([&] { SpeechTTSWord(Speech, nStart, nLength); });
    });
    connect(Speech, &TCTextToSpeech::OnTTSEnd, this, [this] { guarded([this] { SpeechTTSEnd(Speech); }); });
    connect(Speech, &TCTextToSpeech::OnTTSStart, this, [this] { guarded([this] { SpeechTTSStart(Speech); }); });
    connect(Speech, &TCTextToSpeech::OnTTSProgress, this,
            [this](int nPercent) { guarded([&] { SpeechTTSProgress(Speech, nPercent); }); });

    // 3. Idle run state.
    RunState.StopRequested = true;
    RunState.IsPaused = false;

    // Last: reopen the last project when the user asked for it.
    LoadLastProjectAtStart();
}

void TForm1::FormClose(QObject*) { TTS_StopExecute(this); }

void TForm1::closeEvent(QCloseEvent* event) {
    guarded([this] { FormClose(this); });
    // The component must never be released while a speech call is in progress: a close
    // that comes during one waits for it to return (a reading stops at once, a recording
    // finishes its fragment), then completes.
    if (Speech && Speech->isBusy()) {
        event->ignore();
        if (!closePending_) {
            closePending_ = true;
            auto* wait = new QTimer(this);
            wait->setInterval(50);
            connect(wait, &QTimer::timeout, this, [this, wait] {
                if (Speech && Speech->isBusy()) return;
                wait->deleteLater();
                closePending_ = false;
                close();
            });
            wait->start();
        }
        return;
    }
    event->accept();
}

void TForm1::FormDestroy(QObject*) {
    delete Speech;
    Speech = nullptr;
}

void TForm1::ExitExecute(QObject*) {
    TTS_StopExecute(this);
    close();
}

void TForm1::MemoManeChange(QObject*) {
    RunState.TextLength = MemoMane->Length();
    StatusBar1->setPanelText(0, QStringLiteral("Всего символов: %1").arg(RunState.TextLength));
}

void TForm1::SpeechTTSStart(QObject*) {
    for (QWidget* w : lockedControls()) w->setEnabled(false);
}

void TForm1::SpeechTTSEnd(QObject*) {
    if (!RunState.StopRequested) return;
    InfoPanel->setVisible(false);
    RunState.IsReading = false;
    RunState.IsRecording = false;
    for (QWidget* w : lockedControls()) w->setEnabled(true);
}

void TForm1::SpeechTTSProgress(QObject*, int nPercent) {
    if (!RunState.StopRequested) return;
    InfoProgressBar->setValue(nPercent);
}

void TForm1::TTS_StopExecute(QObject*) {
    if (RunState.IsRecording) {
        InfoLabel->setText(QStringLiteral("Остановка записи текущего фрагмента"));
        InfoProgressBar->setValue(0);
        InfoPanel->setVisible(true);
    }
    if (RunState.IsReading) Speech->Stop();
    RunState.StopRequested = true;
    releaseLockAfterRun();
}

void TForm1::releaseLockAfterRun() {
    // The component reports the end of each speech call before the call returns, so
    // once no call is in progress no further end of speech will come to release the
    // lock: release it here, as that end would have.
    if (RunState.StopRequested && (RunState.IsReading || RunState.IsRecording) && Speech &&
        !Speech->isBusy())
        SpeechTTSEnd(this);
}

void TForm1::TTS_PauseExecute(QObject*) {
    if (!RunState.IsPaused) {
        Speech->Pause();
        RunState.IsPaused = true;
    } else {
        Speech->Resume();
        RunState.IsPaused = false;
    }
}

} // namespace zv
