/*
 * Maps the settings record to the INI file and back through one table, kKeys, whose rows name a
 * key's section, its member in the record and how its value is stored. readSettings, writeSettings
 * and changedKeys all walk that table, so a setting added as a row is read, written and compared
 * without further code. saveSettingsFile joins them to the disk: it reads the file afresh, changes
 * the chosen keys and saves. The rest finds a stored voice again in a changed voice list and
 * decides where the settings file lives.
 */
#include "SettingsFile.h"

#include "Convert.h"
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Error.h"
#include "FileNames.h"
#include "ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <variant>

namespace zv {

namespace {

using Member =
    std::variant<int SettingsRecord::*, bool SettingsRecord::*, QString SettingsRecord::*>;

// The variant's alternative decides how the value is read and written: as a number, as 0 or 1, or
// as text. `path` and `folded` matter for text only, `min` and `max` for numbers only; a row that
// gives no limits accepts the whole int range.
struct KeyRow {
    SettingKey key;
    const char* section;
    const char* name;
    Member member;
    bool path = false;  // a path the code page cannot hold is stored as a "file:" URL
    bool folded = false;  // letters the code page lacks are stored in their nearest form
    int min = std::numeric_limits<int>::min(), max = std::numeric_limits<int>::max();
};

constexpr int kOffsetMin = kDialogOffsetMin, kOffsetMax = kDialogOffsetMax;

// The rows must stand in the order of SettingKey, because row() uses the key as an index. A row
// out of place would give settingSection and settingName another key's names.
const KeyRow kKeys[kSettingKeyCount] = {
    {SettingKey::Voice, "TTS", "Voice", &SettingsRecord::Voice},
    {SettingKey::VoiceName, "TTS", "VoiceName", &SettingsRecord::VoiceName, false, true},
    {SettingKey::Rate, "TTS", "Rate", &SettingsRecord::Rate},
    {SettingKey::Volume, "TTS", "Volume", &SettingsRecord::Volume},
    {SettingKey::Pitch, "TTS", "Pitch", &SettingsRecord::Pitch},
    {SettingKey::Format, "TTS", "Format", &SettingsRecord::Format},
    {SettingKey::Kachectvo, "TTS", "Kachectvo", &SettingsRecord::Kachectvo},
    {SettingKey::Normalise, "TTS", "Normalise", &SettingsRecord::Normalise},
    {SettingKey::Loudness, "TTS", "Loudness", &SettingsRecord::Loudness},
    {SettingKey::FileCut, "File", "FileCut", &SettingsRecord::FileCut},
    {SettingKey::Step, "File", "Step", &SettingsRecord::Step},
    {SettingKey::ByChapters, "File", "ByChapters", &SettingsRecord::ByChapters},
    {SettingKey::Subtitles, "File", "Subtitles", &SettingsRecord::Subtitles},
    {SettingKey::V_Nastroiki, "Vid", "V_Nastroiki", &SettingsRecord::V_Nastroiki},
    {SettingKey::V_NastroikiTage, "Vid", "V_NastroikiTage", &SettingsRecord::V_NastroikiTage},
    {SettingKey::V_MemoTemp, "Vid", "V_MemoTemp", &SettingsRecord::V_MemoTemp},
    {SettingKey::LoadLastProject, "Vid", "LoadLastProject", &SettingsRecord::LoadLastProject},
    {SettingKey::LastLoadProject_FileName, "Vid", "LastLoadProject_FileName",
     &SettingsRecord::LastLoadProject_FileName, true},
    {SettingKey::Font, "Memo", "Font", &SettingsRecord::Font},
    {SettingKey::Color, "Memo", "Color", &SettingsRecord::Color},
    {SettingKey::ElanDic_FileName, "Path", "ElanDic_FileName", &SettingsRecord::ElanDic_FileName,
     true},
    {SettingKey::DialogOn, "Dialog", "On", &SettingsRecord::DialogOn},
    {SettingKey::DialogAuthor, "Dialog", "Author", &SettingsRecord::DialogAuthor, false, false,
     kOffsetMin, kOffsetMax},
    {SettingKey::DialogSpeech, "Dialog", "Speech", &SettingsRecord::DialogSpeech, false, false,
     kOffsetMin, kOffsetMax},
    {SettingKey::DialogRemark, "Dialog", "Remark", &SettingsRecord::DialogRemark, false, false,
     kOffsetMin, kOffsetMax},
    {SettingKey::DialogPause, "Dialog", "Pause", &SettingsRecord::DialogPause, false, false, 0,
     kDialogPauseMax},
    {SettingKey::DialogSpeechVoice, "Dialog", "SpeechVoice", &SettingsRecord::DialogSpeechVoice,
     false, true},
    {SettingKey::PauseParagraph, "Pause", "Paragraph", &SettingsRecord::PauseParagraph, false,
     false, 0, kPauseMax},
    {SettingKey::PauseBeforeChapter, "Pause", "BeforeChapter", &SettingsRecord::PauseBeforeChapter,
     false, false, 0, kPauseMax},
    {SettingKey::PauseAfterChapter, "Pause", "AfterChapter", &SettingsRecord::PauseAfterChapter,
     false, false, 0, kPauseMax},
};

const KeyRow& row(SettingKey key) { return kKeys[std::size_t(key)]; }

// An integer as the run-time library reads one; anything else gives the default.
int readInteger(const IniFile& ini, const char* section, const char* name, int fallback) {
    const std::optional<std::string> text = ini.readString(section, name);
    if (!text) return fallback;
    try {
        // Text that is no integer makes strToInt raise an Error, which here only means the
        // default: a damaged line does not stop the settings from loading.
        return strToInt(fromCp1251(*text));
    } catch (const Error&) {
        return fallback;
    }
}

// A voice's name as the file gives it back ("Māori" is stored as "Maori").
QString storedName(const QString& name) { return foldToCp1251(name); }

// The list's names are folded before comparing, since VoiceName may have come from the file, where
// it was stored folded. The index is checked against the list first, as the list may have become
// shorter.
bool nameAtStoredIndex(const SettingsRecord& s, const QStringList& voices) {
    return s.Voice >= 0 && s.Voice < voices.size() && storedName(voices[s.Voice]) == s.VoiceName;
}

// When several voices fold to the same name, the first one wins.
qsizetype indexOfName(const SettingsRecord& s, const QStringList& voices) {
    for (qsizetype i = 0; i < voices.size(); ++i)
        if (storedName(voices[i]) == s.VoiceName) return i;
    return -1;
}

// A static inside the function is built at its first use, so the override may be set at any point
// of start-up.
QString& locationOverride() {
    static QString path;
    return path;
}

}  // namespace

// The index is kept while the name still stands there, which also keeps the right one of two
// voices with equal names. Otherwise the name decides: with index 2 stored and the name now at 0,
// the result is 0. If the name is nowhere, the stored index comes back as it is, possibly outside
// the list, so callers need storedVoiceMissing as well.
int storedVoiceIndex(const SettingsRecord& s, const QStringList& voices) {
    if (s.VoiceName.isEmpty() || nameAtStoredIndex(s, voices)) return s.Voice;
    const qsizetype byName = indexOfName(s, voices);
    return byName >= 0 ? int(byName) : s.Voice;
}

bool storedVoiceMissing(const SettingsRecord& s, const QStringList& voices) {
    return !s.VoiceName.isEmpty() && indexOfName(s, voices) < 0;
}

// Also true when the voice is still there but at another index, where storedVoiceMissing is false.
// Without a stored name neither can tell, and both give false.
bool voiceListChanged(const SettingsRecord& s, const QStringList& voices) {
    return !s.VoiceName.isEmpty() && !nameAtStoredIndex(s, voices);
}

const char* settingSection(SettingKey key) { return row(key).section; }
const char* settingName(SettingKey key) { return row(key).name; }

SettingsRecord readSettings(const IniFile& ini) {
    SettingsRecord s;
    for (const KeyRow& r : kKeys) {
        if (auto m = std::get_if<int SettingsRecord::*>(&r.member)) {
            // The member still holds its default here, which serves as the fallback. A value
            // outside the limits moves to the nearest one: a paragraph pause of -5 is read as 0.
            s.*(*m) = std::clamp(readInteger(ini, r.section, r.name, s.*(*m)), r.min, r.max);
        } else if (auto b = std::get_if<bool SettingsRecord::*>(&r.member)) {
            s.*(*b) = readInteger(ini, r.section, r.name, s.*(*b) ? 1 : 0) != 0;
        } else {
            auto t = std::get<QString SettingsRecord::*>(r.member);
            // A missing key keeps the default, but a key with an empty value sets an empty text.
            if (const std::optional<std::string> text = ini.readString(r.section, r.name))
                s.*t = r.path ? decodeProjectPath(*text) : fromCp1251(*text);
        }
    }
    // Has no row in the table, so writeSettings and changedKeys pass over it, and a save leaves
    // its line in the file alone.
    s.ReadAlongWords = readInteger(ini, "File", "ReadAlongWords", 0) != 0;
    return s;
}

void writeSettings(IniFile& ini, const SettingsRecord& s, const SettingKeys& keys) {
    for (const KeyRow& r : kKeys) {
        // Keys not asked for are left untouched, so a value changed in the file by someone else
        // survives the save.
        if (!keys.has(r.key)) continue;
        std::string value;
        if (auto m = std::get_if<int SettingsRecord::*>(&r.member))
            value = std::to_string(s.*(*m));
        else if (auto b = std::get_if<bool SettingsRecord::*>(&r.member))
            value = std::string(s.*(*b) ? "1" : "0");
        else if (r.path)
            value = encodeProjectPath(s.*std::get<QString SettingsRecord::*>(r.member));
        else if (r.folded)
            value = toCp1251(storedName(s.*std::get<QString SettingsRecord::*>(r.member)));
        else
            value = toCp1251(s.*std::get<QString SettingsRecord::*>(r.member));
        ini.writeString(r.section, r.name, value);
    }
}

SettingKeys changedKeys(const SettingsRecord& a, const SettingsRecord& b) {
    SettingKeys out;
    for (const KeyRow& r : kKeys) {
        // Texts are compared as they are in memory, not as stored: "Māori" and "Maori" count as a
        // change although both are written alike.
        const bool same = std::visit([&](auto m) { return a.*m == b.*m; }, r.member);
        if (!same) out.add(r.key);
    }
    return out;
}

void saveSettingsFile(const QString& path, const SettingsRecord& settings,
                      const SettingKeys& keys, const std::function<void(IniFile&)>& alsoWrite) {
    // The file as it is now: another run, or the user, may have changed it meanwhile.
    const QFileInfo existing(path);
    // An unreadable file would be read as empty, and the save would then drop every line but the
    // ones written here.
    if (existing.exists() && !existing.isReadable())
        throw Error(QStringLiteral("Unable to write to %1").arg(path));
    IniFile ini = IniFile::read(path);
    writeSettings(ini, settings, keys);
    // Runs after the settings are in place and before the only save, so its changes reach the disk
    // together with them. An empty function is allowed.
    if (alsoWrite) alsoWrite(ini);
    ini.save(path);
}

QString settingsFileLocation() {
    if (!locationOverride().isEmpty()) return locationOverride();
    return settingsFileLocationFor(QCoreApplication::applicationFilePath());
}

QStringList defaultSystemFolders() {
    return {QStringLiteral("/usr"), QStringLiteral("/opt"), QStringLiteral("/bin")};
}

bool inSystemFolder(const QString& folder, const QStringList& systemFolders) {
    const QString written = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Both forms are tested, so a folder reached through a symbolic link counts when either the
    // link or its target lies in a system folder.
    const QString resolved = QFileInfo(written).canonicalFilePath();  // empty when missing
    auto under = [&](const QString& path) {
        if (path.isEmpty()) return false;
        for (const QString& root : systemFolders) {
            const QString r = QDir::cleanPath(root);
            // The slash keeps the match to whole folder names: "/usr/bin" lies under "/usr", but
            // "/usrdata" does not.
            if (path == r || path.startsWith(r + u'/')) return true;
        }
        return false;
    };
    return under(written) || under(resolved);
}

QString settingsFileLocationFor(const QString& program, const QStringList& systemFolders) {
    if (!program.isEmpty()) {
        const QString beside = changeFileExtension(program, QStringLiteral(".INI"));
        // A settings file beside the program is used only if it is already there; it is never
        // chosen for creation. In a system folder it is passed over even when present, and the
        // user's configuration folder is used.
        if (QFileInfo(beside).isFile() && !inSystemFolder(QFileInfo(program).absolutePath(), systemFolders))
            return beside;
    }
    return xdgAppFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/zvuchar.INI");
}

// An empty path takes the override away, because settingsFileLocation treats an empty one as not
// set.
void setSettingsFileLocationOverride(const QString& path) { locationOverride() = path; }
QString settingsFileLocationOverride() { return locationOverride(); }

}  // namespace zv
