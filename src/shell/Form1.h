#pragma once
// The main window: its controls, its commands, and every handler of the program's
// logic. Handlers are named after the control or action and the event, take the
// sender and ignore it; each runs inside the error guard when Qt calls it.
#include "BookInfo.h"
#include "DialogueSettings.h"
#include "Run.h"
#include "SettingsFile.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <functional>
#include <future>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolBar;

namespace zv {

class SpeechEngine;
class TCoolTrayIcon;
class TCTextToSpeech;
class TMemo;
struct LoadReport;
class TStatusBar;

// A file dialog made at its first use: building one reads its folder and takes about as
// long as the rest of the window. Once made it stays, the window's child, with all that
// was set on it; until then it is nothing but its set-up.
class TFileDialogOnDemand {
public:
    void setUp(QWidget* owner, std::function<void(QFileDialog*)> setUp);
    QFileDialog* get() const;
    operator QFileDialog*() const { return get(); }
    QFileDialog* operator->() const { return get(); }

private:
    QWidget* owner_ = nullptr;
    std::function<void(QFileDialog*)> setUp_;
    mutable QFileDialog* dialog_ = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    // engineFactory empty: the real speech engine. Tests pass a test double.
    explicit TForm1(QWidget* parent = nullptr, EngineFactory engineFactory = {});
    ~TForm1() override;

    // ---- Speech component and state -------------------------------------------------
    TCTextToSpeech* Speech = nullptr;

private:
    std::unique_ptr<RunHost> runWindow_;  // what the runs see of this window
    std::unique_ptr<RunHost> createRunWindow();

public:
    // The read-aloud and record-to-file runs, which own the run state.
    std::unique_ptr<TRun> Runs;
    TRunState& RunState;
    QString SourceFileName;
    // What the loaded book says of itself, its chapters placed in MemoMane's text.
    BookInfo Book;
    QString ProjectFileName;
    QString DictionaryFileName;
    // Every voice brought to one loudness ([TTS] Loudness): the command line's --loudness,
    // the window's from the settings file.
    bool Loudness = true;
    // [File] ReadAlongWords, which no control shows: a read-along book lights up by words.
    bool readAlongWords() const { return readAlongWords_; }
    // The stress editor window (TForm2DigLex), created once after this window; Lexicon1 shows it.
    QDialog* Form2DigLex = nullptr;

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
    QRadioButton* RadioButtonOn = nullptr;
    QLabel* LabelSpeechVoice = nullptr;
    QComboBox* ComboBoxSpeechVoice = nullptr;  // first "Голос автора", then the voice list

    // Tray icon: minimising the window sends it there.
    TCoolTrayIcon* TrayIcon1 = nullptr;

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
    // "Фрагменты по главам": a fragment never spans a chapter start.
    QAction* ByChaptersItem = nullptr;
    QAction* SubtitlesItem = nullptr;  // subtitles with word timings beside the recorded files
    QAction* NormaliseItem = nullptr;  // numbers and abbreviations in words
    QAction* Font = nullptr;
    QAction* Lexicon1 = nullptr;
    QAction* Color = nullptr;
    // «Файл»: the books and projects opened last, and the folder of this session's recording.
    QMenu* RecentBooks = nullptr;
    QAction* OpenRecordFolder = nullptr;

    TFileDialogOnDemand OpenDialog;
    TFileDialogOnDemand SaveDialog;
    QFont FontDialogFont;     // what the font dialog returned last
    QColor ColorDialogColor;  // what the colour dialog returned last
    // The font and colour dialogs: each opens with the value it is given, returns whether
    // the user confirmed and, if so, leaves the choice in it. Tests replace them so that
    // no modal dialog blocks.
    std::function<bool(QFont&)> FontDialog;
    std::function<bool(QColor&)> ColorDialog;

    // The locked controls, in the order they are disabled and enabled.
    QList<QWidget*> lockedControls() const;
    // The commands that replace or save the text, locked with the controls: a run reads
    // the text it began with, at its positions, and writes beside its source.
    QList<QAction*> lockedCommands() const;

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

    // ---- Reading aloud, recording and statistics ------------------------------------------
    void TTS_ReadExecute(QObject* Sender = nullptr);
    void TTS_Read_FileExecute(QObject* Sender = nullptr);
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
    void Lexicon1Execute(QObject* Sender = nullptr);

    // ---- Voice and output settings ------------------------------------------------------
    void ComboBoxVoiceChange(QObject* Sender = nullptr);
    void ComboBoxFormatChange(QObject* Sender = nullptr);
    void ComboBoxKachestvoChange(QObject* Sender = nullptr);
    void TrackBarRateChange(QObject* Sender = nullptr);
    void TrackBarVolumeChange(QObject* Sender = nullptr);
    void TrackBarPitchChange(QObject* Sender = nullptr);

    // ---- Dialogue analysis ----------------------------------------------------------------
    // Reads a short dialogue of every role with the panel's values, analysis on or off.
    void Button_TestDialogClick(QObject* Sender = nullptr);
    // The panel's values as they stand (a field with a bad value gives its last good one).
    DialogueSettings dialogueSettings() const;
    PauseSettings pauseSettings() const { return pauses_; }

    // ---- Settings file ------------------------------------------------------------------
    QString SettingsFile;  // where the settings are read at start-up and written at the end
    void LoadSettings();
    void SaveSettings();
    // The settings as the controls and the document state hold them now.
    SettingsRecord currentSettings() const;
    // The start-up's steps with the milliseconds each took, in their order.
    QList<QPair<QString, double>> StartupStepTimes;

    // ---- Tray icon ----------------------------------------------------------------------
    void TrayIcon1Click(QObject* Sender = nullptr);
    void TrayIcon1MouseEnter(QObject* Sender = nullptr);
    void TrayIcon1MouseExit(QObject* Sender = nullptr);
    // The progress the icon's balloon shows: percentage read and time left.
    QString trayHint() const;

    // ---- Text sources -------------------------------------------------------------------
    void Open_FileExecute(QObject* Sender = nullptr);
    void Save_FileExecute(QObject* Sender = nullptr);
    // The open command's work on a path already chosen: from the dialog, or named on the
    // command line at start-up.
    void OpenTextOrProject(const QString& P);
    // Files dropped on the window or a text pane: the first opens as the open command opens it.
    void FilesDropped(const QStringList& paths);

    // ---- The desktop ----------------------------------------------------------------------
    // The books and projects opened last, newest first; the settings file keeps them.
    QStringList RecentFiles;
    // Where the folder command opens a folder; tests replace it so that nothing is started.
    std::function<void(const QString&)> OpenFolder;
    // The desktop's player controls; its name is empty without a session bus.
    class MediaPlayerService* MediaPlayer = nullptr;
    // A recording that took longer than this, ended while the window was not active, ends
    // in a desktop notification as well.
    int NoticeAfterMs = 60000;
    QString coverUrlForPlayer();  // the book's cover as a file in the cache folder, or empty
    void OpenRecordFolderExecute(QObject* Sender = nullptr);

    // Reopens the last project when LoadLastProject is checked: the last step of FormCreate.
    void LoadLastProjectAtStart();
    // Where the open and save dialogs begin: the folder of the book (or else of the last
    // project), else the home folder; never the process's working folder.
    QString fileDialogFolder() const;
    // Shows OpenDialog or SaveDialog and gives the chosen path, or empty text when the
    // user cancels. Tests replace it so that no modal dialog blocks.
    std::function<QString(QFileDialog*)> ExecuteFileDialog;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();     // the layout: every control in its place
    void createBars();             // the menu bar and the tool bar, empty
    QWidget* createStack();        // the panels and text controls, top to bottom
    void createSettingsPanel();    // Nastroiki's controls
    void createDialoguePanel();    // NastroikiTage's controls
    void setControlsTabOrder();
    void createStatusBar();
    void createInfoPanel(QWidget* client);  // the progress overlay, hidden
    void createActions();      // the action list, menu bar and tool bar
    void createActionList();   // ActionManager1 from the table of actions
    void createMenuOptions();  // the menus' options that are not in the action list
    void fillMenuBar();
    void fillToolBar();
    void createDialogMemory();  // the font and colour dialogs with what they start with
    void bindEvents();         // control events to handlers, inside the error guard
    void createFileDialogs();  // OpenDialog and SaveDialog with their filters
    void createTrayIcon();     // TrayIcon1 and its events
    // Opens a project: by the open command, which also makes it the current project, or
    // by the autoload at start-up. The project file is read once.
    enum class ProjectOpening { ByCommand, AtStart };
    bool openProject(const QString& path, ProjectOpening how);
    void createDesktopIntegration();  // the recent books, the drops, the desktop's services
    void fillRecentBooks();           // RecentBooks from RecentFiles
    void noteOpened(const QString& path);
    QStringList recentFilesAtStart_;
    QString recordFolder_;  // where this session's last recording went
    void createMediaPlayer();  // the desktop's player controls, on the session bus
    QByteArray coverWritten_;
    QString coverUrl_;
    // A recording has run, to its end or not (then with the error's text).
    void recordingEnded(const QString& error);
    class RecordingNotice* recordingNotice_ = nullptr;
    // Formats a loaded text into MemoMane and tells in the status bar what it replaced.
    void showLoadedText(std::string loaded, const LoadReport& report);
    void layoutOverlay();      // keeps InfoPanel's centre at the same fraction of the client area
    void bindSettingsControls();  // the settings controls' events, and what the text shows at first
    void fillVoiceList();         // start-up: the voice names, in the component's order
    void selectInitialFormat();   // start-up: "MP3", with its format change
    void rememberSettingsAtStart();
    void setTrackBarFromCode(QSlider* bar, int position, void (TForm1::*change)(QObject*));
    void bindDialogueControls();    // the dialogue panel's fields and button
    void fillSpeechVoiceList();     // start-up: "Голос автора", then the voice names
    void applyStoredLooks(const SettingsRecord& s);
    void applyDialogueSettings(const SettingsRecord& s);
    void storeDialogueSettings(SettingsRecord& s) const;
    // The last good value of each of the panel's fields, and the pauses of the settings.
    int dialogAuthor_ = 0, dialogSpeech_ = 3, dialogRemark_ = -2, dialogPause_ = 500;
    QString speechVoiceStored_;  // a speech voice that is not installed stays stored
    PauseSettings pauses_;

    SettingKeys settingsRead_;        // the keys LoadSettings applied
    SettingsRecord settingsAtStart_;  // the values when the start-up ended
    AppliedFont memoFont_;            // the font of the text as last applied from the settings
    AppliedColor memoColor_;          // its background colour, likewise
    AppliedColor memoTextColor_;      // and the colour of its letters
    bool readAlongWords_ = false;     // [File] ReadAlongWords, which no control shows

    EngineFactory engineFactory_;
    // The engine, its voice lists read on a thread of its own while the controls are
    // made; Speech takes both, and its first operation waits for the connection.
    std::unique_ptr<SpeechEngine> connectingEngine_;
    std::future<void> engineConnected_;
    bool closePending_ = false;  // a close came during a speech call; it completes after it
    bool painted_ = false;       // the window has been painted once
    static constexpr int kVoiceLoadingHeldMs = 2000;  // at most, waiting for that paint
};

class TForm2DigLex;
// Creates the stress editor for the main window (once, after the main window) and hands
// the dictionary's path to the speech component, which applies the dictionary.
TForm2DigLex* attachStressDictionary(TForm1& mainWindow);

}  // namespace zv
