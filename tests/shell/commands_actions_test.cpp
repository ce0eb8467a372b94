// The main window's commands: the action list, the menu bar and tool bar showing it, the
// check-mark toggles, the font and colour dialogs' memory, and the About text.
#include "FormFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

// What a test expects of one action. The texts are UTF-8 literals and need fromUtf8 before they
// are compared. A row's position matters as well, because it is matched with the action at the
// same index.
struct Row {
    const char* name;
    const char* category;
    const char* caption;
    int image;  // -1: none
    bool checkable;
    bool checked;
    bool enabled;
};

// The action table, in the order of the action list, as a fresh window has it.
const Row kTable[] = {
    {"Open_File", "Файл", "Открыть файл", 0, false, false, true},
    {"Save_File", "Файл", "Сохранить файл", 1, false, false, true},
    {"Exit", "Файл", "Выход", 3, false, false, true},
    {"TTS_Read_File", "Управление", "Прочитать в файл", 4, false, false, true},
    {"TTS_Read", "Управление", "Прочитать", 5, false, false, true},
    {"TTS_Pause", "Управление", "Пауза", 6, false, false, true},
    {"TTS_Stop", "Управление", "Стоп", 7, false, false, true},
    {"Search", "Вид", "Поиск", -1, false, false, false},
    {"Search_again", "Вид", "Найти далее...", -1, false, false, false},
    {"V_Nastroiki", "Вид", "Настройки общие", -1, true, true, true},
    {"About", "Помощь", "О программе", 2, false, false, true},
    {"V_MemoTemp", "Вид", "Окно буфера чтения", -1, true, true, true},
    {"V_NastroikiTage", "Вид", "Настройки анализатора диалогов", -1, true, true, true},
    {"LoadLastProject", "Вид", "Автозагрузка последнего проекта при запуске", -1, true, false,
     true},
    {"Auto_off_PC", "Вид", "Автовыключение компьютера после завершения записи", -1, true, false,
     true},
    {"Font", "Вид", "Шрифт текста", -1, false, false, true},
    // Enabled by the voice change: the test engine's voices are Russian.
    {"Lexicon1", "Словарь", "Редактор ударений", 8, false, false, true},
    {"Color", "Вид", "Цвет фона текста", -1, false, false, true},
};

// Names of a widget's actions, "-" for a separator.
QStringList names(const QList<QAction*>& actions) {
    QStringList out;
    // A separator is an action too, but it has no command to name. The "-" keeps its position in
    // the comparison, so a missing or extra separator is noticed.
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

// Turns a list such as "Open_File - Exit" into the form names() returns. Entries must be parted by
// exactly one space, since a second one would yield an empty entry.
QStringList split(const char* list) { return QString::fromUtf8(list).split(u' '); }

// Walks the action list and the table side by side. Adding, removing or moving an action means
// changing the table in the same place.
TEST(CommandsActions, TheActionListMatchesItsTable) {
    // This settings text shows every panel. On a plain first start the dialogue panel is hidden,
    // and the checked column for V_NastroikiTage would not hold.
    FormFixture fx({}, zv::test::kAllPanelsShown);
    TForm1& f = *fx.form;
    // The table refers to images 0 to 8, so nine are needed before any row can be compared with
    // its icon.
    ASSERT_EQ(f.ImageList1.size(), 9);
    for (const QIcon& icon : f.ImageList1) {
        EXPECT_FALSE(icon.isNull());
        // An icon object can exist and still have nothing to draw. Asking for a pixmap at the tool
        // bar's size shows that the picture really loaded.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }
    // The loop below indexes both sequences by the same number, so a difference in length has to
    // end the test here.
    ASSERT_EQ(f.ActionManager1.size(), qsizetype(std::size(kTable)));
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const Row& r = kTable[i];
        QAction* a = f.ActionManager1.at(qsizetype(i));
        SCOPED_TRACE(r.name);
        EXPECT_EQ(a->objectName(), QString::fromUtf8(r.name));
        EXPECT_EQ(a->property("category").toString(), QString::fromUtf8(r.category));
        // The caption keeps its letters; one of them is marked as the mnemonic.
        EXPECT_EQ(QString(a->text()).remove(u'&'), QString::fromUtf8(r.caption));
        // Exactly one mark: with none the command has no access key in its menu.
        EXPECT_EQ(a->text().count(u'&'), 1) << a->text().toStdString();
        if (r.image < 0)
            EXPECT_TRUE(a->icon().isNull());
        else
            EXPECT_EQ(a->icon().cacheKey(), f.ImageList1.at(r.image).cacheKey());
        EXPECT_EQ(a->isCheckable(), r.checkable);
        EXPECT_EQ(a->isChecked(), r.checked);
        EXPECT_EQ(a->isEnabled(), r.enabled);
        // Only Auto_off_PC has a hint (without one, Qt shows the caption less its "..." and
        // its mnemonic mark).
        const bool hinted =
            a->toolTip() != QString(a->text()).remove(QStringLiteral("...")).remove(u'&');
        // Compares two truths, so it fails both when Auto_off_PC loses its hint and when another
        // action gains one.
        EXPECT_EQ(hinted, a == f.Auto_off_PC);
    }
    EXPECT_EQ(f.Auto_off_PC->toolTip(),
              QStringLiteral("ВНИМАНИЕ! Во избежании недоразумений данная настройка не "
                             "сохраняется в INI файле."));
    EXPECT_FALSE(f.windowIcon().isNull());
}

TEST(CommandsActions, MenuBarAndToolBarInTheirOrders) {
    FormFixture fx;
    TForm1& f = *fx.form;
    const QList<QAction*> menus = f.ActionMainMenuBar1->actions();
    struct Menu {
        const char* title;
        const char* items;
    };
    const Menu expected[] = {
        {"Файл", "Open_File Save_File - RecentBooks OpenRecordFolder - Exit"},
        {"Вид", "Search Search_again - V_Nastroiki V_MemoTemp V_NastroikiTage - LoadLastProject - "
                "Auto_off_PC ByChaptersItem NormaliseItem SubtitlesItem - Font Color"},
        {"Управление", "TTS_Read_File - TTS_Read TTS_Pause TTS_Stop"},
        {"Словарь", "Lexicon1"},
        {"Помощь", "About"},
    };
    ASSERT_EQ(menus.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        QMenu* m = menus.at(qsizetype(i))->menu();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(QString(m->title()).remove(u'&'), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(names(m->actions()), split(expected[i].items)) << expected[i].title;
    }
    EXPECT_EQ(names(f.ActionToolBar1->actions()),
              split("Open_File Save_File - TTS_Read_File - TTS_Read TTS_Pause TTS_Stop - About"));
    EXPECT_EQ(f.ActionToolBar1->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(f.ActionToolBar1->iconSize(), QSize(16, 16));
}

// Two different reasons for being disabled: the search commands refuse to be enabled at all, while
// the lock of a run disables a fixed set for a time.
TEST(CommandsActions, ActionsWithoutAHandlerStayDisabled) {
    FormFixture fx;
    TForm1& f = *fx.form;
    for (QAction* a : {f.Search, f.Search_again}) {
        // Enabling is attempted on purpose. Checking the initial state alone would not show that
        // the command stays disabled when something later tries to enable it.
        a->setEnabled(true);
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    // Lexicon1 has its handler: the voice change enables it for a Russian voice.
    EXPECT_TRUE(f.Lexicon1->isEnabled());
    // The lock of a run takes the commands that replace or save the text, and leaves every
    // other command available.
    f.SpeechTTSStart(nullptr);
    for (QAction* a : {f.Exit, f.TTS_Read, f.TTS_Pause, f.TTS_Stop, f.About, f.V_Nastroiki,
                       f.LoadLastProject, f.Font, f.Color})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // The list is compared as a whole, so another command added to the lock fails here even if the
    // loop above does not name it.
    EXPECT_EQ(f.lockedCommands(), (QList<QAction*>{f.Open_File, f.Save_File}));
    for (QAction* a : f.lockedCommands())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

// Qt inverts a checkable action itself before it reports the trigger. A handler that simply
// inverted again would leave the mark where it was, so it has to tell a trigger from a direct
// call. Both ways are tested.
TEST(CommandsToggles, EachHandlerInvertsItsCheckMarkOnce) {
    FormFixture fx({}, zv::test::kAllPanelsShown);
    TForm1& f = *fx.form;
    // A child widget counts as visible only when its window is shown. Without this line isVisible
    // would be false for each panel in either state.
    f.show();
    struct Toggle {
        QAction* action;
        QWidget* panel;  // nullptr: nothing else changes
    };
    for (const Toggle& t : {Toggle{f.V_Nastroiki, f.Nastroiki}, Toggle{f.V_MemoTemp, f.MemoTemp},
                            Toggle{f.V_NastroikiTage, f.NastroikiTage},
                            Toggle{f.LoadLastProject, nullptr}, Toggle{f.Auto_off_PC, nullptr}}) {
        SCOPED_TRACE(t.action->objectName().toStdString());
        // The starting state is read rather than assumed, because the panels begin checked and the
        // two plain options unchecked.
        const bool start = t.action->isChecked();
        t.action->trigger();  // from its menu item
        EXPECT_EQ(t.action->isChecked(), !start);
        if (t.panel) {
            EXPECT_EQ(t.panel->isVisible(), !start);
        }
        // The second trigger must restore the start exactly. It catches a handler that works in
        // one direction only, and leaves the panels shown for the check at the end.
        t.action->trigger();
        EXPECT_EQ(t.action->isChecked(), start);
        if (t.panel) {
            EXPECT_EQ(t.panel->isVisible(), start);
        }
    }
    // Called directly, as the settings would not: the handler alone inverts.
    f.LoadLastProjectExecute(nullptr);
    EXPECT_TRUE(f.LoadLastProject->isChecked());
    f.Auto_off_PCExecute(nullptr);
    EXPECT_TRUE(f.Auto_off_PC->isChecked());
    EXPECT_TRUE(f.Nastroiki->isVisible() && f.MemoTemp->isVisible() &&
                f.NastroikiTage->isVisible());
}

// The dialog has a memory of its own, separate from the font of the text. It changes only when the
// user confirms, and it is what the next opening offers.
TEST(CommandsDialogs, FontDialogOpensWithWhatItReturnedLast) {
    FormFixture fx;
    TForm1& f = *fx.form;
    std::vector<QFont> opened;
    QFont answer;
    bool confirm = true;
    // The replacement captures by reference, so later changes to answer and confirm take effect
    // without installing it again. It records the font it was opened with before overwriting it.
    f.FontDialog = [&](QFont& font) {
        opened.push_back(font);
        if (confirm) font = answer;
        return confirm;
    };

    answer = QFont(QStringLiteral("DejaVu Serif"), 12);
    answer.setBold(true);
    answer.setUnderline(true);
    f.Font->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // The first opening offers the dialog's own initial font, not the one the text controls have
    // at the start.
    EXPECT_EQ(opened[0].family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(opened[0].pointSize(), 8);
    for (TMemo* m : {f.MemoMane, f.MemoTemp}) {
        EXPECT_EQ(m->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(m->font().pointSize(), 12);
        EXPECT_TRUE(m->font().bold() && m->font().underline());
    }

    // The text controls get another font (as the settings give one); the dialog still
    // offers what it returned.
    f.MemoMane->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    f.MemoTemp->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    confirm = false;
    f.Font->trigger();
    ASSERT_EQ(opened.size(), 2u);
    // Offering what was returned last means the whole font: bold and underline have to come back
    // along with the face and the size.
    EXPECT_EQ(opened[1], answer);
    // Cancelled: nothing changed.
    EXPECT_EQ(f.MemoMane->font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(f.FontDialogFont, answer);
}

// Three openings: the first is cancelled, the second confirms a light green, the third confirms a
// dark colour. The colours recorded on opening show what the dialog remembered each time.
TEST(CommandsDialogs, ColourDialogOpensWithWhatItReturnedLast) {
    FormFixture fx;
    TForm1& f = *fx.form;
    std::vector<QColor> opened;
    QColor answer(200, 230, 180);
    bool confirm = true;
    f.ColorDialog = [&](QColor& c) {
        opened.push_back(c);
        if (confirm) c = answer;
        return confirm;
    };
    // Taken before the first opening, so the cancelled dialog can be shown to leave the background
    // alone, whatever the palette's default is.
    const QColor before = f.MemoMane->palette().color(QPalette::Base);
    confirm = false;
    f.Color->trigger();
    EXPECT_EQ(f.MemoMane->palette().color(QPalette::Base), before);

    confirm = true;
    f.Color->trigger();
    for (TMemo* m : {f.MemoMane, f.MemoTemp})
        EXPECT_EQ(m->palette().color(QPalette::Base), answer) << m->objectName().toStdString();

    // The answer changes before the third opening. What that opening records can then only be the
    // previously confirmed colour, not the one about to be returned.
    answer = QColor(10, 20, 30);
    f.Color->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QColor(Qt::black));  // the first time, also after a cancel
    // Still black at the second opening: the cancelled dialog neither stored a colour nor reset
    // the memory to the text's background.
    EXPECT_EQ(opened[1], QColor(Qt::black));
    EXPECT_EQ(opened[2], QColor(200, 230, 180));
}

// The About text: its original lines where they hold on this platform, the engines this
// run found instead of the Windows components, the formats with M4B, and the licence.
TEST(CommandsAbout, TextLineByLine) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.About->trigger();
    ASSERT_EQ(fx.messages.size(), 1u);
    const MessageRecord& m = fx.messages[0];
    EXPECT_EQ(m.icon, QMessageBox::Information);
    EXPECT_EQ(m.title, QStringLiteral("Звучарь 0.0.1.7"));  // name and version of the program

    // The message is written with "\r" between lines; the box shows each as a line.
    const QStringList lines = m.text.split(u'\n');
    ASSERT_EQ(lines.size(), 26) << m.text.toStdString();
    const QStringList fixed{
        "",
        "",
        "ОСОБЕННОСТИ ПРОГРАММЫ: Синтезаторы речи: scripted.",
        "Запись текста в файлы форматов: MP3, OGG, WMA, WAV, VOX, AU, AIFF, M4B, EPUB. С максимальной "
        "скоростью.",
        "",
        "",
        "",
        "Краткие рекомендации по устранению неисправностей:",
        "1)В системе должны находиться синтезаторы речи: espeak-ng (пакет espeak-ng) и, для "
        "лучших русских голосов, RHVoice.",
        "2)Голоса RHVoice ставятся пакетами Debian rhvoice-russian, rhvoice-english и другими "
        "rhvoice-*; голоса espeak-ng входят в пакет espeak-ng-data.",
        "3)Если что-то не работает попробуйте удалить файл INI.",
        "4)Остановка записи возможна только после завершения обработки текущего фрагмента. ",
        "5)Если всё вышеперечисленное не помогает, значит, Вам не повезло... пишите письма.",
        "6)Ошибок в программе еще много, будем устранять по мере возникновения свободного времени",
        "",
    };
    for (qsizetype i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(lines[i].toUtf8(), fixed[i].toUtf8()) << "line " << i;

    // Ours to word: the developer and the licence, four Russian and three English lines of
    // thanks, each group after an empty line.
    EXPECT_FALSE(lines[15].isEmpty());
    EXPECT_TRUE(lines[16].contains(QStringLiteral("GPL-3.0-or-later"))) << lines[16].toStdString();
    EXPECT_EQ(lines[17], QString());
    for (int i = 18; i < 22; ++i) {
        EXPECT_FALSE(lines[i].isEmpty()) << i;
        EXPECT_TRUE(lines[i].contains(QRegularExpression(QStringLiteral("[а-яА-Я]")))) << i;
    }
    EXPECT_EQ(lines[22], QString());
    for (int i = 23; i < 26; ++i) {
        EXPECT_FALSE(lines[i].isEmpty()) << i;
        for (QChar c : lines[i]) EXPECT_LT(c.unicode(), 128) << i;
    }
    EXPECT_FALSE(m.text.contains(u'\r'));
    // Nothing of the other platform, no address that leads nowhere, and no advice to stop
    // before closing: closing finishes the fragment and saves.
    for (const char* gone : {"SAPI", "TTSObj", "regsvr32", "lame_enc", "@", "перед закрытием"})
        EXPECT_FALSE(m.text.contains(QString::fromUtf8(gone))) << gone;
}

// Without an engine the box still opens, and says so where the engines are named.
TEST(CommandsAbout, NamesNoEngineWhenNoneIsFound) {
    ScriptedEngine::Options none;
    none.failConnect = true;
    FormFixture fx(none);
    fx.messages.clear();
    fx.form->About->trigger();
    ASSERT_FALSE(fx.messages.empty());
    const MessageRecord& m = fx.messages.back();
    EXPECT_EQ(m.icon, QMessageBox::Information);
    EXPECT_TRUE(m.text.split(u'\n').value(2).startsWith(
        QStringLiteral("ОСОБЕННОСТИ ПРОГРАММЫ: Синтезаторы речи: не найдены (")))
        << m.text.toStdString();
}

}  // namespace
