// The main window's layout: the stacking of bars and panels as panels are shown and
// hidden, the overlay's centre on resize, the minimum size, places, and captions that fit.
#include "FormFixture.h"
#include "StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

// A widget's rectangle in the window's client coordinates.
QRect inForm(const TForm1& f, const QWidget* w) {
    return QRect(w->mapTo(&f, QPoint(0, 0)), w->size());
}

void settle(TForm1& f) {
    f.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (f.centralWidget()->layout()) f.centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
}

// Brings a view option to the wanted state through its command, as the user would.
void setOption(QAction* action, bool on) {
    if (action->isChecked() != on) action->trigger();
    ASSERT_EQ(action->isChecked(), on) << action->objectName().toStdString();
}

// The stack from the tool bar down to the status bar, with no gaps, in the fixed order,
// MemoMane taking exactly what the shown panels leave.
void expectStack(TForm1& f, bool nastroiki, bool memoTemp, bool tage) {
    SCOPED_TRACE(::testing::Message()
                 << "Nastroiki " << nastroiki << ", MemoTemp " << memoTemp << ", NastroikiTage "
                 << tage << ", client " << f.width() << "x" << f.height());
    EXPECT_EQ(f.Nastroiki->isVisible(), nastroiki);
    EXPECT_EQ(f.MemoTemp->isVisible(), memoTemp);
    EXPECT_EQ(f.NastroikiTage->isVisible(), tage);

    const QRect menu = inForm(f, f.ActionMainMenuBar1);
    const QRect tools = inForm(f, f.ActionToolBar1);
    const QRect status = inForm(f, f.StatusBar1);
    EXPECT_EQ(menu, QRect(0, 0, f.width(), 24));
    EXPECT_EQ(tools.top(), 24);
    EXPECT_EQ(tools.height(), 26);
    EXPECT_EQ(status, QRect(0, f.height() - 19, f.width(), 19));

    struct Item {
        QWidget* w;
        int height;  // -1: takes what is left
    };
    std::vector<Item> shown;
    if (nastroiki) shown.push_back({f.Nastroiki, 121});
    shown.push_back({f.MemoMane, -1});
    if (memoTemp) shown.push_back({f.MemoTemp, 80});
    if (tage) shown.push_back({f.NastroikiTage, 62});

    int fixed = 0;
    for (const Item& it : shown) fixed += std::max(it.height, 0);
    const int left = f.height() - 24 - 26 - 19 - fixed;

    int y = 50;
    for (const Item& it : shown) {
        const QRect r = inForm(f, it.w);
        const int h = it.height < 0 ? left : it.height;
        EXPECT_EQ(r, QRect(0, y, f.width(), h)) << it.w->objectName().toStdString();
        y += h;
    }
    EXPECT_EQ(y, status.top());
}

TEST(LayoutStack, EveryCombinationOfTheOptionalPanels) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    // The two sizes: the designed one and a larger one.
    for (QSize size : {QSize(632, 441), QSize(900, 700)}) {
        f.resize(size);
        for (int mask = 0; mask < 8; ++mask) {
            const bool n = mask & 1, m = mask & 2, t = mask & 4;
            setOption(f.V_Nastroiki, n);
            setOption(f.V_MemoTemp, m);
            setOption(f.V_NastroikiTage, t);
            settle(f);
            expectStack(f, n, m, t);
        }
    }
}

TEST(LayoutStack, DialoguePanelToggleKeepsTheReadingBufferAboveIt) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    setOption(f.V_NastroikiTage, false);
    setOption(f.V_MemoTemp, true);
    f.resize(800, 600);
    settle(f);

    f.V_NastroikiTage->trigger();  // shown, after a resize
    settle(f);
    expectStack(f, true, true, true);
    EXPECT_EQ(inForm(f, f.MemoTemp).bottom() + 1, inForm(f, f.NastroikiTage).top());

    // With the reading buffer hidden, the dialogue panel's toggle leaves it hidden.
    f.V_MemoTemp->trigger();
    f.V_NastroikiTage->trigger();
    f.V_NastroikiTage->trigger();
    settle(f);
    expectStack(f, true, false, true);
    EXPECT_FALSE(f.V_MemoTemp->isChecked());
}

TEST(LayoutWindow, DesignedSizeIsTheMinimum) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Звучарь 0.0.1.7"));
    EXPECT_EQ(f.size(), QSize(632, 441));
    EXPECT_EQ(f.minimumSize(), QSize(632, 441));
    f.resize(300, 200);
    settle(f);
    EXPECT_EQ(f.size(), QSize(632, 441));
    f.resize(1000, 300);
    settle(f);
    EXPECT_EQ(f.size(), QSize(1000, 441));
}

TEST(LayoutOverlay, KeepsItsCentreAtTheSameFractionOfTheClientArea) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    EXPECT_FALSE(f.InfoPanel->isVisible());
    EXPECT_EQ(inForm(f, f.InfoPanel), QRect(184, 208, 265, 57));
    EXPECT_EQ(f.InfoLabel->pos(), QPoint(9, 9));
    EXPECT_EQ(f.InfoProgressBar->geometry(), QRect(8, 25, 249, 17));
    EXPECT_EQ(f.InfoProgressBar->minimum(), 0);
    EXPECT_EQ(f.InfoProgressBar->maximum(), 100);

    const double fx0 = (184 + 265 / 2.0) / 632, fy0 = (208 + 57 / 2.0) / 441;
    // Maximising; offscreen, the same as growing to the screen's size.
    for (QSize size : {QSize(1280, 1024), QSize(700, 500), QSize(632, 441)}) {
        f.resize(size);
        settle(f);
        const QRectF r = inForm(f, f.InfoPanel);
        EXPECT_NEAR(r.center().x() + 0.5, fx0 * f.width(), 1.0) << size.width();
        EXPECT_NEAR(r.center().y() + 0.5, fy0 * f.height(), 1.0) << size.height();
        EXPECT_EQ(r.size(), QSizeF(265, 57));
    }

    // Shown, it floats above the text controls, also after the panels change.
    f.V_Nastroiki->trigger();
    f.InfoPanel->setVisible(true);
    settle(f);
    const QPoint centre = inForm(f, f.InfoPanel).center();
    QWidget* top = f.childAt(centre);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top == f.InfoPanel || f.InfoPanel->isAncestorOf(top))
        << top->objectName().toStdString();
}

TEST(LayoutControls, PlacesInTheirPanels) {
    FormFixture fx({}, zv::test::kAllPanelsShown);
    TForm1& f = *fx.form;
    settle(f);
    struct Place {
        QWidget* w;
        QWidget* panel;
        QRect rect;
    };
    const Place places[] = {
        {f.ComboBoxVoice, f.Nastroiki, {5, 8, 252, 21}},
        {f.MemoInfo, f.Nastroiki, {272, 8, 353, 21}},
        {f.ComboBoxFormat, f.Nastroiki, {272, 32, 193, 21}},
        {f.ComboBoxKachestvo, f.Nastroiki, {472, 32, 153, 21}},
        {f.TrackBarRate, f.Nastroiki, {48, 32, 177, 25}},
        {f.TrackBarPitch, f.Nastroiki, {48, 64, 177, 25}},
        {f.TrackBarVolume, f.Nastroiki, {48, 88, 177, 25}},
        {f.EditRate, f.Nastroiki, {232, 32, 25, 21}},
        {f.EditPitch, f.Nastroiki, {232, 60, 25, 21}},
        {f.EditVolume, f.Nastroiki, {232, 92, 25, 21}},
        {f.Edit_File_N, f.Nastroiki, {272, 92, 97, 21}},
        {f.CheckBoxFileCut, f.Nastroiki, {272, 64, 137, 17}},
        {f.Edit_File, f.Nastroiki, {376, 92, 249, 21}},
        {f.Edit_Step, f.Nastroiki, {408, 60, 57, 21}},
        {f.Edit_Start, f.Nastroiki, {568, 60, 57, 21}},
        {f.Button_TestDialog, f.NastroikiTage, {520, 10, 105, 47}},
        {f.EditA, f.NastroikiTage, {96, 12, 40, 21}},
        {f.EditR, f.NastroikiTage, {208, 12, 40, 21}},
        {f.EditAZ, f.NastroikiTage, {96, 36, 40, 21}},
        {f.EditP, f.NastroikiTage, {208, 36, 40, 21}},
        {f.RadioGroup1, f.NastroikiTage, {256, 4, 257, 53}},
        {f.RadioButtonOff, f.NastroikiTage, {264, 16, 113, 17}},
        {f.RadioButtonElan, f.NastroikiTage, {264, 32, 113, 17}},
        {f.RadioButtonSapi4, f.NastroikiTage, {392, 16, 113, 17}},
        {f.RadioButtonSapi5, f.NastroikiTage, {392, 32, 113, 17}},
        {f.RadioButtonOn, f.NastroikiTage, {392, 16, 113, 17}},
        {f.ComboBoxSpeechVoice, f.NastroikiTage, {336, 31, 169, 21}},
    };
    // The panels' contents keep their places when the window grows.
    for (QSize size : {QSize(632, 441), QSize(1100, 800)}) {
        f.resize(size);
        settle(f);
        for (const Place& p : places) {
            ASSERT_NE(p.w, nullptr);
            EXPECT_EQ(p.w->parentWidget(), p.panel) << p.w->objectName().toStdString();
            EXPECT_EQ(p.w->geometry(), p.rect) << p.w->objectName().toStdString();
        }
    }
    // The hidden radio buttons stay hidden; the first one is selected.
    EXPECT_TRUE(f.RadioButtonOff->isVisible() && f.RadioButtonOff->isChecked());
    EXPECT_FALSE(f.RadioButtonElan->isVisible() || f.RadioButtonSapi4->isVisible() ||
                 f.RadioButtonSapi5->isVisible());
    // "Включен" beside it, and the speech's voice where the hidden ones stand.
    EXPECT_TRUE(f.RadioButtonOn->isVisible() && !f.RadioButtonOn->isChecked());
    EXPECT_EQ(f.RadioButtonOn->text(), QStringLiteral("Включен"));
    EXPECT_TRUE(f.ComboBoxSpeechVoice->isVisible() && f.LabelSpeechVoice->isVisible());
    EXPECT_EQ(f.LabelSpeechVoice->text(), QStringLiteral("Голос речи:"));
    // The main text comes first in the tab order, then the general settings.
    QStringList chain;
    for (QWidget* w = f.MemoMane->nextInFocusChain(); w != f.MemoMane && chain.size() < 4;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && !f.MemoMane->isAncestorOf(w))
            chain << w->objectName();
    EXPECT_EQ(chain,
              (QStringList{"ComboBoxVoice", "MemoInfo", "ComboBoxFormat", "ComboBoxKachestvo"}));
}

TEST(LayoutControls, EveryCaptionFitsItsControl) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    // Check boxes and radio buttons: the caption fits the room the style leaves beside
    // the indicator.
    for (QAbstractButton* b :
         QList<QAbstractButton*>{f.CheckBoxFileCut, f.RadioButtonOff, f.RadioButtonElan,
                                 f.RadioButtonSapi4, f.RadioButtonSapi5, f.RadioButtonOn}) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = b->rect();
        const auto element = qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                                         : QStyle::SE_RadioButtonContents;
        const QRect room = b->style()->subElementRect(element, &opt, b);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), room.width())
            << b->objectName().toStdString();
    }

    // Labels end before the control that follows them on their line.
    struct Before {
        QLabel* label;
        QWidget* next;
    };
    for (const Before& b : {Before{f.Label1, f.TrackBarRate}, Before{f.Label3, f.TrackBarPitch},
                            Before{f.Label2, f.TrackBarVolume}, Before{f.Label4, f.Edit_Start},
                            Before{f.Label5, f.EditA}, Before{f.Label7, f.EditR},
                            Before{f.Label6, f.EditAZ}, Before{f.Label8, f.EditP},
                            Before{f.LabelSpeechVoice, f.ComboBoxSpeechVoice}}) {
        const int right = b.label->x() + b.label->fontMetrics().horizontalAdvance(b.label->text());
        EXPECT_LT(right, b.next->x()) << b.label->objectName().toStdString();
    }

    // The test button's caption wraps over two lines inside the button.
    auto* caption = f.Button_TestDialog->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Прослушать тестовый диалог"));
    const int lineHeight = caption->fontMetrics().lineSpacing();
    const int h = caption->heightForWidth(caption->width());
    EXPECT_GE(h, 2 * lineHeight - 1);
    EXPECT_LE(h, caption->height());

    // The group frame's caption fits above the buttons inside it.
    EXPECT_LE(f.RadioGroup1->fontMetrics().horizontalAdvance(f.RadioGroup1->title()),
              f.RadioGroup1->width() - 16);
}

TEST(LayoutStatusBar, SixPanelsWithTheirWidthsAndTexts) {
    FormFixture fx;
    TForm1& f = *fx.form;
    settle(f);
    struct Panel {
        int width;
        QString text;
    };
    const Panel panels[] = {
        {132, QStringLiteral("Всего символов: 0000000")},
        {137, QStringLiteral("Позиция чтения: 0000000")},
        {95, QStringLiteral("Прочитано: 00 %  ")},
        {77, QStringLiteral("000 симв./сек ")},
        {105, QStringLiteral("Осталось 00 ч 00 м")},
        {50, QStringLiteral("Вр. 00:00:00")},
    };
    ASSERT_EQ(f.StatusBar1->panelCount(), 6);
    for (QSize size : {QSize(632, 441), QSize(1000, 600)}) {
        f.resize(size);
        settle(f);
        int x = f.StatusBar1->panel(0)->x();
        for (int i = 0; i < 6; ++i) {
            QLabel* p = f.StatusBar1->panel(i);
            SCOPED_TRACE(i);
            EXPECT_EQ(p->text(), panels[i].text);
            EXPECT_EQ(p->x(), x);  // side by side, in order
            if (i < 5)
                EXPECT_EQ(p->width(), panels[i].width);
            else
                EXPECT_GE(p->width(), panels[i].width);
            // The start text (and any text as wide) is readable in full.
            EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text().trimmed()),
                      p->contentsRect().width() - p->indent());
            x += p->width();
        }
        // The last one reaches the size grip.
        QLabel* last = f.StatusBar1->panel(5);
        EXPECT_GE(last->mapTo(&f, QPoint(last->width(), 0)).x(), f.width() - 24);
    }
}

}  // namespace
