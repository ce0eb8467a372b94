// The dialogue analysis panel: its fields take -10 to 10 and 0 to 5000, a bad value is
// shown red and the last good one used; its values, its choice and the speech's voice go
// to the settings file's [Dialog] and come back from it.
#include "Cp1251.h"
#include "FileBytes.h"
#include "FormFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;
using zv::test::readBytes;

namespace {

bool red(const QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(Qt::red); }

TEST(DialoguePanel, ABadValueIsRedAndTheLastGoodOneIsUsed) {
    FormFixture fx({}, zv::test::kAllPanelsShown);
    TForm1& f = *fx.form;
    struct Step {
        QLineEdit* TForm1::*field;
        const char* typed;
        bool bad;
        int DialogueSettings::*value;
        int used;
    };
    const Step steps[] = {
        {&TForm1::EditA, "+5", false, &DialogueSettings::author, 5},
        {&TForm1::EditA, "abc", true, &DialogueSettings::author, 5},
        {&TForm1::EditA, "11", true, &DialogueSettings::author, 5},
        {&TForm1::EditA, "-10", false, &DialogueSettings::author, -10},
        {&TForm1::EditR, "", true, &DialogueSettings::speech, 3},
        {&TForm1::EditR, "10", false, &DialogueSettings::speech, 10},
        {&TForm1::EditAZ, "-11", true, &DialogueSettings::remark, -2},
        {&TForm1::EditAZ, " 0 ", false, &DialogueSettings::remark, 0},
        {&TForm1::EditP, "5001", true, &DialogueSettings::pauseMs, 500},
        {&TForm1::EditP, "-1", true, &DialogueSettings::pauseMs, 500},
        {&TForm1::EditP, "0", false, &DialogueSettings::pauseMs, 0},
        {&TForm1::EditP, "5000", false, &DialogueSettings::pauseMs, 5000},
    };
    for (const Step& s : steps) {
        QLineEdit* e = f.*s.field;
        e->setText(QString::fromUtf8(s.typed));
        EXPECT_EQ(red(e), s.bad) << s.typed;
        EXPECT_EQ(f.dialogueSettings().*s.value, s.used) << s.typed;
    }
}

TEST(DialoguePanel, TheSettingsRoundTripThroughDialog) {
    const std::string stored = zv::test::kAllPanelsShown +
                               "[Dialog]\r\nOn=1\r\nAuthor=-1\r\nSpeech=4\r\nRemark=-3\r\n"
                               "Pause=250\r\nSpeechVoice=" + cp1251("Голос 2") + "\r\nMine=7\r\n"
                               "[Pause]\r\nParagraph=300\r\nBeforeChapter=1000\r\nAfterChapter=-5\r\n";
    FormFixture fx({}, stored);
    TForm1& f = *fx.form;
    EXPECT_TRUE(f.RadioButtonOn->isChecked());
    EXPECT_FALSE(f.RadioButtonOff->isChecked());
    EXPECT_EQ(f.EditA->text(), "-1");
    EXPECT_EQ(f.EditR->text(), "+4");
    EXPECT_EQ(f.EditAZ->text(), "-3");
    EXPECT_EQ(f.EditP->text(), "250");
    EXPECT_EQ(f.ComboBoxSpeechVoice->currentText(), QStringLiteral("Голос 2"));
    EXPECT_EQ(f.dialogueSettings(), (DialogueSettings{true, -1, 4, -3, 250, 2}));
    EXPECT_EQ(f.pauseSettings(), (PauseSettings{300, 1000, 0}));  // clamped

    // The user turns it off, takes the author's voice for speech and types a bad pause.
    f.RadioButtonOff->setChecked(true);
    f.ComboBoxSpeechVoice->setCurrentIndex(0);
    f.EditP->setText(QStringLiteral("9999"));
    const QString path = fx.settingsFile;
    fx.form.reset();
    const std::string after = readBytes(path);
    EXPECT_NE(after.find("[Dialog]\r\nOn=0\r\nAuthor=-1\r\nSpeech=4\r\nRemark=-3\r\nPause=250\r\n"
                         "SpeechVoice=\r\nMine=7\r\n"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("[Pause]\r\nParagraph=300\r\nBeforeChapter=1000\r\nAfterChapter=0\r\n"),
              std::string::npos)
        << after;
}

TEST(DialoguePanel, ASpeechVoiceNotInstalledStaysStored) {
    FormFixture fx({}, "[Dialog]\r\nSpeechVoice=" + cp1251("Анна") + "\r\n");
    TForm1& f = *fx.form;
    EXPECT_EQ(f.ComboBoxSpeechVoice->currentIndex(), 0);  // the author's voice meanwhile
    EXPECT_EQ(f.ComboBoxSpeechVoice->itemText(0), QStringLiteral("Голос автора"));
    EXPECT_EQ(f.ComboBoxSpeechVoice->count(), 1 + f.ComboBoxVoice->count());
    EXPECT_EQ(f.dialogueSettings().speechVoice, -1);
    const QString path = fx.settingsFile;
    fx.form.reset();
    EXPECT_NE(readBytes(path).find("SpeechVoice=" + cp1251("Анна") + "\r\n"), std::string::npos);
}

// The test dialogue is read by its roles with the panel's values while "Отключен" is
// selected: the narration, the speech, the remark and the speech again, each on its own.
TEST(DialoguePanel, TheTestDialogueIsReadByItsRolesEvenWhileOff) {
    FormFixture fx({}, zv::test::kAllPanelsShown);
    TForm1& f = *fx.form;
    ASSERT_TRUE(f.RadioButtonOff->isChecked());
    f.EditR->setText(QStringLiteral("+5"));
    const std::size_t before = fx.engine->texts.size();
    f.Button_TestDialog->click();
    ASSERT_EQ(fx.engine->texts.size(), before + 4);
    EXPECT_EQ(QString::fromStdString(fx.engine->texts[before + 1]),
              QStringLiteral("— Ты придёшь завтра? "));
    EXPECT_EQ(QString::fromStdString(fx.engine->texts[before + 2]),
              QStringLiteral("— спросила она. "));
    // Speech five steps above the narration, the remark two below it.
    const std::vector<EngineParams>& p = fx.engine->params;
    ASSERT_GE(p.size(), 4u);
    const EngineParams author = p[p.size() - 4], speech = p[p.size() - 3],
                       remark = p[p.size() - 2];
    EXPECT_GT(speech.pitch, author.pitch);
    EXPECT_LT(remark.pitch, author.pitch);
    EXPECT_EQ(p.back(), speech);
    EXPECT_TRUE(fx.messages.empty());
}

}  // namespace
