// The stress editor command on the real engine's voices: enabled for a Russian voice,
// disabled for another language. (Its own process: espeak-ng is set up once per process.)
#include "Form1.h"
#include "TextToSpeech.h"

#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace zv;

TEST(ComponentDictionary, TheEditorCommandFollowsTheVoicesLanguage) {
    TForm1 form;  // the real engine and its voices
    int english = -1, russian = -1;
    for (int i = 0; i < form.ComboBoxVoice->count(); ++i) {
        form.Speech->setVoice(i);
        const QString language = form.Speech->voiceLanguage();
        if (english < 0 && language.startsWith(QLatin1String("en"))) english = i;
        if (russian < 0 && language == QLatin1String("ru")) russian = i;
    }
    ASSERT_GE(english, 0);
    ASSERT_GE(russian, 0);
    form.ComboBoxVoice->setCurrentIndex(english);
    form.ComboBoxVoiceChange();
    EXPECT_FALSE(form.Lexicon1->isEnabled());
    form.ComboBoxVoice->setCurrentIndex(russian);
    form.ComboBoxVoiceChange();
    EXPECT_TRUE(form.Lexicon1->isEnabled());
}
