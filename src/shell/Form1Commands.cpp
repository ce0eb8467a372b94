// The main window's commands: the action list, the menu bar and the tool bar that show
// it, and the handlers of the view options, the text font and colour, and About.
#include "Form1.h"

#include "Application.h"
#include "Error.h"
#include "ErrorReport.h"
#include "Memo.h"
#include "Messages.h"
#include "SpokenInput.h"
#include "TextToSpeech.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolBar>

// Resources of a static library are linked in only when something refers to them.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace zv {

namespace {

using Handler = void (TForm1::*)(QObject*);

// How an action starts out. Checked and Unchecked also make it checkable, Plain leaves it without
// a mark, and Disabled greys it out. A Disabled row with a handler, such as Lexicon1, can be
// enabled later, while one without a handler cannot.
enum class Initial { Plain, Checked, Unchecked, Disabled };

// One action of the window as data. The two pointers to members let a single loop in
// createActionList both store the new action in its TForm1 field and call its handler, so a new
// command needs a row here and no wiring of its own.
struct ActionRow {
    QAction* TForm1::*member;
    const char* name;
    const char* category;
    const char* caption;
    int image;  // index into ImageList1, -1 for none
    Initial initial;
    Handler handler;  // none: the action is shown disabled
};

// The action list, in its order. A handler that lands later is added in its row. The
// captions carry their menu's mnemonic ("&"), a letter of their own within the menu.
const ActionRow kActions[] = {
    {&TForm1::Open_File, "Open_File", "Файл", "&Открыть файл", 0, Initial::Plain,
     &TForm1::Open_FileExecute},
    {&TForm1::Save_File, "Save_File", "Файл", "&Сохранить файл", 1, Initial::Plain,
     &TForm1::Save_FileExecute},
    {&TForm1::Exit, "Exit", "Файл", "&Выход", 3, Initial::Plain, &TForm1::ExitExecute},
    {&TForm1::TTS_Read_File, "TTS_Read_File", "Управление", "Прочитать в &файл", 4, Initial::Plain,
     &TForm1::TTS_Read_FileExecute},
    {&TForm1::TTS_Read, "TTS_Read", "Управление", "&Прочитать", 5, Initial::Plain,
     &TForm1::TTS_ReadExecute},
    {&TForm1::TTS_Pause, "TTS_Pause", "Управление", "П&ауза", 6, Initial::Plain,
     &TForm1::TTS_PauseExecute},
    {&TForm1::TTS_Stop, "TTS_Stop", "Управление", "&Стоп", 7, Initial::Plain,
     &TForm1::TTS_StopExecute},
    {&TForm1::Search, "Search", "Вид", "&Поиск", -1, Initial::Disabled, nullptr},
    {&TForm1::Search_again, "Search_again", "Вид", "&Найти далее...", -1, Initial::Disabled,
     nullptr},
    {&TForm1::V_Nastroiki, "V_Nastroiki", "Вид", "Настройки &общие", -1, Initial::Checked,
     &TForm1::V_NastroikiExecute},
    {&TForm1::About, "About", "Помощь", "&О программе", 2, Initial::Plain, &TForm1::AboutExecute},
    {&TForm1::V_MemoTemp, "V_MemoTemp", "Вид", "Окно &буфера чтения", -1, Initial::Checked,
     &TForm1::V_MemoTempExecute},
    {&TForm1::V_NastroikiTage, "V_NastroikiTage", "Вид", "Настройки &анализатора диалогов", -1,
     Initial::Checked, &TForm1::V_NastroikiTageExecute},
    {&TForm1::LoadLastProject, "LoadLastProject", "Вид",
     "Авто&загрузка последнего проекта при запуске", -1, Initial::Unchecked,
     &TForm1::LoadLastProjectExecute},
    {&TForm1::Auto_off_PC, "Auto_off_PC", "Вид",
     "Авто&выключение компьютера после завершения записи", -1, Initial::Unchecked,
     &TForm1::Auto_off_PCExecute},
    {&TForm1::Font, "Font", "Вид", "&Шрифт текста", -1, Initial::Plain, &TForm1::FontExecute},
    {&TForm1::Lexicon1, "Lexicon1", "Словарь", "&Редактор ударений", 8, Initial::Disabled,
     &TForm1::Lexicon1Execute},
    {&TForm1::Color, "Color", "Вид", "&Цвет фона текста", -1, Initial::Plain,
     &TForm1::ColorExecute},
};

// The nine pictures of ImageList1, by index.
const char* const kImages[] = {
    ":/icons/0_open.svg",  ":/icons/1_save.svg",      ":/icons/2_about.svg",
    ":/icons/3_exit.svg",  ":/icons/4_read_file.svg", ":/icons/5_read.svg",
    ":/icons/6_pause.svg", ":/icons/7_stop.svg",      ":/icons/8_lexicon.svg",
};

// The bars' highlight: a light fill framed so that the chosen item stays visible.
const char* const kBarStyle =
    "QMenuBar::item { spacing: 0px; padding: 3px 6px; background: transparent; }"
    "QMenuBar::item:selected, QMenuBar::item:pressed {"
    " background: rgb(247, 246, 238); border: 1px solid palette(highlight); padding: 2px 5px; }"
    "QMenu::item:selected { background: rgb(247, 246, 238); color: palette(window-text);"
    " border: 1px solid palette(highlight); }";

// A menu's or the tool bar's items in order, a separator for each null.
template <class Bar>
void addItems(Bar* bar, const QList<QAction*>& items) {
    // The bars do not take ownership of the actions, so one QAction can sit in a menu and on the
    // tool bar, and its enabled state and check mark show in both.
    for (QAction* a : items) {
        // Null means a separator, so an action that has not been created yet would turn up as a
        // line in the menu rather than as an error.
        if (a)
            bar->addAction(a);
        else
            bar->addSeparator();
    }
}

// The font that createDialogMemory stores as the font dialog's first proposal. It is not applied
// to the panes here.
QFont designedTextFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(8);
    return f;
}

// Changes only the Base role in a copy of the memo's own palette, so the text, selection and other
// colours stay as they were.
void setBackground(TMemo* memo, const QColor& colour) {
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, colour);
    memo->setPalette(p);
}

}  // namespace

// The order matters. The resources come before the first icon, and both sets of actions come
// before the bars that list them. If createMenuOptions ran after fillMenuBar, its three items
// could not be placed in the View menu.
void TForm1::createActions() {
    // Must precede any use of a ":/" path, or the icons would load empty. Q_INIT_RESOURCE may not
    // be expanded inside a namespace, so its wrapper stands outside zv.
    initShellResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/zvuchar.svg")));
    createActionList();
    createMenuOptions();
    fillMenuBar();
    fillToolBar();
    createDialogMemory();
}

// Fills ImageList1 first, because the rows refer to it by index, then turns each row of kActions
// into a QAction. The window is the parent and owns the actions, and ActionManager1 keeps pointers
// to them in table order.
void TForm1::createActionList() {
    ImageList1.clear();
    // The position in kImages becomes the index in ImageList1, so moving a path there changes the
    // pictures of the rows. About has image 2 and gets 2_about.svg.
    for (const char* path : kImages) ImageList1.append(QIcon(QLatin1String(path)));

    ActionManager1.clear();
    for (const ActionRow& row : kActions) {
        auto* a = new QAction(QString::fromUtf8(row.caption), this);
        a->setObjectName(QLatin1String(row.name));
        a->setProperty("category", QString::fromUtf8(row.category));
        a->setIconVisibleInMenu(true);
        // A row's image must be -1 or a valid index of kImages, now 0 to 8, as at() does not
        // accept one out of range.
        if (row.image >= 0) a->setIcon(ImageList1.at(row.image));
        // Keeps Qt from moving an action to the application menu on macOS because of its caption.
        a->setMenuRole(QAction::NoRole);
        // Checkable is set first, since a mark means nothing on an action that cannot be checked.
        // Setting the start mark runs no handler: setChecked never emits triggered, the signal the
        // handlers hang on.
        if (row.initial == Initial::Checked || row.initial == Initial::Unchecked) {
            a->setCheckable(true);
            a->setChecked(row.initial == Initial::Checked);
        }
        // Stores the pointer in the field the row names, for example TForm1::Exit, so the
        // functions below can use the action by that name.
        this->*row.member = a;
        ActionManager1.append(a);

        if (!row.handler) {
            // Without a handler the action is disabled and stays so.
            a->setEnabled(false);
            // If other code enables the action, this disables it again at once. That second change
            // arrives with on false, so the exchange ends there.
            connect(a, &QAction::enabledChanged, a, [a](bool on) {
                if (on) a->setEnabled(false);
            });
            continue;
        }
        // Here the disabled state is only the start: nothing holds it, and setEnabled(true) brings
        // the command to life.
        if (row.initial == Initial::Disabled) a->setEnabled(false);
        const Handler handler = row.handler;
        // The signal is triggered, not toggled, so a handler that calls setChecked does not start
        // itself again.
        connect(a, &QAction::triggered, this, [this, a, handler] {
            // The handlers keep the check marks themselves: undo Qt's own toggle first.
            if (a->isCheckable()) {
                // Qt flips the mark before it emits triggered. Take V_Nastroiki, checked: a click
                // makes it unchecked, this puts it back to checked, and the handler flips it to
                // unchecked and hides the panel. Without this step the two flips would cancel out
                // and the panel would stay. Signals are blocked so that listeners do not see the
                // step back, and the earlier blocking state is restored afterwards.
                const bool blocked = a->blockSignals(true);
                a->setChecked(!a->isChecked());
                a->blockSignals(blocked);
            }
            guarded([&] { (this->*handler)(a); });
        });
    }
    // The shortcuts a reader expects, shown in the menus. Esc stops a run; with none
    // active, Stop changes nothing.
    Open_File->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Save_File->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    TTS_Read->setShortcut(QKeySequence(Qt::Key_F5));
    TTS_Read_File->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    TTS_Pause->setShortcut(QKeySequence(Qt::Key_F6));
    TTS_Stop->setShortcut(QKeySequence(Qt::Key_Escape));
    Auto_off_PC->setToolTip(QStringLiteral(
        "ВНИМАНИЕ! Во избежании недоразумений данная настройка не сохраняется в INI файле."));
    Auto_off_PC->setStatusTip(Auto_off_PC->toolTip());
}

// Creates the three switches that are not in kActions. They are absent from ActionManager1 and
// have no handler that flips them, so here Qt's own toggle is the one that counts and must not be
// undone.
void TForm1::createMenuOptions() {
    ByChaptersItem = new QAction(QStringLiteral("&Фрагменты по главам"), this);
    ByChaptersItem->setObjectName(QStringLiteral("ByChaptersItem"));
    ByChaptersItem->setCheckable(true);
    ByChaptersItem->setToolTip(
        QStringLiteral("Резать аудиокнигу на фрагменты также в начале каждой главы"));

    // The engines of this process and the synthesis workers take the switch from here.
    NormaliseItem = new QAction(QStringLiteral("&Читать числа и сокращения словами"), this);
    NormaliseItem->setObjectName(QStringLiteral("NormaliseItem"));
    NormaliseItem->setCheckable(true);
    // Set before the connection below, so this start value is not passed to setNormalisedSpeech;
    // only later changes are.
    NormaliseItem->setChecked(true);
    NormaliseItem->setToolTip(QStringLiteral(
        "Годы, даты, количества и сокращения читаются так, как их прочёл бы человек"));
    // Listens to toggled, so a change made by code through setChecked reaches the speech switch
    // just as a click does.
    connect(NormaliseItem, &QAction::toggled, this, [](bool on) { setNormalisedSpeech(on); });

    SubtitlesItem = new QAction(QStringLiteral("&Субтитры с таймингом слов"), this);
    SubtitlesItem->setObjectName(QStringLiteral("SubtitlesItem"));
    SubtitlesItem->setCheckable(true);
    SubtitlesItem->setToolTip(QStringLiteral(
        "Рядом с каждым записанным файлом — субтитры WebVTT и LRC, где каждое слово отмечено "
        "временем, когда оно звучит"));
}

// Needs the actions of both createActionList and createMenuOptions. The lists hold the pointers as
// they are at this moment.
void TForm1::fillMenuBar() {
    // Menu bar, each menu with its items in order.
    QMenuBar* bar = ActionMainMenuBar1;
    // The bars' own font, the free one closest to the design's, also in the drop-downs.
    QFont barFont(QStringLiteral("DejaVu Sans"));
    barFont.setPointSize(8);
    bar->setFont(barFont);
    // The style also reaches the drop-downs, which are children of the bar. In kBarStyle a chosen
    // item swaps padding of 3 and 6 pixels for a 1 pixel border plus 2 and 5, so its size is
    // unchanged and the captions do not shift.
    bar->setStyleSheet(QLatin1String(kBarStyle));
    auto menu = [bar, barFont](const char* name, const QString& title,
                               const QList<QAction*>& items) {
        QMenu* m = bar->addMenu(title);
        // A drop-down is a window of its own and does not inherit the bar's font, so it is set on
        // each menu.
        m->setFont(barFont);
        // createDesktopIntegration looks up "MenuFile" by this name, so the names must stay in
        // step.
        m->setObjectName(QLatin1String(name));
        // Screen readers get the title without the mnemonic sign: "&Файл" becomes "Файл". The
        // removal works on a copy, as title is constant.
        m->setAccessibleName(QString(title).remove(u'&'));
        // Qt menus do not show the tooltips of their items by default, and several of these
        // options explain themselves there.
        m->setToolTipsVisible(true);
        addItems(m, items);
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    // Exit stays last, since createDesktopIntegration inserts its own items in front of it.
    menu("MenuFile", QStringLiteral("&Файл"), {Open_File, Save_File, nullptr, Exit});
    menu("MenuView", QStringLiteral("&Вид"),
         {Search, Search_again, nullptr, V_Nastroiki, V_MemoTemp, V_NastroikiTage, nullptr,
          LoadLastProject, nullptr, Auto_off_PC, ByChaptersItem, NormaliseItem, SubtitlesItem, nullptr,
          Font, Color});
    menu("MenuControl", QStringLiteral("&Управление"),
         {TTS_Read_File, nullptr, TTS_Read, TTS_Pause, TTS_Stop});
    menu("MenuDictionary", QStringLiteral("&Словарь"), {Lexicon1});
    menu("MenuHelp", QStringLiteral("&Помощь"), {About});
}

void TForm1::fillToolBar() {
    // Tool bar: images only.
    QToolBar* tools = ActionToolBar1;
    // These are the same objects as in the menus, so disabling Pause greys it in both places. Each
    // one listed has a picture in kActions, which a bar of images depends on.
    addItems(tools, {Open_File, Save_File, nullptr, TTS_Read_File, nullptr, TTS_Read, TTS_Pause,
                     TTS_Stop, nullptr, About});
    if (tools->layout()) tools->layout()->setSpacing(0);
}

// Sets what the dialogs offer first and the two functions that show them. Both functions take the
// current value by reference, overwrite it and return true on OK, and return false with the value
// untouched on cancel. FontExecute and ColorExecute rely on that.
void TForm1::createDialogMemory() {
    // The dialogs' memory starts with the text's start font and black.
    FontDialogFont = designedTextFont();
    // Only the colour the dialog opens with; no pane is repainted here.
    ColorDialogColor = QColor(Qt::black);
    FontDialog = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) font = chosen;
        return ok;
    };
    ColorDialog = [this](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, this);
        // A cancelled colour dialog returns an invalid colour, which is how cancelling is told
        // from choosing.
        if (!chosen.isValid()) return false;
        colour = chosen;
        return true;
    };
}

// Flips the mark and then makes the panel follow it, so the mark is the one source of the state.
// The same pattern serves the other view options.
void TForm1::V_NastroikiExecute(QObject*) {
    V_Nastroiki->setChecked(!V_Nastroiki->isChecked());
    Nastroiki->setVisible(V_Nastroiki->isChecked());
}

void TForm1::V_MemoTempExecute(QObject*) {
    V_MemoTemp->setChecked(!V_MemoTemp->isChecked());
    MemoTemp->setVisible(V_MemoTemp->isChecked());
}

// Besides following its mark, the panel must appear below the reading buffer, so the buffer is
// hidden while the panel changes.
void TForm1::V_NastroikiTageExecute(QObject*) {
    V_NastroikiTage->setChecked(!V_NastroikiTage->isChecked());
    // The stacking order is fixed, so the reading buffer stays directly above the panel.
    MemoTemp->setVisible(false);
    NastroikiTage->setVisible(V_NastroikiTage->isChecked());
    // Restores the buffer from its own mark instead of simply showing it: if the user had switched
    // it off, it stays hidden.
    MemoTemp->setVisible(V_MemoTemp->isChecked());
}

void TForm1::LoadLastProjectExecute(QObject*) {
    LoadLastProject->setChecked(!LoadLastProject->isChecked());
}

void TForm1::Auto_off_PCExecute(QObject*) { Auto_off_PC->setChecked(!Auto_off_PC->isChecked()); }

// The dialog works on a copy, so cancelling leaves the remembered font and both panes alone. An
// accepted font goes to both panes and becomes the next proposal.
void TForm1::FontExecute(QObject*) {
    QFont font = FontDialogFont;
    if (!FontDialog(font)) return;
    FontDialogFont = font;
    MemoMane->setFont(font);
    MemoTemp->setFont(font);
}

// Works as FontExecute does, but the chosen colour becomes the background of both panes, not the
// colour of the text.
void TForm1::ColorExecute(QObject*) {
    QColor colour = ColorDialogColor;
    if (!ColorDialog(colour)) return;
    ColorDialogColor = colour;
    setBackground(MemoMane, colour);
    setBackground(MemoTemp, colour);
}

void TForm1::AboutExecute(QObject*) {
    // The engines this run found; without one the box still opens and says what failed.
    QString engines;
    // Only Error is turned into text for the box. Any other exception leaves this method and goes
    // to the caller.
    try {
        engines = Speech->engineNames().join(QStringLiteral(", "));
    } catch (const Error& e) {
        engines = QStringLiteral("не найдены (%1)").arg(e.message());
    }
    // Only the line about the synthesizers varies, with the names or the failure put in for %1.
    // Each empty string gives a blank line.
    const QStringList lines{
        QString(),
        QString(),
        QStringLiteral("ОСОБЕННОСТИ ПРОГРАММЫ: Синтезаторы речи: %1.").arg(engines),
        QStringLiteral("Запись текста в файлы форматов: MP3, OGG, WMA, WAV, VOX, AU, AIFF, M4B, EPUB. "
                       "С максимальной скоростью."),
        QString(),
        QString(),
        QString(),
        QStringLiteral("Краткие рекомендации по устранению неисправностей:"),
        QStringLiteral("1)В системе должны находиться синтезаторы речи: espeak-ng (пакет "
                       "espeak-ng) и, для лучших русских голосов, RHVoice."),
        QStringLiteral("2)Голоса RHVoice ставятся пакетами Debian rhvoice-russian, "
                       "rhvoice-english и другими rhvoice-*; голоса espeak-ng входят в пакет "
                       "espeak-ng-data."),
        QStringLiteral("3)Если что-то не работает попробуйте удалить файл INI."),
        QStringLiteral("4)Остановка записи возможна только после завершения обработки текущего "
                       "фрагмента. "),
        QStringLiteral("5)Если всё вышеперечисленное не помогает, значит, Вам не повезло... "
                       "пишите письма."),
        QStringLiteral("6)Ошибок в программе еще много, будем устранять по мере возникновения "
                       "свободного времени"),
        QString(),
        QStringLiteral("Разработчик: команда Звучаря."),
        QStringLiteral("Лицензия: GNU GPL версии 3 или более поздней (GPL-3.0-or-later)."),
        QString(),
        QStringLiteral("Выражаем благодарность разработчикам синтезаторов речи,"),
        QStringLiteral("на которых работает эта программа."),
        QStringLiteral("Готовые синтезаторы речи намного"),
        QStringLiteral("ускорили разработку программы."),
        QString(),
        QStringLiteral("Many thanks to the developers of the speech synthesizers"),
        QStringLiteral("this program runs on: using them greatly sped up"),
        QStringLiteral("the development of the program."),
    };
    // The lines are separated by a carriage return, not a line feed, and reach showInformation as
    // one string.
    showInformation(this, lines.join(u'\r'), programCaption());
}

}  // namespace zv
