// The general settings panel (voice, format, quality, rate, volume, pitch), and the
// settings file: read once at start-up, written once when the window is destroyed.
#include "Form1.h"

#include "Cp1251.h"
#include "ErrorReport.h"
#include "Lexicon.h"
#include "Memo.h"
#include "RecentFiles.h"
#include "SpokenInput.h"
#include "StressEditorVoice.h"
#include "TextToSpeech.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <memory>

namespace zv {

namespace {

// Runs the handler when the user chooses another entry of the list. A selection made by
// the program runs nothing; choosing the entry that is already selected changes nothing.
// Qt reports a user's choice by activated() right after the index change it caused, in
// the same call, so an index change still marked when activated() comes was the user's.
template <class Handler>
void onUserChoice(QComboBox* list, QObject* context, Handler handler) {
    auto changed = std::make_shared<bool>(false);
    QObject::connect(list, &QComboBox::currentIndexChanged, context, [list, changed] {
        *changed = true;
        QTimer::singleShot(0, list, [changed] { *changed = false; });
    });
    QObject::connect(list, &QComboBox::activated, context, [changed, handler] {
        if (!*changed) return;
        *changed = false;
        guarded(handler);
    });
}

// Selects an entry from the program: no change handler runs. An index the list does not
// hold leaves it with no entry selected.
void selectFromCode(QComboBox* list, int index) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void setTextColors(TMemo* memo, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = memo->palette();
    p.setColor(role, colour);
    memo->setPalette(p);
}

QColor letters(const TMemo* memo) {
    return memo->palette().color(QPalette::Active, QPalette::Text);
}
QColor background(const TMemo* memo) {
    return memo->palette().color(QPalette::Active, QPalette::Base);
}

void applyFont(TMemo* memo, const FontDescription& font) {
    memo->setFont(fontFor(font, memo->font(), memo->logicalDpiY()));
    setTextColors(memo, QPalette::Text, colorFromValue(font.color, QApplication::palette()));
}

}  // namespace

void TForm1::bindSettingsControls() {
    // The text's start face is not installed here; the closest free one stands in.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));

    onUserChoice(ComboBoxVoice, this, [this] { ComboBoxVoiceChange(ComboBoxVoice); });
    onUserChoice(ComboBoxFormat, this, [this] { ComboBoxFormatChange(ComboBoxFormat); });
    onUserChoice(ComboBoxKachestvo, this, [this] { ComboBoxKachestvoChange(ComboBoxKachestvo); });
    // A track bar's handler runs whenever its position changes, by the user or the program.
    connect(TrackBarRate, &QSlider::valueChanged, this,
            [this] { guarded([this] { TrackBarRateChange(TrackBarRate); }); });
    connect(TrackBarVolume, &QSlider::valueChanged, this,
            [this] { guarded([this] { TrackBarVolumeChange(TrackBarVolume); }); });
    connect(TrackBarPitch, &QSlider::valueChanged, this,
            [this] { guarded([this] { TrackBarPitchChange(TrackBarPitch); }); });

    // The text begins in its start font, which the default font text describes, in the
    // window-text colour on the window background. The face keeps its designed name; only
    // the drawing falls back on the substitute.
    for (TMemo* memo : {MemoMane, MemoTemp})
        memo->setFont(fontFor(FontDescription{}, memo->font(), memo->logicalDpiY()));
    memoFont_ = {FontDescription{}, MemoMane->font()};
    memoColor_ = {kWindowBackgroundColor, background(MemoMane)};
    memoTextColor_ = {kWindowTextColor, letters(MemoMane)};
}

void TForm1::fillVoiceList() {
    const int count = Speech->VoiceCount();
    for (int i = 0; i < count; ++i) {
        const QString name = Speech->GetVoiceNameAt(i);
        const QSignalBlocker quiet(ComboBoxVoice);
        ComboBoxVoice->addItem(name);
    }
    // Nothing is selected until the settings are restored.
    selectFromCode(ComboBoxVoice, -1);
}

void TForm1::selectInitialFormat() {
    selectFromCode(ComboBoxFormat, 1);
    ComboBoxFormatChange(this);
}

void TForm1::ComboBoxVoiceChange(QObject*) {
    Speech->setVoice(ComboBoxVoice->currentIndex());
    // The new voice takes the three track-bar values; the readouts show what it accepted.
    TrackBarRateChange(this);
    TrackBarVolumeChange(this);
    TrackBarPitchChange(this);
    MemoInfo->setText(Speech->VoiceName() + QStringLiteral(" ; ") + Speech->VoiceInfoA() +
                      QStringLiteral(" ; ") + Speech->VoiceInfoB());
    MemoInfo->setCursorPosition(0);  // a long description shows from its beginning
    // The editor serves the engine's voice named in its title and, as the dictionary is
    // applied by our own component, every Russian voice.
    Lexicon1->setEnabled(stressEditorEnabledFor(Speech->VoiceName()) ||
                         dictionaryAppliesToLanguage(Speech->voiceLanguage()));
}

void TForm1::ComboBoxFormatChange(QObject*) {
    {
        const QSignalBlocker quiet(ComboBoxKachestvo);
        ComboBoxKachestvo->clear();
    }
    Speech->setFileFormat(ComboBoxFormat->currentIndex());
    const int count = Speech->QualityCount();
    for (int i = 0; i < count; ++i) {
        Speech->setQuality(i);
        const QString name = Speech->QualityName();
        const QSignalBlocker quiet(ComboBoxKachestvo);
        ComboBoxKachestvo->addItem(name);
    }
    // A new format always starts at its first quality.
    selectFromCode(ComboBoxKachestvo, 0);
    Speech->setQuality(0);
}

void TForm1::ComboBoxKachestvoChange(QObject*) {
    Speech->setQuality(ComboBoxKachestvo->currentIndex());
}

void TForm1::TrackBarRateChange(QObject*) {
    Speech->setRate(TrackBarRate->value());
    EditRate->setText(QString::number(Speech->Rate()));
}

void TForm1::TrackBarVolumeChange(QObject*) {
    Speech->setVolume(TrackBarVolume->value());
    EditVolume->setText(QString::number(Speech->Volume()));
}

void TForm1::TrackBarPitchChange(QObject*) {
    Speech->setPitch(TrackBarPitch->value());
    EditPitch->setText(QString::number(Speech->Pitch()));
}

void TForm1::setTrackBarFromCode(QSlider* bar, int position, void (TForm1::*change)(QObject*)) {
    // The bar clamps the position to its range; its handler runs only when it moved, and
    // here, unguarded, so that an error ends the caller too.
    const int before = bar->value();
    {
        const QSignalBlocker quiet(bar);
        bar->setValue(position);
    }
    if (bar->value() != before) (this->*change)(bar);
}

// The text's font and colour from the settings, into both text controls.
void TForm1::applyStoredLooks(const SettingsRecord& s) {
    // The font of the text, then of the reading buffer. A bad field ends the start-up
    // here; the fields before it stay applied.
    // An empty text leaves both in the font they have.
    const std::string fontText = toCp1251(s.Font);
    if (!fontText.empty()) {
        FontDescription font = memoFont_.description;
        try {
            TextToFont(fontText, font);
        } catch (...) {
            applyFont(MemoMane, font);
            throw;
        }
        applyFont(MemoMane, font);
        FontDescription bufferFont = memoFont_.description;
        TextToFont(fontText, bufferFont);
        applyFont(MemoTemp, bufferFont);
        memoFont_ = {font, MemoMane->font()};
        memoTextColor_ = {font.color, letters(MemoMane)};
    }
    settingsRead_.add(SettingKey::Font);

    const QColor colour = colorFromValue(s.Color, QApplication::palette());
    setTextColors(MemoMane, QPalette::Base, colour);
    setTextColors(MemoTemp, QPalette::Base, colour);
    memoColor_ = {s.Color, colour};
    settingsRead_.add(SettingKey::Color);
}

void TForm1::LoadSettings() {
    settingsRead_.reset();
    const IniFile ini = IniFile::read(SettingsFile);
    const SettingsRecord s = readSettings(ini);
    RecentFiles = recentFilesAtStart_ = readRecentFiles(ini);
    fillRecentBooks();
    auto applied = [this](SettingKey key) { settingsRead_.add(key); };

    // The voice by its name when it is installed, so that engines installed or removed
    // since do not move it; else by its index. A stored voice that is not installed stays
    // stored unless the user chooses one: it is the user's again once it is back.
    QStringList voices;
    for (int i = 0; i < ComboBoxVoice->count(); ++i) voices << ComboBoxVoice->itemText(i);
    selectFromCode(ComboBoxVoice, storedVoiceIndex(s, voices));
    if (!storedVoiceMissing(s, voices)) {
        applied(SettingKey::Voice);
        applied(SettingKey::VoiceName);
    }
    setTrackBarFromCode(TrackBarRate, s.Rate, &TForm1::TrackBarRateChange);
    applied(SettingKey::Rate);
    setTrackBarFromCode(TrackBarVolume, s.Volume, &TForm1::TrackBarVolumeChange);
    applied(SettingKey::Volume);
    setTrackBarFromCode(TrackBarPitch, s.Pitch, &TForm1::TrackBarPitchChange);
    applied(SettingKey::Pitch);
    selectFromCode(ComboBoxFormat, s.Format);
    applied(SettingKey::Format);

    // The component takes the voice with the bars' values, then the format, whose
    // quality list is refilled.
    ComboBoxVoiceChange(this);
    ComboBoxFormatChange(this);

    selectFromCode(ComboBoxKachestvo, s.Kachectvo);
    ComboBoxKachestvoChange(this);
    applied(SettingKey::Kachectvo);
    NormaliseItem->setChecked(s.Normalise);
    setNormalisedSpeech(s.Normalise);  // toggled() is not sent when the mark stays
    applied(SettingKey::Normalise);
    Loudness = s.Loudness;
    applied(SettingKey::Loudness);

    CheckBoxFileCut->setChecked(s.FileCut);
    applied(SettingKey::FileCut);
    Edit_Step->setText(s.Step);
    applied(SettingKey::Step);
    ByChaptersItem->setChecked(s.ByChapters);
    applied(SettingKey::ByChapters);
    readAlongWords_ = s.ReadAlongWords;
    SubtitlesItem->setChecked(s.Subtitles);
    applied(SettingKey::Subtitles);

    // The view options' check marks; their commands do not run.
    V_Nastroiki->setChecked(s.V_Nastroiki);
    applied(SettingKey::V_Nastroiki);
    V_NastroikiTage->setChecked(s.V_NastroikiTage);
    applied(SettingKey::V_NastroikiTage);
    V_MemoTemp->setChecked(s.V_MemoTemp);
    applied(SettingKey::V_MemoTemp);
    LoadLastProject->setChecked(s.LoadLastProject);
    applied(SettingKey::LoadLastProject);

    ProjectFileName = s.LastLoadProject_FileName;
    applied(SettingKey::LastLoadProject_FileName);

    applyStoredLooks(s);

    DictionaryFileName = s.ElanDic_FileName;
    applied(SettingKey::ElanDic_FileName);

    applyDialogueSettings(s);
    for (SettingKey k : {SettingKey::DialogOn, SettingKey::DialogAuthor, SettingKey::DialogSpeech,
                         SettingKey::DialogRemark, SettingKey::DialogPause,
                         SettingKey::DialogSpeechVoice, SettingKey::PauseParagraph,
                         SettingKey::PauseBeforeChapter, SettingKey::PauseAfterChapter})
        applied(k);

    Nastroiki->setVisible(V_Nastroiki->isChecked());
    NastroikiTage->setVisible(V_NastroikiTage->isChecked());
    MemoTemp->setVisible(V_MemoTemp->isChecked());
}

SettingsRecord TForm1::currentSettings() const {
    SettingsRecord s;
    s.Voice = ComboBoxVoice->currentIndex();
    s.VoiceName = ComboBoxVoice->currentText();
    s.Rate = TrackBarRate->value();
    s.Volume = TrackBarVolume->value();
    s.Pitch = TrackBarPitch->value();
    s.Format = ComboBoxFormat->currentIndex();
    s.Kachectvo = ComboBoxKachestvo->currentIndex();
    s.Normalise = NormaliseItem->isChecked();
    s.Loudness = Loudness;
    s.FileCut = CheckBoxFileCut->isChecked();
    s.Step = Edit_Step->text();
    s.ByChapters = ByChaptersItem->isChecked();
    s.ReadAlongWords = readAlongWords_;  // compared with the start's only; never written
    s.Subtitles = SubtitlesItem->isChecked();
    s.V_Nastroiki = V_Nastroiki->isChecked();
    s.V_NastroikiTage = V_NastroikiTage->isChecked();
    s.V_MemoTemp = V_MemoTemp->isChecked();
    s.LoadLastProject = LoadLastProject->isChecked();
    s.LastLoadProject_FileName = ProjectFileName;
    // The reading buffer always has the text's font and colour: only the text's are kept.
    FontDescription font = memoFont_.describe(MemoMane->font(), MemoMane->logicalDpiY());
    font.color = memoTextColor_.valueFor(letters(MemoMane));
    s.Font = fromCp1251(FontToText(font));
    s.Color = memoColor_.valueFor(background(MemoMane));
    s.ElanDic_FileName = DictionaryFileName;
    storeDialogueSettings(s);
    return s;
}

void TForm1::rememberSettingsAtStart() { settingsAtStart_ = currentSettings(); }

void TForm1::SaveSettings() {
    // Every key the start-up read is written. A key it did not get to keeps its stored
    // value, unless the user changed that setting during the run.
    const SettingsRecord now = currentSettings();
    const SettingKeys keys = settingsRead_ | changedKeys(settingsAtStart_, now);
    const bool recentChanged = RecentFiles != recentFilesAtStart_;
    if (keys.none() && !recentChanged) return;
    saveSettingsFile(SettingsFile, now, keys, [&](IniFile& ini) {
        if (recentChanged) writeRecentFiles(ini, RecentFiles);
    });
}

}  // namespace zv
