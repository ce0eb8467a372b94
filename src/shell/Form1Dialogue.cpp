// The dialogue analysis panel: its fields, the speech's voice, the test dialogue, and
// their keys in the settings file.
#include "Form1.h"

#include "Cp1251.h"
#include "DialogueValues.h"
#include "ErrorReport.h"
#include "TextToSpeech.h"

#include <QComboBox>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace zv {

namespace {

struct Field {
    QLineEdit* edit;
    int min, max;
    int* lastGood;
};

// A bad value is shown red, and the last good one stays in use.
void takeValue(const Field& f) {
    const std::optional<int> v = panelValue(f.edit->text(), f.min, f.max);
    if (v) *f.lastGood = *v;
    QPalette p = f.edit->palette();
    p.setColor(QPalette::Text, v ? f.edit->style()->standardPalette().color(QPalette::Text)
                                 : QColor(Qt::red));
    f.edit->setPalette(p);
}

}  // namespace

void TForm1::bindDialogueControls() {
    const Field fields[] = {
        {EditA, kDialogOffsetMin, kDialogOffsetMax, &dialogAuthor_},
        {EditR, kDialogOffsetMin, kDialogOffsetMax, &dialogSpeech_},
        {EditAZ, kDialogOffsetMin, kDialogOffsetMax, &dialogRemark_},
        {EditP, 0, kDialogPauseMax, &dialogPause_},
    };
    for (const Field& f : fields)
        connect(f.edit, &QLineEdit::textChanged, this, [f] { takeValue(f); });
    connect(Button_TestDialog, &QPushButton::clicked, this,
            [this] { guarded([this] { Button_TestDialogClick(Button_TestDialog); }); });
}

void TForm1::fillSpeechVoiceList() {
    const QSignalBlocker quiet(ComboBoxSpeechVoice);
    ComboBoxSpeechVoice->addItem(QStringLiteral("Голос автора"));
    for (int i = 0; i < ComboBoxVoice->count(); ++i)
        ComboBoxSpeechVoice->addItem(ComboBoxVoice->itemText(i));
    ComboBoxSpeechVoice->setCurrentIndex(0);
}

void TForm1::applyDialogueSettings(const SettingsRecord& s) {
    (s.DialogOn ? RadioButtonOn : RadioButtonOff)->setChecked(true);
    // The fields' change handlers take the values, the last good ones included.
    EditA->setText(offsetText(s.DialogAuthor));
    EditR->setText(offsetText(s.DialogSpeech));
    EditAZ->setText(offsetText(s.DialogRemark));
    EditP->setText(QString::number(s.DialogPause));
    // The speech's voice by its name; one not installed leaves the author's voice chosen
    // and stays stored until the user chooses another.
    speechVoiceStored_ = s.DialogSpeechVoice;
    const int found =
        s.DialogSpeechVoice.isEmpty() ? 0 : ComboBoxSpeechVoice->findText(s.DialogSpeechVoice);
    const QSignalBlocker quiet(ComboBoxSpeechVoice);
    ComboBoxSpeechVoice->setCurrentIndex(std::max(found, 0));
    pauses_ = {s.PauseParagraph, s.PauseBeforeChapter, s.PauseAfterChapter};
}

void TForm1::storeDialogueSettings(SettingsRecord& s) const {
    s.DialogOn = RadioButtonOn->isChecked();
    s.DialogAuthor = dialogAuthor_;
    s.DialogSpeech = dialogSpeech_;
    s.DialogRemark = dialogRemark_;
    s.DialogPause = dialogPause_;
    const int chosen = ComboBoxSpeechVoice->currentIndex();
    s.DialogSpeechVoice = chosen > 0 ? ComboBoxSpeechVoice->itemText(chosen) : QString();
    if (chosen <= 0 && ComboBoxSpeechVoice->findText(speechVoiceStored_) < 0)
        s.DialogSpeechVoice = speechVoiceStored_;
    s.PauseParagraph = pauses_.paragraphMs;
    s.PauseBeforeChapter = pauses_.beforeChapterMs;
    s.PauseAfterChapter = pauses_.afterChapterMs;
}

// The author, a line of speech, the author's remark, speech again.
const char* const kTestDialogue =
    "Маша открыла дверь и улыбнулась.\r\n— Ты придёшь завтра? — спросила она. — Я буду ждать.";

void TForm1::Button_TestDialogClick(QObject*) {
    if (Speech->isBusy()) return;  // a run or the last test is still speaking
    // With the panel's values, even while the analysis is off.
    SpeechRequest request = Speech->request(cp1251(kTestDialogue));
    request.dialogue = dialogueSettings();
    request.dialogue.on = true;
    request.pauses = pauses_;
    Speech->readAloud(request);
}

DialogueSettings TForm1::dialogueSettings() const {
    return {RadioButtonOn->isChecked(), dialogAuthor_,  dialogSpeech_,
            dialogRemark_,              dialogPause_, ComboBoxSpeechVoice->currentIndex() - 1};
}

}  // namespace zv
