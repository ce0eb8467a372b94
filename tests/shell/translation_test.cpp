// Qt's own dialogs and buttons speak Russian like the rest of the window, whatever the
// user's locale.
#include "Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zv;

namespace {
// Gathers the captions of labels and buttons at every depth below the widget, hidden ones
// included, so the dialog need not be shown. The texts come back raw: a shortcut's ampersand stays
// in, and expected strings must carry it, as in "&Открыть".
QStringList textsOf(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) texts << b->text();
    return texts;
}
}  // namespace

TEST(QtTranslation, QuestionsAndFileDialogsAreRussianUnderAnEnglishLocale) {
    // Set before any dialog exists, so that Russian captions can come only from the installed
    // translation and not from the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(installQtTranslation(*qApp)) << "qtbase_ru is not installed";

    QMessageBox question(QMessageBox::Question, QString(), QStringLiteral("Удалить элемент?"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    EXPECT_EQ(question.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));

    QFileDialog open;  // Qt's own dialog, as the offscreen platform has no other
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList texts = textsOf(&open);
    EXPECT_TRUE(texts.contains(QStringLiteral("&Имя файла:"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Открыть"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(" | ").toStdString();
    // Qt's untranslated source text. Finding the Russian label alone would not rule out an English
    // one left beside it.
    EXPECT_FALSE(texts.contains(QStringLiteral("File &name:")));
}
