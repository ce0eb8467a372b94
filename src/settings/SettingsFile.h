#pragma once
// The user's settings: thirty keys in seven sections of the settings file, read once at
// start-up and written once at the end of the run.
#include "ColorValue.h"
#include "DictionaryFile.h"
#include "FontText.h"
#include "IniFile.h"

#include <QString>
#include <QStringList>
#include <bitset>
#include <functional>

namespace zv {

// The keys, in the order in which they are read and written.
enum class SettingKey {
    Voice,
    VoiceName,
    Rate,
    Volume,
    Pitch,
    Format,
    Kachectvo,
    Normalise,
    Loudness,  // [TTS]
    FileCut,
    Step,
    ByChapters,
    Subtitles,  // [File]
    V_Nastroiki,
    V_NastroikiTage,
    V_MemoTemp,
    LoadLastProject,
    LastLoadProject_FileName,  // [Vid]
    Font,
    Color,             // [Memo]
    ElanDic_FileName,  // [Path]
    DialogOn,
    DialogAuthor,
    DialogSpeech,
    DialogRemark,
    DialogPause,
    DialogSpeechVoice,  // [Dialog]
    PauseParagraph,
    PauseBeforeChapter,
    PauseAfterChapter,  // [Pause]
};
inline constexpr int kSettingKeyCount = 30;

class SettingKeys : public std::bitset<kSettingKeyCount> {
public:
    using std::bitset<kSettingKeyCount>::bitset;
    SettingKeys(const std::bitset<kSettingKeyCount>& bits) : std::bitset<kSettingKeyCount>(bits) {}
    static SettingKeys all() { return SettingKeys().set(); }
    bool has(SettingKey k) const { return test(std::size_t(k)); }
    SettingKeys& add(SettingKey k) {
        set(std::size_t(k));
        return *this;
    }
};

// Every stored value, with its default.
struct SettingsRecord {
    int Voice = 1;
    QString VoiceName;  // the name of that voice, which outlives a change of the installed ones
    int Rate = 0;
    int Volume = 100;
    int Pitch = 0;
    int Format = 1;
    int Kachectvo = 4;
    bool Normalise = true;  // numbers and abbreviations read in words
    bool Loudness = true;   // every voice brought to one loudness
    bool FileCut = true;
    QString Step = QStringLiteral("10000");
    bool ByChapters = false;
    bool Subtitles = false;  // subtitles with word timings beside each recorded file
    bool V_Nastroiki = true;
    bool V_NastroikiTage = false;
    bool V_MemoTemp = true;
    bool LoadLastProject = false;
    QString LastLoadProject_FileName;
    QString Font = QString::fromLatin1(kDefaultFontText.data(), qsizetype(kDefaultFontText.size()));
    int Color = kWindowBackgroundColor;
    QString ElanDic_FileName = defaultDictionaryFileName();
    // The dialogue analysis: each role's pitch offset on the track bar's scale, the pause
    // at a change of role, and the voice of the characters' speech by name (empty: the
    // author's voice).
    bool DialogOn = false;
    int DialogAuthor = 0;
    int DialogSpeech = 3;
    int DialogRemark = -2;
    int DialogPause = 500;
    QString DialogSpeechVoice;
    // Pauses in milliseconds: after each paragraph, before and after a chapter's title.
    int PauseParagraph = 400;
    int PauseBeforeChapter = 1500;
    int PauseAfterChapter = 800;
    // [File] ReadAlongWords: a read-along book lights up word by word rather than by
    // sentences. Read only: no control sets it, so it is never written, and the file keeps
    // it as the user wrote it.
    bool ReadAlongWords = false;
};

// The ranges of the dialogue analysis's values; a value outside is taken to its nearer end.
inline constexpr int kDialogOffsetMin = -10, kDialogOffsetMax = 10;
inline constexpr int kDialogPauseMax = 5000;
inline constexpr int kPauseMax = 10000;

// The voice the settings choose among the installed ones (their names, in the list's
// order): the stored name when a voice of that name is installed, the one at the stored
// index first as names may repeat; else the stored index.
int storedVoiceIndex(const SettingsRecord& settings, const QStringList& voices);
// Whether the settings name a voice that is not installed.
bool storedVoiceMissing(const SettingsRecord& settings, const QStringList& voices);
// Whether the installed voices are not those the settings were saved with: the stored name
// is no longer that of the voice at the stored index.
bool voiceListChanged(const SettingsRecord& settings, const QStringList& voices);

// Section and key name of a key.
const char* settingSection(SettingKey key);
const char* settingName(SettingKey key);

// Reads every key. Integers and booleans that are missing, empty or not whole numbers
// take their defaults (a boolean is true for any whole number but 0); a text that is
// missing takes its default and one that is present but empty is empty. The dialogue's
// offsets and the pauses are clamped to their ranges, as the track bars clamp theirs.
SettingsRecord readSettings(const IniFile& ini);

// Writes the given keys, in their order.
void writeSettings(IniFile& ini, const SettingsRecord& settings, const SettingKeys& keys);

// The keys whose values differ.
SettingKeys changedKeys(const SettingsRecord& a, const SettingsRecord& b);

// Writes the keys into the file as it is now on disk, all at once (IniFile::save); the
// other lines of the file stay; `alsoWrite` adds what else is kept there, in the same write.
// Raises Error("Unable to write to <path>").
void saveSettingsFile(const QString& path, const SettingsRecord& settings, const SettingKeys& keys,
                      const std::function<void(IniFile&)>& alsoWrite = {});

// The folders an installed program lives under: /usr, /opt and /bin.
QStringList defaultSystemFolders();
// Whether the folder is one of them or lies below one, as written or with its links resolved.
bool inSystemFolder(const QString& folder,
                    const QStringList& systemFolders = defaultSystemFolders());

// Where the settings file is: beside the program, the executable's path with ".INI" for its
// extension, only when such a file is already there and the program's folder is not a
// system folder; else zvuchar.INI in the user's configuration folder for the program
// ($XDG_CONFIG_HOME/zvuchar, or ~/.config/zvuchar). An installed program never writes
// beside itself, and a program copied anywhere writes beside itself only when asked to by
// a settings file put there.
QString settingsFileLocation();
// The same rule for a given executable path and the folders taken for system ones.
QString settingsFileLocationFor(const QString& programPath,
                                const QStringList& systemFolders = defaultSystemFolders());

// Tests run the window on a settings file of their own, never on a user's: a non-empty
// path here is the location until it is set back to empty.
void setSettingsFileLocationOverride(const QString& path);
QString settingsFileLocationOverride();

}  // namespace zv
