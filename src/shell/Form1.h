#pragma once
// The main window: its controls, its commands, and every handler of the program's
// logic. Handlers are named after the control or action and the event, take the
// sender and ignore it; each runs inside the error guard when Qt calls it.
#include "RunState.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolBar;

namespace zv {

class SpeechEngine;
class TCTextToSpeech;
class TMemo;
class TStatusBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    // engineFactory empty: the real speech engine. Tests pass a test double.
    explicit TForm1(QWidget* parent = nullptr, EngineFactory engineFactory = {});
    ~TForm1() override;

    // ---- Speech component and state -------------------------------------------------
    TCTextToSpeech* Speech = nullptr;
    TRunState RunState;
    QString SourceFileName;
    QString ProjectFileName;
    QString DictionaryFileName;

    // ---- Controls (layout) ------------------------------------------------------------
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QToolBar* ActionToolBar1 = nullptr;
    QWidget* Nastroiki = nullptr;
    TMemo* MemoMane = nullptr;
    TMemo* MemoTemp = nullptr;
    QWidget* NastroikiTage = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    QFrame* InfoPanel = nullptr;
    QLabel* InfoLabel = nullptr;
    QProgressBar* InfoProgressBar = nullptr;

    // Nastroiki
    QComboBox* ComboBoxVoice = nullptr;
    QLineEdit* MemoInfo = nullptr;
    QComboBox* ComboBoxFormat = nullptr;
    QComboBox* ComboBoxKachestvo = nullptr;
    QSlider* TrackBarRate = nullptr;
    QSlider* TrackBarPitch = nullptr;
    QSlider* TrackBarVolume = nullptr;
    QLineEdit* EditRate = nullptr;
    QLineEdit* EditPitch = nullptr;
    QLineEdit* EditVolume = nullptr;
    QLineEdit* Edit_File_N = nullptr;
    QCheckBox* CheckBoxFileCut = nullptr;
    QLineEdit* Edit_File = nullptr;
    QLineEdit* Edit_Step = nullptr;
    QLineEdit* Edit_Start = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

    // NastroikiTage
    QPushButton* Button_TestDialog = nullptr;
    QLineEdit* EditA = nullptr;
    QLineEdit* EditR = nullptr;
    QLineEdit* EditAZ = nullptr;
    QLineEdit* EditP = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioButtonOff = nullptr;
    QRadioButton* RadioButtonElan = nullptr;
    QRadioButton* RadioButtonSapi4 = nullptr;
    QRadioButton* RadioButtonSapi5 = nullptr;

    // ---- Commands ---------------------------------------------------------------------
    QList<QAction*> ActionManager1;  // every action, in the order of the action list
    QList<QIcon> ImageList1;
    QAction* Open_File = nullptr;
    QAction* Save_File = nullptr;
    QAction* Exit = nullptr;
    QAction* TTS_Read_File = nullptr;
    QAction* TTS_Read = nullptr;
    QAction* TTS_Pause = nullptr;
    QAction* TTS_Stop = nullptr;
    QAction* Search = nullptr;
    QAction* Search_again = nullptr;
    QAction* V_Nastroiki = nullptr;
    QAction* About = nullptr;
    QAction* V_MemoTemp = nullptr;
    QAction* V_NastroikiTage = nullptr;
    QAction* LoadLastProject = nullptr;
    QAction* Auto_off_PC = nullptr;
    QAction* Font = nullptr;
    QAction* Lexicon1 = nullptr;
    QAction* Color = nullptr;

    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFont FontDialogFont;      // what the font dialog returned last
    QColor ColorDialogColor;   // what the colour dialog returned last
    // The font and colour dialogs: each opens with the value it is given, returns whether
    // the user confirmed and, if so, leaves the choice in it. Tests replace them so that
    // no modal dialog blocks.
    std::function<bool(QFont&)> FontDialog;
    std::function<bool(QColor&)> ColorDialog;

    // The locked controls, in the order they are disabled and enabled.
    QList<QWidget*> lockedControls() const;

    // ---- Life cycle -------------------------------------------------------------------
    void FormCreate(QObject* Sender = nullptr);
    void FormClose(QObject* Sender = nullptr);
    void FormDestroy(QObject* Sender = nullptr);
    void ExitExecute(QObject* Sender = nullptr);

    // ---- Run state and control lock ---------------------------------------------------
    void MemoManeChange(QObject* Sender = nullptr);
    void SpeechTTSStart(QObject* Sender = nullptr);
    void SpeechTTSEnd(QObject* Sender = nullptr);
    void SpeechTTSProgress(QObject* Sender, int nPercent);
    void TTS_StopExecute(QObject* Sender = nullptr);
    void TTS_PauseExecute(QObject* Sender = nullptr);

    // ---- Reading aloud and statistics ---------------------------------------------------
    void TTS_ReadExecute(QObject* Sender = nullptr);
    void SpeechTTSWord(QObject* Sender, int nStart, int nLength);
    void MemoManeClick(QObject* Sender = nullptr);

    // ---- Commands and view options ------------------------------------------------------
    void V_NastroikiExecute(QObject* Sender = nullptr);
    void V_MemoTempExecute(QObject* Sender = nullptr);
    void V_NastroikiTageExecute(QObject* Sender = nullptr);
    void LoadLastProjectExecute(QObject* Sender = nullptr);
    void Auto_off_PCExecute(QObject* Sender = nullptr);
    void FontExecute(QObject* Sender = nullptr);
    void ColorExecute(QObject* Sender = nullptr);
    void AboutExecute(QObject* Sender = nullptr);

    // ---- Text sources -------------------------------------------------------------------
    void Open_FileExecute(QObject* Sender = nullptr);
    void Save_FileExecute(QObject* Sender = nullptr);
    // Reopens the last project when LoadLastProject is checked: the last step of FormCreate.
    void LoadLastProjectAtStart();
    // Shows OpenDialog or SaveDialog and gives the chosen path, or empty text when the
    // user cancels. Tests replace it so that no modal dialog blocks.
    std::function<QString(QFileDialog*)> ExecuteFileDialog;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();   // the layout: every control in its place
    void createActions();    // the action list, menu bar and tool bar
    void bindEvents();       // control events to handlers, inside the error guard
    void createFileDialogs();  // OpenDialog and SaveDialog with their filters
    void layoutOverlay();    // keeps InfoPanel's centre at the same fraction of the client area
    void releaseLockAfterRun();  // unlocks when a run has ended and no end of speech can follow

    EngineFactory engineFactory_;
    bool closePending_ = false;   // a close came during a speech call; it completes after it
    bool runActive_ = false;      // a read-aloud or recording loop is in progress
};

} // namespace zv
