// The general settings panel and the settings file as the window uses them: the lists
// and track bars with their handlers, the start-up that restores the settings, and the
// end of the run that stores them.
#include "AudioFormats.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "SpokenInput.h"
#include "StressEditorVoice.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

// Gives the shown texts in list order, so a test can compare the whole list at once, entry count
// and order included.
QStringList items(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// The expected names come from the table of formats itself, so the tests hold when a format's
// qualities are renamed. The number must be a valid index into kAudioFormats: it is cast without a
// check, and -1 would become a huge index.
QStringList qualityNames(int format) {
    QStringList out;
    for (const QualityInfo& q : qualitiesFor(kAudioFormats[size_t(format)])) out << q.name;
    return out;
}

// The Active group is named because a palette otherwise answers for its current group, and these
// windows are mostly never shown or activated.
QColor base(const TMemo* memo) { return memo->palette().color(QPalette::Active, QPalette::Base); }
QColor letters(const TMemo* memo) {
    return memo->palette().color(QPalette::Active, QPalette::Text);
}

// The settings file holds its text in code page 1251, so the expected name is converted before it
// is joined to the other bytes.
std::string defaultDictionaryBytes() { return toCp1251(defaultDictionaryFileName()); }

// Runs in two halves: the window after a start with no settings file, then the file that its end
// leaves behind. A new stored key must be added to the expected text here, as the whole file is
// compared.
TEST(SettingsWindow, FirstStartWithoutAFileTakesEveryDefaultAndStoresEveryKey) {
    FormFixture fx;
    TForm1& f = *fx.form;
    EXPECT_TRUE(fx.messages.empty());
    EXPECT_EQ(items(f.ComboBoxVoice), (QStringList{"Голос 0", "Голос 1", "Голос 2"}));
    EXPECT_EQ(f.ComboBoxVoice->currentIndex(), 1);  // the second voice
    EXPECT_EQ(f.Speech->Voice(), 1);
    EXPECT_EQ(f.MemoInfo->text(),
              "Голос 1 ; язык ru, голос мужской ; scripted (scripted 1), 22050 Гц");
    EXPECT_EQ(f.TrackBarRate->value(), 0);
    EXPECT_EQ(f.TrackBarVolume->value(), 100);
    EXPECT_EQ(f.TrackBarPitch->value(), 0);
    // The three readouts are joined to be checked in one go: "0", "100" and "0" give "01000".
    EXPECT_EQ(f.EditRate->text() + f.EditVolume->text() + f.EditPitch->text(), "01000");
    EXPECT_EQ(f.ComboBoxFormat->currentText(), "MP3");
    EXPECT_EQ(f.Speech->FileFormat(), 1);
    EXPECT_EQ(items(f.ComboBoxKachestvo), qualityNames(1));
    // Stops the test if the list is too short, because the default quality is index 4 and needs at
    // least five entries.
    ASSERT_GE(f.ComboBoxKachestvo->count(), 5);
    EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 4);
    EXPECT_EQ(f.Speech->Quality(), 4);
    EXPECT_TRUE(f.CheckBoxFileCut->isChecked());
    EXPECT_EQ(f.Edit_Step->text(), "10000");
    // isHidden is asked rather than isVisible: the form has not been shown, so isVisible would be
    // false for every panel, while isHidden tells which ones were hidden on purpose.
    EXPECT_FALSE(f.Nastroiki->isHidden());
    EXPECT_TRUE(f.NastroikiTage->isHidden());
    EXPECT_FALSE(f.MemoTemp->isHidden());
    EXPECT_FALSE(f.LoadLastProject->isChecked());
    EXPECT_EQ(f.ProjectFileName, "");
    for (const TMemo* memo : {f.MemoMane, f.MemoTemp}) {
        EXPECT_EQ(memo->font().family(), "MS Sans Serif");
        EXPECT_EQ(memo->font().pointSize(), 8);
        EXPECT_FALSE(memo->font().bold());
        // With no stored colour the text fields keep the application's own colours, so the
        // comparison is with its palette and not with fixed values.
        EXPECT_EQ(base(memo), QApplication::palette().color(QPalette::Active, QPalette::Base));
        EXPECT_EQ(letters(memo), QApplication::palette().color(QPalette::Active, QPalette::Text));
    }
    EXPECT_EQ(f.DictionaryFileName, defaultDictionaryFileName());
    EXPECT_TRUE(f.Lexicon1->isEnabled());  // the test engine's voices are Russian

    const QString path = fx.settingsFile;
    // Destroying the form is what writes the settings, so the file can be read only after this.
    fx.form.reset();
    // Compares every byte, and with them the order of sections and keys and the line ends. In the
    // Font value, -11 goes with the 8 points further on: 8 * 96 / 72 is 10.67, rounded to 11.
    EXPECT_EQ(readBytes(path),
              "[TTS]\r\nVoice=1\r\nVoiceName=" + cp1251("Голос 1") +
                  "\r\nRate=0\r\nVolume=100\r\nPitch=0\r\nFormat=1\r\nKachectvo=4\r\nNormalise=1\r\nLoudness=1\r\n"
              "[File]\r\nFileCut=1\r\nStep=10000\r\nByChapters=0\r\nSubtitles=0\r\n"
              "[Vid]\r\nV_Nastroiki=1\r\nV_NastroikiTage=0\r\nV_MemoTemp=1\r\nLoadLastProject=0\r\n"
              "LastLoadProject_FileName=\r\n"
              "[Memo]\r\nFont=-16777208|-11|MS Sans Serif|0|96|8|nnnn\r\nColor=-16777211\r\n"
              "[Path]\r\nElanDic_FileName=" +
                  defaultDictionaryBytes() + "\r\n"
              "[Dialog]\r\nOn=0\r\nAuthor=0\r\nSpeech=3\r\nRemark=-2\r\nPause=500\r\nSpeechVoice=\r\n"
              "[Pause]\r\nParagraph=400\r\nBeforeChapter=1500\r\nAfterChapter=800\r\n");
}

// The first window is changed away from its defaults in every setting checked below and writes its
// file; a second window starts from those bytes, must show the same values, and must write the
// same bytes again. A setting left at its default would prove nothing, since a start that ignored
// the file would show it too.
TEST(SettingsWindow, ASaveFollowedByALoadRestoresEveryValue) {
    std::string stored;
    {
        FormFixture fx;
        TForm1& f = *fx.form;
        f.ComboBoxVoice->setCurrentIndex(2);
        // Selecting an entry from code runs no handler, so the handler is called by hand, as the
        // user's choice would. The track bars below need no such call: they run theirs when the
        // value moves.
        f.ComboBoxVoiceChange();
        f.TrackBarRate->setValue(-4);
        f.TrackBarVolume->setValue(37);
        f.TrackBarPitch->setValue(6);
        f.ComboBoxFormat->setCurrentIndex(3);
        // Must come before the quality is chosen: a change of format refills the quality list and
        // selects its first entry, which would undo the choice of 1.
        f.ComboBoxFormatChange();
        f.ComboBoxKachestvo->setCurrentIndex(1);
        f.ComboBoxKachestvoChange();
        f.CheckBoxFileCut->setChecked(false);
        // The step is stored as the text in the field and not as a number, so even letters must
        // come back unchanged.
        f.Edit_Step->setText("abc");
        // These three commands switch the panels over: from the first start's shown, hidden, shown
        // to hidden, shown, hidden.
        f.V_NastroikiExecute();
        f.V_NastroikiTageExecute();
        f.V_MemoTempExecute();
        // Turns the autoload on, so the second window will try to open the project named on the
        // next line, which does not exist.
        f.LoadLastProjectExecute();
        f.ProjectFileName = QStringLiteral("/нет/такого/проекта.zvc");
        // A function takes the place of the font dialog: it fills in the font and returns true,
        // and FontExecute applies it with no window to answer. ColorDialog below works the same
        // way.
        f.FontDialog = [](QFont& font) {
            font = QFont(QStringLiteral("Arial"), 12);
            font.setItalic(true);
            return true;
        };
        f.FontExecute();
        f.ColorDialog = [](QColor& colour) {
            colour = QColor(10, 20, 30);
            return true;
        };
        f.ColorExecute();
        f.DictionaryFileName = QStringLiteral("/словари/exc_rus.txt");
        // The window must be gone before the file is read, while the fixture must still be there,
        // as the next line asks it for the path.
        fx.form.reset();
        stored = readBytes(fx.settingsFile);
    }
    // Worked values: 12 points at 96 dots per inch are 12 * 96 / 72 = 16, stored as -16; "nynn"
    // has its second letter set for italic. The colour has red in the lowest byte: 10 + 20 * 256 +
    // 30 * 65536 = 1971210.
    EXPECT_NE(stored.find("Font=-16777208|-16|Arial|0|96|12|nynn\r\nColor=1971210\r\n"),
              std::string::npos)
        << stored;

    FormFixture fx({}, stored);
    TForm1& f = *fx.form;
    // The autoload found no project: that is its own message, and the only one.
    EXPECT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(f.ComboBoxVoice->currentIndex(), 2);
    EXPECT_EQ(f.Speech->Voice(), 2);
    EXPECT_EQ(f.TrackBarRate->value(), -4);
    EXPECT_EQ(f.TrackBarVolume->value(), 37);
    EXPECT_EQ(f.TrackBarPitch->value(), 6);
    // "-4", "37" and "6" joined.
    EXPECT_EQ(f.EditRate->text() + f.EditVolume->text() + f.EditPitch->text(), "-4376");
    EXPECT_EQ(f.ComboBoxFormat->currentIndex(), 3);
    EXPECT_EQ(f.Speech->FileFormat(), 3);
    EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 1);
    EXPECT_EQ(f.Speech->Quality(), 1);
    EXPECT_FALSE(f.CheckBoxFileCut->isChecked());
    EXPECT_EQ(f.Edit_Step->text(), "abc");
    EXPECT_TRUE(f.Nastroiki->isHidden());
    EXPECT_FALSE(f.NastroikiTage->isHidden());
    EXPECT_TRUE(f.MemoTemp->isHidden());
    EXPECT_TRUE(f.LoadLastProject->isChecked());
    // The name outlives the failed load; if it were cleared, the comparison of the two files at
    // the end would fail too.
    EXPECT_EQ(f.ProjectFileName, QStringLiteral("/нет/такого/проекта.zvc"));
    for (const TMemo* memo : {f.MemoMane, f.MemoTemp}) {
        EXPECT_EQ(memo->font().family(), "Arial");
        EXPECT_EQ(memo->font().pointSize(), 12);
        EXPECT_TRUE(memo->font().italic());
        EXPECT_EQ(base(memo), QColor(10, 20, 30));
    }
    EXPECT_EQ(f.DictionaryFileName, QStringLiteral("/словари/exc_rus.txt"));
    const QString path = fx.settingsFile;
    fx.form.reset();
    EXPECT_EQ(readBytes(path), stored);  // and stored again as it was
}

// One settings file and what the window must show after starting with it. The list and the
// component are both checked against the same number, so they cannot drift apart unseen.
struct RestoreCase {
    const char* what;
    // The file's whole content as bytes, put in place before the window is made.
    const char* file;
    int voice;    // ComboBoxVoice's selection and the voice the component got
    int rate;     // TrackBarRate and the component's rate
    int quality;  // ComboBoxKachestvo's selection and the component's quality
    // Among the values tried, "0" alone clears the box; 2, "yes" and an empty value leave it
    // checked.
    bool fileCut;
};

TEST(SettingsWindow, RestoresWhatTheFileSays) {
    // Where a file says nothing usable, the defaults are expected: voice 1, rate 0, quality 4, box
    // checked. An index past a list selects nothing (-1), while a rate outside the range is moved
    // to its nearest end, 10 or -10. In the garbage case "[TTS" has no closing bracket, so the
    // Voice=0 under it is not taken and the voice stays 1. A number too large to hold gives the
    // default and not the end of the range.
    const RestoreCase cases[] = {
        {"names without regard to case", "[tts]\r\nvoice=2\r\nRATE=3\r\n", 2, 3, 4, true},
        {"a voice index past the list", "[TTS]\r\nVoice=5\r\n", -1, 0, 4, true},
        {"Rate 25: the top of the range", "[TTS]\r\nRate=25\r\n", 1, 10, 4, true},
        {"Rate -25: the bottom", "[TTS]\r\nRate=-25\r\n", 1, -10, 4, true},
        {"a quality past the list", "[TTS]\r\nKachectvo=99\r\n", 1, 0, -1, true},
        {"FileCut 2", "[File]\r\nFileCut=2\r\n", 1, 0, 4, true},
        {"FileCut yes", "[File]\r\nFileCut=yes\r\n", 1, 0, 4, true},
        {"FileCut empty", "[File]\r\nFileCut=\r\n", 1, 0, 4, true},
        {"FileCut 0", "[File]\r\nFileCut=0\r\n", 1, 0, 4, false},
        {"garbage", "\x01\xff[[[\r\n=\r\n\x80\x81=\x82\r\n[TTS\r\nVoice=0\r\n", 1, 0, 4, true},
        {"a huge number", "[TTS]\r\nVoice=99999999999999999999\r\nRate=99999999999999999999\r\n", 1,
         0, 4, true},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture fx({}, std::string(c.file));
        TForm1& f = *fx.form;
        EXPECT_TRUE(fx.messages.empty());
        EXPECT_EQ(f.ComboBoxVoice->currentIndex(), c.voice);
        EXPECT_EQ(f.Speech->Voice(), c.voice);
        EXPECT_EQ(f.TrackBarRate->value(), c.rate);
        EXPECT_EQ(f.Speech->Rate(), c.rate);
        EXPECT_EQ(f.EditRate->text(), QString::number(c.rate));
        EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), c.quality);
        EXPECT_EQ(f.Speech->Quality(), c.quality);
        EXPECT_EQ(f.CheckBoxFileCut->isChecked(), c.fileCut);
    }
}

// The voice is stored by name beside its index, and the name wins at start when that voice
// is installed: voices installed or removed since do not move the user's voice. A voice
// that is no longer installed stays stored until the user chooses another.
TEST(SettingsWindow, TheVoiceByNameWhenTheInstalledVoicesChange) {
    // The names follow firstVoice: with 2 the list is "Голос 2", "Голос 3", "Голос 4", so the
    // stored "Голос 2" is found at index 0 although the file says Voice=2. In the third case
    // "Голос 1" is not in the list, so index 1 selects "Голос 3"; the file still keeps the name
    // "Голос 1", and the voice is found again by name if it comes back.
    const struct {
        const char* what;
        const char* stored;
        int firstVoice;  // the list: "Голос <firstVoice>" and the two after it
        int chosen;      // the voice selected at start
        int userChoice;  // a voice the user then chooses, or -1
        const char* after;  // the [TTS] section's start at the end
    } cases[] = {
        {"two voices before it removed", "[TTS]\r\nVoice=2\r\nVoiceName=Голос 2\r\n", 2, 0, -1,
         "[TTS]\r\nVoice=0\r\nVoiceName=Голос 2\r\n"},
        {"two voices before it installed", "[TTS]\r\nVoice=0\r\nVoiceName=Голос 2\r\n", 0, 2, -1,
         "[TTS]\r\nVoice=2\r\nVoiceName=Голос 2\r\n"},
        {"the voice removed: the index, and the voice kept stored",
         "[TTS]\r\nVoice=1\r\nVoiceName=Голос 1\r\n", 2, 1, -1,
         "[TTS]\r\nVoice=1\r\nVoiceName=Голос 1\r\nRate="},
        {"the voice removed, another chosen", "[TTS]\r\nVoice=1\r\nVoiceName=Голос 1\r\n", 2, 1, 2,
         "[TTS]\r\nVoice=2\r\nVoiceName=Голос 4\r\n"},
        {"a file without a name: the index", "[TTS]\r\nVoice=2\r\n", 2, 2, -1,
         "[TTS]\r\nVoice=2\r\nVoiceName=Голос 4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine::Options list;
        list.firstVoice = c.firstVoice;
        FormFixture fx(list, cp1251(c.stored));
        TForm1& f = *fx.form;
        EXPECT_TRUE(fx.messages.empty());
        EXPECT_EQ(f.ComboBoxVoice->currentIndex(), c.chosen);
        EXPECT_EQ(f.Speech->Voice(), c.chosen);
        // Takes the user's part where the case has one: the choice ends the keeping of the old
        // name, and the new voice's name is stored instead.
        if (c.userChoice >= 0) {
            f.ComboBoxVoice->setCurrentIndex(c.userChoice);
            f.ComboBoxVoiceChange();
        }
        fx.form.reset();
        const std::string after = readBytes(fx.settingsFile);
        // Position 0 means the file must begin with the expected text. A failure prints the file
        // converted back from code page 1251, so the names can be read.
        EXPECT_EQ(after.find(cp1251(c.after)), 0u) << fromCp1251(after).toStdString();
    }
}

// The default voice is index 1, so the short lists of one voice and of none are the ones where it
// cannot be selected. Neither is an error: the window starts without a message.
TEST(SettingsWindow, VoiceListFromTheComponent) {
    {
        ScriptedEngine::Options one;
        one.voiceCount = 1;
        FormFixture fx(one);
        EXPECT_EQ(items(fx.form->ComboBoxVoice), QStringList{"Голос 0"});
        EXPECT_EQ(fx.form->ComboBoxVoice->currentIndex(), -1);  // entry 1 does not exist
        EXPECT_EQ(fx.form->Speech->Voice(), -1);
        EXPECT_TRUE(fx.messages.empty());
        fx.form.reset();
        // The missing selection is stored as -1 and not replaced by a valid index.
        EXPECT_NE(readBytes(fx.settingsFile).find("Voice=-1\r\n"), std::string::npos);
    }
    {
        ScriptedEngine::Options none;
        none.voiceCount = 0;
        FormFixture fx(none);
        TForm1& f = *fx.form;
        EXPECT_EQ(f.ComboBoxVoice->count(), 0);
        EXPECT_TRUE(fx.messages.empty());
        // The start-up went on: the format and its qualities, the settings.
        EXPECT_EQ(f.ComboBoxFormat->currentIndex(), 1);
        EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 4);
        EXPECT_TRUE(f.NastroikiTage->isHidden());
    }
}

TEST(SettingsWindow, AFormatChangeRefillsTheQualitiesAndSelectsTheFirst) {
    FormFixture fx;
    TForm1& f = *fx.form;
    // The check below that the selection falls to 0 means something only if it starts elsewhere,
    // so the test stops here if it does not.
    ASSERT_EQ(f.ComboBoxKachestvo->currentIndex(), 4);
    // The user chooses WAV with the keyboard: from MP3, one up.
    QTest::keyClick(f.ComboBoxFormat, Qt::Key_Up);
    EXPECT_EQ(f.ComboBoxFormat->currentText(), "WAV");
    EXPECT_EQ(f.Speech->FileFormat(), 0);
    EXPECT_EQ(items(f.ComboBoxKachestvo), qualityNames(0));
    EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 0);
    EXPECT_EQ(f.Speech->Quality(), 0);

    // A quality, then the same format chosen again: nothing changes.
    QTest::keyClick(f.ComboBoxKachestvo, Qt::Key_Down);
    EXPECT_EQ(f.Speech->Quality(), 1);
    // The signal is what a user's choice sends. Had the handler refilled the list for the
    // unchanged format, the quality would have dropped from 1 to 0.
    emit f.ComboBoxFormat->activated(0);
    EXPECT_EQ(f.ComboBoxKachestvo->currentIndex(), 1);
    EXPECT_EQ(f.Speech->Quality(), 1);

    // No quality at all for a format: the list stays empty, the quality is still 0.
    f.ComboBoxFormat->addItem("none");
    // The added entry stands just after the real ones, so its index equals the number of formats
    // and has no row in the table behind it.
    f.ComboBoxFormat->setCurrentIndex(zv::kAudioFormatCount);
    f.ComboBoxFormatChange();
    EXPECT_EQ(f.ComboBoxKachestvo->count(), 0);
    EXPECT_EQ(f.Speech->Quality(), 0);
}

TEST(SettingsWindow, SelectingFromCodeRunsNoHandlerAndTrackBarsRunTheirsOnlyWhenTheyMove) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.ComboBoxVoice->setCurrentIndex(0);
    f.ComboBoxFormat->setCurrentIndex(4);
    f.ComboBoxKachestvo->setCurrentIndex(0);
    // Gives a handler that was merely queued the chance to run; without this the checks below
    // could pass too early.
    QApplication::processEvents();
    EXPECT_EQ(f.Speech->Voice(), 1);
    EXPECT_EQ(f.Speech->FileFormat(), 1);
    EXPECT_EQ(f.Speech->Quality(), 4);
    // The quality list still belongs to MP3 although the format list now shows entry 4: refilling
    // it is the handler's work.
    EXPECT_EQ(items(f.ComboBoxKachestvo), qualityNames(1));
    // The user's choice of the entry now shown, after the program's, changes nothing either.
    emit f.ComboBoxFormat->activated(4);
    EXPECT_EQ(f.Speech->FileFormat(), 1);
    // A user's choice runs the handler.
    f.ComboBoxVoice->setCurrentIndex(1);
    // The entry was put back to 1 on the line before, so one key down reaches voice 2.
    QTest::keyClick(f.ComboBoxVoice, Qt::Key_Down);
    EXPECT_EQ(f.Speech->Voice(), 2);
    // Nine characters are enough to hold the voice's name and the separator after it.
    EXPECT_EQ(f.MemoInfo->text().left(9), "Голос 2 ;");

    // The component clamps nothing here, so the readout follows the bar; a readout that
    // disagrees shows the handler did not run.
    f.EditPitch->setText("stale");
    f.TrackBarPitch->setValue(0);  // where it stands
    // A slider sends no change signal when it is set to the value it has, so the mark put into the
    // readout stays.
    EXPECT_EQ(f.EditPitch->text(), "stale");
    f.TrackBarPitch->setValue(33);  // clamped to 10
    EXPECT_EQ(f.TrackBarPitch->value(), 10);
    EXPECT_EQ(f.Speech->Pitch(), 10);
    EXPECT_EQ(f.EditPitch->text(), "10");
}

TEST(SettingsWindow, FontValues) {
    // The first case holds a height of -11, which belongs to 8 points, beside a size of 12, and 12
    // is expected: the size field decides. Its letters "ynyn" set the first and third flags, bold
    // and underline.
    struct Case {
        const char* what;
        const char* font;
        QString family;
        int points;
        bool bold, italic, underline;
    } cases[] = {
        {"Arial 12, bold and underlined", "-16777208|-11|Arial|0|96|12|ynyn", "Arial", 12, true,
         false, true},
        {"present but empty: the start font", "", "MS Sans Serif", 8, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the second case the key is there with nothing after the equals sign, which must act
        // like a missing key and raise no message.
        FormFixture fx({}, std::string("[Memo]\r\nFont=") + c.font + "\r\n");
        EXPECT_TRUE(fx.messages.empty());
        for (const TMemo* memo : {fx.form->MemoMane, fx.form->MemoTemp}) {
            EXPECT_EQ(memo->font().family(), c.family);
            EXPECT_EQ(memo->font().pointSize(), c.points);
            EXPECT_EQ(memo->font().bold(), c.bold);
            EXPECT_EQ(memo->font().italic(), c.italic);
            EXPECT_EQ(memo->font().underline(), c.underline);
        }
        // The face goes back to the file under the name it was given, not its substitute's.
        fx.form->show();
        QCoreApplication::processEvents();
        fx.form.reset();
        const std::string stored = readBytes(fx.settingsFile);
        // The bars on both sides make the search match the whole name field and not a part of a
        // longer name.
        EXPECT_NE(stored.find("|" + c.family.toStdString() + "|"), std::string::npos) << stored;
    }
}

// Settings are read in order, and a bad font value ends the start-up part way. What was read by
// then belongs to the window and is saved; what was not read must stay in the file as it was, or
// the window's untouched start values would overwrite the user's own.
TEST(SettingsWindow, AStartUpEndedByABadFontKeepsTheStoredValuesItNeverRead) {
    // "big" stands where the font's size in points belongs. The voice comes before it in the
    // reading; the colour, the dictionary and the panels come after.
    const std::string stored =
        "[TTS]\r\nVoice=2\r\n[Memo]\r\nFont=255|-11|Arial|0|96|big|ynyn\r\nColor=255\r\n"
        "[Path]\r\nElanDic_FileName=/d/exc_rus.txt\r\n[Mine]\r\nk=v\r\n";
    FormFixture fx({}, stored);
    TForm1& f = *fx.form;
    // Stops here without a message, since the next line takes the first one.
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].text, "'big' is not a valid integer value.");
    // The fields before the bad one reached the text; nothing after it was applied.
    EXPECT_EQ(f.MemoMane->font().family(), "Arial");
    // The font's first field is the colour of the letters: 255 fills the lowest byte, which is
    // red.
    EXPECT_EQ(letters(f.MemoMane), QColor(255, 0, 0));
    EXPECT_EQ(f.MemoTemp->font().family(), "MS Sans Serif");  // the start font
    // The background's Color=255 would give the same red, so a background of another colour shows
    // that the key was not applied.
    EXPECT_NE(base(f.MemoMane), QColor(255, 0, 0));
    EXPECT_EQ(f.DictionaryFileName, "");
    EXPECT_FALSE(f.NastroikiTage->isHidden());  // the panels were not set either
    EXPECT_EQ(f.ComboBoxVoice->currentIndex(), 2);

    f.TrackBarRate->setValue(3);  // the user changes what was read
    fx.form.reset();
    const std::string after = readBytes(fx.settingsFile);
    // The [TTS] section was read before the failure, so it is saved in full, with the new rate and
    // the voice's name, which the file did not have.
    EXPECT_NE(after.find("Voice=2\r\nVoiceName=" + cp1251("Голос 2") + "\r\nRate=3\r\n"),
              std::string::npos)
        << after;
    // From [Memo] to the user's own section the bytes are those of the original, the bad font
    // included.
    EXPECT_NE(after.find("[Memo]\r\nFont=255|-11|Arial|0|96|big|ynyn\r\nColor=255\r\n[Path]\r\n"
                         "ElanDic_FileName=/d/exc_rus.txt\r\n[Mine]\r\nk=v\r\n"),
              std::string::npos)
        << after;
}

// When the engine cannot be connected, the start-up ends before the settings are read. The window
// then shows values that are not the user's, so a save may write just those settings that were
// changed in this run.
TEST(SettingsWindow, AStartUpWithoutTheComponentWritesOnlyWhatTheUserChanged) {
    ScriptedEngine::Options broken;
    broken.failConnect = true;
    const std::string stored = "[TTS]\r\nVoice=2\r\n[Memo]\r\nColor=255\r\n";
    {
        FormFixture fx(broken, stored);
        ASSERT_EQ(fx.messages.size(), 1u);
        EXPECT_EQ(fx.form->ComboBoxVoice->count(), 0);
        fx.form.reset();
        // No setting was touched, so the file is the same byte for byte: Voice=2 is not replaced
        // although the voice list is empty.
        EXPECT_EQ(readBytes(fx.settingsFile), stored);  // untouched
    }
    {
        FormFixture fx(broken, stored);
        TForm1& f = *fx.form;
        f.ColorDialog = [](QColor& colour) {
            colour = QColor(0, 0, 255);
            return true;
        };
        f.ColorExecute();
        f.Edit_Step->setText("500");
        fx.form.reset();
        // Color is replaced where it stood: blue is the highest of the three bytes, 255 * 65536 =
        // 16711680. The step had no section yet, so [File] is added at the end with that one key
        // and none of its others.
        EXPECT_EQ(readBytes(fx.settingsFile),
                  "[TTS]\r\nVoice=2\r\n[Memo]\r\nColor=16711680\r\n[File]\r\nStep=500\r\n");
    }
}

// The save edits the file's text in place instead of writing it anew, so comments, foreign
// sections and keys, blank lines and line ends must all come through.
TEST(SettingsWindow, UnknownSectionsAndKeysSurviveTheSave) {
    const std::string stored =
        "; my notes\r\n[Other]\r\nx=1\r\n[TTS]\r\nMine=yes\r\nVoice=0\r\n\r\n[Vid]\n";
    FormFixture fx({}, stored);
    fx.form.reset();
    const std::string after = readBytes(fx.settingsFile);
    // Voice is replaced on its own line, after the user's Mine, and the missing keys follow the
    // last key of the section.
    EXPECT_EQ(
        after.find("; my notes\r\n[Other]\r\nx=1\r\n[TTS]\r\nMine=yes\r\nVoice=0\r\nVoiceName=" +
                   cp1251("Голос 0") + "\r\nRate=0\r\n"),
        0u)
        << after;
    // New keys go in before the blank line that closes the section. The [Vid] line keeps its bare
    // line feed, while the key added under it ends in the usual pair.
    EXPECT_NE(after.find("Kachectvo=4\r\nNormalise=1\r\nLoudness=1\r\n\r\n[Vid]\nV_Nastroiki=1\r\n"),
              std::string::npos)
        << after;
}

// The view option is the process's switch for every engine and the synthesis workers: on
// at the first start, off when unchecked, and as stored at the next start.
TEST(SettingsWindow, TheNormaliseItemSwitchesTheSpeechAndIsStored) {
    // The switch belongs to the whole process and would carry over into later tests. A destructor
    // turns it back on even when a failed ASSERT leaves the test early.
    struct Restore {
        ~Restore() { setNormalisedSpeech(true); }
    } restore;
    std::string stored;
    {
        // The file is there but has no Normalise key, which must count as on, just like having no
        // file.
        FormFixture fx({}, std::string("[TTS]\r\nMine=yes\r\n"));
        TForm1& f = *fx.form;
        EXPECT_TRUE(f.NormaliseItem->isCheckable());
        EXPECT_TRUE(f.NormaliseItem->isChecked());
        // The ampersand that marks a menu item's shortcut letter is taken out, so the check does
        // not depend on which letter it is.
        EXPECT_EQ(QString(f.NormaliseItem->text()).remove(QLatin1Char('&')), QStringLiteral("Читать числа и сокращения словами"));
        EXPECT_TRUE(normalisedSpeech());
        f.NormaliseItem->trigger();
        EXPECT_FALSE(f.NormaliseItem->isChecked());
        EXPECT_FALSE(normalisedSpeech());
        fx.form.reset();
        stored = readBytes(fx.settingsFile);
    }
    EXPECT_EQ(stored.find("[TTS]\r\nMine=yes\r\nVoice=1\r\n"), 0u) << stored;
    EXPECT_NE(stored.find("Kachectvo=4\r\nNormalise=0\r\n"), std::string::npos) << stored;

    setNormalisedSpeech(true);  // as a new process starts
    {
        FormFixture fx({}, stored);
        EXPECT_FALSE(fx.form->NormaliseItem->isChecked());
        EXPECT_FALSE(normalisedSpeech());
        fx.form->NormaliseItem->trigger();
        EXPECT_TRUE(normalisedSpeech());
    }
    // Of the stored values tried in this test, only 0 turns the speech option off; another number,
    // an empty value and a letter leave it on. The switch is set to false first, so it can be on
    // afterwards only if the start-up set it.
    for (const char* value : {"1", "7", "", "x"}) {
        setNormalisedSpeech(false);
        FormFixture fx({}, "[TTS]\r\nNormalise=" + std::string(value) + "\r\n");
        EXPECT_TRUE(fx.form->NormaliseItem->isChecked()) << value;
        EXPECT_TRUE(normalisedSpeech()) << value;
    }
}

TEST(SettingsWindow, AReadOnlySettingsFileOrFolderAtTheEnd) {
    // The save must fail in the same way whether the file or the folder around it refuses writing:
    // one message, and the old file whole.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const std::string stored = "[TTS]\r\nVoice=0\r\n";
        FormFixture fx({}, stored);
        const QString target = folder ? fx.settingsDir.path() : fx.settingsFile;
        const auto before = QFileInfo(target).permissions();
        // The right to execute is kept because a folder needs it for the files inside to be
        // reached; without it the settings could not even be read.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        fx.form->TrackBarRate->setValue(5);
        fx.form.reset();  // the window is destroyed: the settings are written
        // The rights go back before the checks, so that the file can be read and the temporary
        // folder removed even if an ASSERT ends the test.
        QFile::setPermissions(target, before);
        ASSERT_EQ(fx.messages.size(), 1u);
        EXPECT_EQ(fx.messages[0].text, "Unable to write to " + fx.settingsFile + ".");
        EXPECT_EQ(fx.messages[0].title, "Zvuchar");
        // A save that fails must not leave the file empty or half written.
        EXPECT_EQ(readBytes(fx.settingsFile), stored);
    }
}

TEST(SettingsWindow, LoadedBeforeTheLastProjectOpens) {
    // Declared before the fixture and so destroyed after it: the book and the project stay on disk
    // as long as the window lives.
    QTemporaryDir dir;
    const QString book = dir.filePath("книга.txt");
    writeBytes(book, cp1251("Текст книги.\r\n"));
    const QString project = dir.filePath("книга.zvc");
    // The project is three lines of text: the book's path, the starting number, which Edit_Start
    // shows as 7, and a name.
    writeBytes(project, toCp1251(book) + "\r\n7\r\nkniga\r\n");
    FormFixture fx(
        {}, "[Vid]\r\nLoadLastProject=1\r\nLastLoadProject_FileName=" + toCp1251(project) + "\r\n");
    EXPECT_TRUE(fx.messages.empty());
    // The settings carry the project's name and the switch that opens it, so the book's text can
    // be here only if they were read before the project was looked for.
    EXPECT_NE(fx.form->MemoMane->Text().find(cp1251("Текст книги.")), std::string::npos);
    EXPECT_EQ(fx.form->Edit_Start->text(), "7");
}

// The name is compared whole: another case, one space at the end, a part of the name or no name at
// all leaves the stress editor off.
TEST(StressEditorVoice, OnlyTheEnginesOwnVoiceByItsExactName) {
    EXPECT_TRUE(stressEditorEnabledFor("Speech Cube Russian (Nicolai 16Khz)"));
    EXPECT_FALSE(stressEditorEnabledFor("speech cube russian (nicolai 16khz)"));
    EXPECT_FALSE(stressEditorEnabledFor("Speech Cube Russian (Nicolai 16Khz) "));
    EXPECT_FALSE(stressEditorEnabledFor("Russian"));
    EXPECT_FALSE(stressEditorEnabledFor(""));
}

}  // namespace

// The subtitles option: off at the first start, named for a screen reader in the «Вид» menu,
// and as stored at the next start.
TEST(SettingsWindow, TheSubtitlesItemIsOffAtFirstAndStored) {
    std::string stored;
    {
        FormFixture fx;
        TForm1& f = *fx.form;
        EXPECT_TRUE(f.SubtitlesItem->isCheckable());
        EXPECT_FALSE(f.SubtitlesItem->isChecked());
        const QString name = QStringLiteral("Субтитры с таймингом слов");
        EXPECT_EQ(QString(f.SubtitlesItem->text()).remove(QLatin1Char('&')), name);
        QMenu* view = f.ActionMainMenuBar1->findChild<QMenu*>(QStringLiteral("MenuView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->actions().contains(f.SubtitlesItem));
        // Asks for the menu as a screen reader would see it, since an item can be in the menu and
        // still have no name there.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(menu, nullptr);
        bool named = false;
        for (int i = 0; i < menu->childCount(); ++i)
            named = named || menu->child(i)->text(QAccessible::Name) == name;
        EXPECT_TRUE(named);
        f.SubtitlesItem->trigger();
        EXPECT_TRUE(f.SubtitlesItem->isChecked());
        fx.form.reset();
        stored = readBytes(fx.settingsFile);
    }
    // The first window's choice is the one difference from the defaults in this section: Subtitles
    // is 1, and its neighbours are as at a first start.
    EXPECT_NE(stored.find("[File]\r\nFileCut=1\r\nStep=10000\r\nByChapters=0\r\nSubtitles=1\r\n"),
              std::string::npos)
        << stored;
    FormFixture fx({}, stored);
    EXPECT_TRUE(fx.form->SubtitlesItem->isChecked());
}
