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
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

namespace zv {

void TFileDialogOnDemand::setUp(QWidget* owner, std::function<void(QFileDialog*)> setUp) {
    owner_ = owner;
    setUp_ = std::move(setUp);
}

QFileDialog* TFileDialogOnDemand::get() const {
    if (!dialog_ && owner_) {
        dialog_ = new QFileDialog(owner_);
        if (setUp_) setUp_(dialog_);
    }
    return dialog_;
}

TForm1::TForm1(QWidget* parent, EngineFactory engineFactory)
    : QMainWindow(parent), runWindow_(createRunWindow()), Runs(std::make_unique<TRun>(*runWindow_)),
      RunState(Runs->state()), engineFactory_(std::move(engineFactory)) {
    setObjectName(QStringLiteral("Form1"));
    // Reading the engines' voice lists takes as long as making the controls: both at once.
    guarded([this] {
        TCTextToSpeech::ConnectingEngine e =
            TCTextToSpeech::connectInBackground(engineFactory_ ? engineFactory_() : nullptr);
        connectingEngine_ = std::move(e.engine);
        engineConnected_ = std::move(e.connected);
    });
    createControls();
    createActions();
    createFileDialogs();
    createTrayIcon();
    createDesktopIntegration();
    bindEvents();
    SettingsFile = settingsFileLocation();
    guarded([this] { FormCreate(this); });
    // The settings as the start-up left them: what differs at the end the user chose.
    guarded([this] { rememberSettingsAtStart(); });
}

bool TForm1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // The window paints before its controls, in the same pass: once the loop runs again,
    // all of them are on the screen.
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (Speech) Speech->releaseVoiceLoading();
        });
    }
    return handled;
}

TForm1::~TForm1() {
    guarded([this] { FormDestroy(this); });
    // Released here at the latest, also when the settings could not be written.
    delete Speech;
    Speech = nullptr;
}

QList<QWidget*> TForm1::lockedControls() const {
    return {MemoMane,          MemoTemp,        ComboBoxVoice, ComboBoxFormat,
            ComboBoxKachestvo, CheckBoxFileCut, Edit_Start,    Edit_Step,
            Edit_File,         TrackBarRate,    TrackBarPitch, TrackBarVolume};
}

QList<QAction*> TForm1::lockedCommands() const { return {Open_File, Save_File}; }

void TForm1::bindEvents() {
    auto change = [this] { guarded([this] { MemoManeChange(sender()); }); };
    connect(MemoMane, &TMemo::OnChange, this, change);
    connect(MemoTemp, &TMemo::OnChange, this, change);
    connect(MemoMane, &TMemo::OnClick, this,
            [this] { guarded([this] { MemoManeClick(sender()); }); });
    bindSettingsControls();
    bindDialogueControls();
}

void TForm1::FormCreate(QObject*) {
    StartupStepTimes.clear();
    QElapsedTimer clock;
    clock.start();
    auto stepDone = [&](const char* step) {
        StartupStepTimes.append({QString::fromLatin1(step), clock.nsecsElapsed() / 1e6});
        clock.restart();
    };

    // The component first; its first operation takes the engine's connection.
    if (connectingEngine_)
        Speech =
            new TCTextToSpeech(this, TCTextToSpeech::ConnectingEngine{std::move(connectingEngine_),
                                                                      std::move(engineConnected_)});
    else
        Speech = new TCTextToSpeech(this, engineFactory_ ? engineFactory_() : nullptr);
    Speech->setObjectName(QStringLiteral("Speech"));
    // The chosen voice's data is read once the window has first been painted; a window that
    // is not painted soon (started minimised, say) holds it no longer.
    Speech->holdVoiceLoading();
    QTimer::singleShot(kVoiceLoadingHeldMs, this, [this] {
        if (Speech) Speech->releaseVoiceLoading();
    });

    // Its events, in this order; OnTTSSentence stays unbound.
    connect(Speech, &TCTextToSpeech::OnTTSWord, this, [this](int nStart, int nLength) {
        guarded([&] { SpeechTTSWord(Speech, nStart, nLength); });
    });
    connect(Speech, &TCTextToSpeech::OnTTSEnd, this,
            [this] { guarded([this] { SpeechTTSEnd(Speech); }); });
    connect(Speech, &TCTextToSpeech::OnTTSStart, this,
            [this] { guarded([this] { SpeechTTSStart(Speech); }); });
    connect(Speech, &TCTextToSpeech::OnTTSProgress, this,
            [this](int nPercent) { guarded([&] { SpeechTTSProgress(Speech, nPercent); }); });

    // Idle until a run begins.
    RunState.StopRequested = true;
    RunState.IsPaused = false;
    stepDone("component");

    // The voice list: the first operation on the component, so it connects here.
    fillVoiceList();
    fillSpeechVoiceList();
    stepDone("voices");
    // "MP3" with its qualities, before the settings may choose another format.
    selectInitialFormat();
    stepDone("format");
    // The stored settings, over those start values.
    LoadSettings();
    stepDone("settings");

    // Last: reopen the last project when the user asked for it.
    LoadLastProjectAtStart();
    stepDone("autoload");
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
    SaveSettings();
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

// The lock, the stop and the pause belong to the runs.
void TForm1::SpeechTTSStart(QObject*) { Runs->speechStarted(); }
void TForm1::SpeechTTSEnd(QObject*) { Runs->speechEnded(); }
void TForm1::SpeechTTSProgress(QObject*, int nPercent) { Runs->speechProgress(nPercent); }
void TForm1::TTS_StopExecute(QObject*) { Runs->stop(); }
void TForm1::TTS_PauseExecute(QObject*) { Runs->pause(); }

}  // namespace zv
