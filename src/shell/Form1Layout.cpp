// The main window's layout: every control in its place with its start value, the
// stacking of the bars and panels, and the progress overlay that floats above them.
#include "Form1.h"

#include "Application.h"
#include "AudioFormats.h"
#include "Memo.h"
#include "Placement.h"
#include "StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

namespace zv {

namespace {

// The designed window: client area 632 x 441 at 199, 120 (outer 640 x 475 with the frame).
constexpr int kClientWidth = 632;
constexpr int kClientHeight = 441;

// The overlay's designed place in the client area; its centre keeps these fractions.
constexpr QRect kInfoPanelRect(184, 208, 265, 57);
constexpr double kInfoCentreX =
    (kInfoPanelRect.left() + kInfoPanelRect.width() / 2.0) / kClientWidth;
constexpr double kInfoCentreY =
    (kInfoPanelRect.top() + kInfoPanelRect.height() / 2.0) / kClientHeight;

// A hint is the control's tooltip and, lacking a caption or label, its accessible name.
void hint(QWidget* w, const QString& text) {
    w->setToolTip(text);
    if (w->accessibleName().isEmpty()) w->setAccessibleName(text);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    l->setAccessibleName(text);
    if (buddy) {
        l->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty()) buddy->setAccessibleName(text);
    }
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text, int left, int top,
                int width) {
    auto* e = place(new QLineEdit(text), parent, name, left, top, width, 21);
    return e;
}

// Read-only fields are silver, as the program shows values there that the user cannot edit.
QLineEdit* readOnly(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width) {
    QLineEdit* e = edit(parent, name, text, left, top, width);
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(192, 192, 192));
    e->setPalette(p);
    return e;
}

QComboBox* dropDown(QWidget* parent, const char* name, int left, int top, int width) {
    auto* c = place(new QComboBox, parent, name, left, top, width, 21);
    c->setEditable(false);
    return c;
}

// On Linux Qt's accessibility gives a list the entry it shows as its name, and names it
// by its label instead: screen readers say the label, then that entry. These lists
// have no label on screen, so each gets one that is never shown, naming it.
void nameForScreenReaders(QComboBox* list, const QString& name) {
    list->setAccessibleName(name);
    auto* l = new QLabel(name, list->parentWidget());
    l->setObjectName(list->objectName() + QLatin1String("Label"));
    l->setAccessibleName(name);
    l->setBuddy(list);
    l->hide();
}

QSlider* trackBar(QWidget* parent, const char* name, int left, int top, int minimum, int maximum,
                  int position) {
    auto* s = place(new QSlider(Qt::Horizontal), parent, name, left, top, 177, 25);
    s->setRange(minimum, maximum);
    s->setValue(position);
    s->setSingleStep(1);
    s->setPageStep(2);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* r = place(new QRadioButton(caption), parent, name, left, top, 113, 17);
    r->setAccessibleName(caption);
    return r;
}

// A text control of the stack: wrapped at its width, with a vertical scroll bar always.
TMemo* textMemo(QWidget* parent, const char* name, const QString& accessible,
                Qt::ScrollBarPolicy horizontal) {
    auto* m = new TMemo(parent);
    m->setObjectName(QLatin1String(name));
    m->setAccessibleName(accessible);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(horizontal);
    return m;
}

// A panel of the stack: fixed height, contents placed from its top-left corner.
QWidget* stackPanel(QWidget* parent, const char* name, int height, const QString& accessible) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(height);
    w->setAccessibleName(accessible);
    return w;
}

}  // namespace

void TForm1::createControls() {
    setWindowTitle(programCaption());
    setFont(windowFont());
    // Window geometry is the client area here; the frame belongs to the window manager.
    move(199, 120);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kClientHeight);

    createBars();
    QWidget* client = createStack();
    createSettingsPanel();
    createDialoguePanel();
    setControlsTabOrder();
    createStatusBar();
    createInfoPanel(client);
    layoutOverlay();
}

void TForm1::createBars() {
    // Menu bar, then tool bar; their items come from the action list.
    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    ActionMainMenuBar1->setAccessibleName(QStringLiteral("Главное меню"));
    ActionMainMenuBar1->setFixedHeight(24);
    setMenuBar(ActionMainMenuBar1);

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setAccessibleName(QStringLiteral("Панель инструментов"));
    ActionToolBar1->setWindowTitle(QStringLiteral("Панель инструментов"));
    ActionToolBar1->setFixedHeight(26);
    ActionToolBar1->setMovable(false);
    ActionToolBar1->setFloatable(false);
    ActionToolBar1->setIconSize(QSize(16, 16));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ActionToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ActionToolBar1);
    setContextMenuPolicy(Qt::NoContextMenu);  // no menu to hide the tool bar
}

QWidget* TForm1::createStack() {
    // The panels and text controls in a fixed order, top to bottom; a hidden one gives its
    // height to MemoMane, the only one that stretches.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAccessibleName(QStringLiteral("Рабочая область"));
    auto* stack = new QVBoxLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    setCentralWidget(client);

    Nastroiki = stackPanel(client, "Nastroiki", 121, QStringLiteral("Настройки общие"));

    MemoMane = textMemo(client, "MemoMane", QStringLiteral("Текст"), Qt::ScrollBarAlwaysOff);
    MemoTemp =
        textMemo(client, "MemoTemp", QStringLiteral("Окно буфера чтения"), Qt::ScrollBarAlwaysOn);
    MemoTemp->setFixedHeight(80);

    NastroikiTage =
        stackPanel(client, "NastroikiTage", 62, QStringLiteral("Настройки анализатора диалогов"));

    stack->addWidget(Nastroiki);
    stack->addWidget(MemoMane, 1);
    stack->addWidget(MemoTemp);
    stack->addWidget(NastroikiTage);
    return client;
}

// Panel Nastroiki: the voice, the format and quality, the speech's rate, pitch and volume,
// and the recording's files.
void TForm1::createSettingsPanel() {
    // In tab order.
    QWidget* n = Nastroiki;
    ComboBoxVoice = dropDown(n, "ComboBoxVoice", 5, 8, 252);
    nameForScreenReaders(ComboBoxVoice, QStringLiteral("Голос"));
    hint(ComboBoxVoice, QStringLiteral("Голосовой движок."));
    MemoInfo = readOnly(n, "MemoInfo", QString(), 272, 8, 353);
    hint(MemoInfo, QStringLiteral("Информация о голосовом движке."));
    ComboBoxFormat = dropDown(n, "ComboBoxFormat", 272, 32, 193);
    // The component's format list, in its order: an entry's index is its FileFormat.
    for (const AudioFormat format : kAudioFormats) ComboBoxFormat->addItem(audioFormatName(format));
    ComboBoxFormat->setCurrentIndex(-1);
    nameForScreenReaders(ComboBoxFormat, QStringLiteral("Формат"));
    hint(ComboBoxFormat, QStringLiteral("Формат файла аудиокниги."));
    ComboBoxKachestvo = dropDown(n, "ComboBoxKachestvo", 472, 32, 153);
    nameForScreenReaders(ComboBoxKachestvo, QStringLiteral("Качество"));
    hint(ComboBoxKachestvo, QStringLiteral("Битрейт файла аудиокниги."));
    TrackBarRate = trackBar(n, "TrackBarRate", 48, 32, -10, 10, 0);
    TrackBarPitch = trackBar(n, "TrackBarPitch", 48, 64, -10, 10, 0);
    TrackBarVolume = trackBar(n, "TrackBarVolume", 48, 88, 0, 100, 100);
    EditRate = readOnly(n, "EditRate", QStringLiteral("0"), 232, 32, 25);
    EditPitch = readOnly(n, "EditPitch", QStringLiteral("0"), 232, 60, 25);
    EditVolume = readOnly(n, "EditVolume", QStringLiteral("100"), 232, 92, 25);
    Edit_File_N = readOnly(n, "Edit_File_N", QString(), 272, 92, 97);
    hint(Edit_File_N, QStringLiteral("Текущий записываемый фрагмент аудиокниги."));
    CheckBoxFileCut = place(new QCheckBox(QStringLiteral("Резать на фрагменты:")), n,
                            "CheckBoxFileCut", 272, 64, 137, 17);
    CheckBoxFileCut->setAccessibleName(CheckBoxFileCut->text());
    CheckBoxFileCut->setChecked(true);
    hint(CheckBoxFileCut,
         QStringLiteral("Отметить если  надо резать аудиокнигу на фрагменты при записи"));
    Edit_File = edit(n, "Edit_File", QStringLiteral("book"), 376, 92, 249);
    hint(Edit_File, QStringLiteral("Имя файла для записи аудиокниги."));
    Edit_Step = edit(n, "Edit_Step", QStringLiteral("10000"), 408, 60, 57);
    hint(Edit_Step, QStringLiteral("Минимальный размер фрагментов аудиокниги в символах."));
    Edit_Start = edit(n, "Edit_Start", QStringLiteral("0"), 568, 60, 57);

    Label1 = label(n, "Label1", QStringLiteral("Темп"), 8, 40, TrackBarRate);
    Label3 = label(n, "Label3", QStringLiteral("Высота"), 8, 64, TrackBarPitch);
    Label2 = label(n, "Label2", QStringLiteral("Громк."), 8, 92, TrackBarVolume);
    Label4 = label(n, "Label4", QStringLiteral("Начать с символа"), 472, 64, Edit_Start);
    hint(Edit_Start, QStringLiteral("Записать аудиокнигу начиная с установленного символа."));
    EditRate->setAccessibleName(QStringLiteral("Темп, значение"));
    EditPitch->setAccessibleName(QStringLiteral("Высота, значение"));
    EditVolume->setAccessibleName(QStringLiteral("Громкость, значение"));
}

// Panel NastroikiTage: the dialogue analysis, its pitch offsets, its pause and the voice
// of the characters' speech.
void TForm1::createDialoguePanel() {
    QWidget* t = NastroikiTage;
    const QString testDialog = QStringLiteral("Прослушать тестовый диалог");
    Button_TestDialog = place(new QPushButton, t, "Button_TestDialog", 520, 10, 105, 47);
    Button_TestDialog->setAccessibleName(testDialog);
    {
        // A push button draws its caption on one line; this one wraps over two.
        auto* caption = new QLabel(testDialog, Button_TestDialog);
        caption->setObjectName(QStringLiteral("Button_TestDialogCaption"));
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setGeometry(Button_TestDialog->rect().adjusted(4, 2, -4, -2));
    }
    EditA = edit(t, "EditA", QStringLiteral("0"), 96, 12, 40);
    EditR = edit(t, "EditR", QStringLiteral("+3"), 208, 12, 40);
    EditAZ = edit(t, "EditAZ", QStringLiteral("-2"), 96, 36, 40);
    EditP = edit(t, "EditP", QStringLiteral("500"), 208, 36, 40);
    Label5 = label(t, "Label5", QStringLiteral("Автор:"), 8, 16, EditA);
    Label7 = label(t, "Label7", QStringLiteral("Речь:"), 144, 16, EditR);
    Label6 = label(t, "Label6", QStringLiteral("Авторское Зам.:"), 8, 40, EditAZ);
    Label8 = label(t, "Label8", QStringLiteral("Пауза (мс)"), 144, 40, EditP);
    RadioGroup1 =
        place(new QGroupBox(QStringLiteral("Анализ диалогов")), t, "RadioGroup1", 256, 4, 257, 53);
    RadioGroup1->setAccessibleName(RadioGroup1->title());
    // The caption sits on the frame's top line, so the buttons at their places lie inside.
    RadioGroup1->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 7px; padding: 0 2px; }"));
    // The buttons lie over the frame as siblings, created after it so that they are on top.
    RadioButtonOff = radio(t, "RadioButtonOff", QStringLiteral("Отключен"), 264, 16);
    RadioButtonElan = radio(t, "RadioButtonElan", QStringLiteral("Elan Cpech Cune"), 264, 32);
    RadioButtonSapi4 = radio(t, "RadioButtonSapi4", QStringLiteral("SAPI 4"), 392, 16);
    RadioButtonSapi5 = radio(t, "RadioButtonSapi5", QStringLiteral("SAPI 5"), 392, 32);
    RadioButtonOff->setChecked(true);
    RadioButtonElan->setVisible(false);
    RadioButtonSapi4->setVisible(false);
    RadioButtonSapi5->setVisible(false);
    // The visible choice beside "Отключен", and the speech's voice in the row of the
    // hidden buttons.
    RadioButtonOn = radio(t, "RadioButtonOn", QStringLiteral("Включен"), 392, 16);
    ComboBoxSpeechVoice = dropDown(t, "ComboBoxSpeechVoice", 336, 31, 169);
    LabelSpeechVoice = label(t, "LabelSpeechVoice", QStringLiteral("Голос речи:"), 264, 34,
                             ComboBoxSpeechVoice);
    // Named as the other lists, by what it chooses (a list's own name is its entry).
    ComboBoxSpeechVoice->setAccessibleName(QStringLiteral("Голос речи"));
    LabelSpeechVoice->setAccessibleName(QStringLiteral("Голос речи"));
}

void TForm1::setControlsTabOrder() {
    // Tab order: the main text first, then the panels from top to bottom.
    const QList<QWidget*> tabOrder{
        MemoMane,        ComboBoxVoice, MemoInfo,          ComboBoxFormat,  ComboBoxKachestvo,
        TrackBarRate,    TrackBarPitch, TrackBarVolume,    EditRate,        EditPitch,
        EditVolume,      Edit_File_N,   CheckBoxFileCut,   Edit_File,       Edit_Step,
        Edit_Start,      MemoTemp,      Button_TestDialog, EditA,           EditR,
        EditAZ,          EditP,         RadioButtonOff,    RadioButtonOn,   ComboBoxSpeechVoice,
        RadioButtonElan, RadioButtonSapi4, RadioButtonSapi5};
    for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TForm1::createStatusBar() {
    // The status bar with its six panels. Its font is the narrow status-bar font of the
    // design's desktop; the panels' texts fill their designed widths.
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAccessibleName(QStringLiteral("Строка состояния"));
    {
        QFont f = windowFont();
        f.setPixelSize(10);
        StatusBar1->setFont(f);
    }
    StatusBar1->setFixedHeight(19);
    StatusBar1->addPanel(132, QStringLiteral("Всего символов: 0000000"));
    StatusBar1->addPanel(137, QStringLiteral("Позиция чтения: 0000000"));
    StatusBar1->addPanel(95, QStringLiteral("Прочитано: 00 %  "));
    StatusBar1->addPanel(77, QStringLiteral("000 симв./сек "));
    StatusBar1->addPanel(105, QStringLiteral("Осталось 00 ч 00 м"));
    StatusBar1->addPanel(50, QStringLiteral("Вр. 00:00:00"));
    setStatusBar(StatusBar1);
}

void TForm1::createInfoPanel(QWidget* client) {
    // The overlay: hidden, above the text controls, placed by layoutOverlay().
    InfoPanel = new QFrame(client);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    InfoPanel->setLineWidth(1);
    InfoPanel->setAutoFillBackground(true);
    InfoPanel->resize(kInfoPanelRect.size());
    InfoLabel = new QLabel(InfoPanel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(9, 9, kInfoPanelRect.width() - 18, 14);
    InfoProgressBar = place(new QProgressBar, InfoPanel, "InfoProgressBar", 8, 25, 249, 17);
    InfoProgressBar->setRange(0, 100);
    InfoProgressBar->setValue(0);
    InfoProgressBar->setTextVisible(false);
    InfoProgressBar->setAccessibleName(QStringLiteral("Ход выполнения"));
    InfoPanel->setAccessibleName(QStringLiteral("Ход выполнения"));
    InfoPanel->setVisible(false);
    InfoPanel->raise();
}

void TForm1::layoutOverlay() {
    if (!InfoPanel) return;
    // The centre keeps its fractions of the window's client area; the panel itself lies
    // in the central widget, below the bars.
    const QPointF centre(kInfoCentreX * width(), kInfoCentreY * height());
    const QPoint topLeft(qRound(centre.x() - InfoPanel->width() / 2.0),
                         qRound(centre.y() - InfoPanel->height() / 2.0));
    InfoPanel->move(topLeft - centralWidget()->geometry().topLeft());
    InfoPanel->raise();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutOverlay();
}

}  // namespace zv
