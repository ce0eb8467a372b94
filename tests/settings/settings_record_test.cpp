// The settings record: the thirty keys with their kinds and defaults, the font text,
// the colour values, the file's location, and bad input.
#include "ColorValue.h"
#include "Error.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "FontText.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace zv;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

// Apart from ByChapters, the values here differ from the defaults, so a key that reading passed
// over would show up when the record is written again. The escapes are letters in the file's
// Cyrillic code page: \xc0\xed\xed\xe0 is Анна. Keys and sections stand in the order in which
// writeSettings puts them, since ReadThenWriteGivesTheSameFile compares whole files.
const char* const kAllKeys =
    "[TTS]\r\nVoice=2\r\nVoiceName=\xc0\xed\xed\xe0\r\nRate=-3\r\nVolume=55\r\nPitch=4\r\nFormat=3\r\nKachectvo=1\r\nNormalise=0\r\nLoudness=0\r\n"
    "[File]\r\nFileCut=0\r\nStep=abc\r\nByChapters=0\r\nSubtitles=1\r\n"
    "[Vid]\r\nV_Nastroiki=0\r\nV_NastroikiTage=1\r\nV_MemoTemp=0\r\nLoadLastProject=1\r\n"
    "LastLoadProject_FileName=/home/u/\xca\xed\xe8\xe3\xe0.zvc\r\n"
    "[Memo]\r\nFont=-16777208|-16|Arial|0|96|12|ynyn\r\nColor=255\r\n"
    "[Path]\r\nElanDic_FileName=/d/exc_rus.txt\r\n"
    "[Dialog]\r\nOn=1\r\nAuthor=-1\r\nSpeech=4\r\nRemark=-3\r\nPause=250\r\n"
    "SpeechVoice=\xc0\xeb\xe5\xea\xf1\xe0\xed\xe4\xf0\r\n"
    "[Pause]\r\nParagraph=300\r\nBeforeChapter=1000\r\nAfterChapter=700\r\n";

TEST(SettingsRecord, DefaultsWhenNothingIsStored) {
    const SettingsRecord s = readSettings(IniFile());
    EXPECT_EQ(s.Voice, 1);
    EXPECT_EQ(s.VoiceName, "");
    EXPECT_EQ(s.Rate, 0);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Pitch, 0);
    EXPECT_EQ(s.Format, 1);
    EXPECT_EQ(s.Kachectvo, 4);
    EXPECT_TRUE(s.Normalise);
    EXPECT_TRUE(s.Loudness);
    EXPECT_TRUE(s.FileCut);
    // Step is kept as text, not as a number, which is why "abc" is a legal stored value in other
    // tests.
    EXPECT_EQ(s.Step, "10000");
    EXPECT_FALSE(s.Subtitles);
    EXPECT_TRUE(s.V_Nastroiki);
    EXPECT_FALSE(s.V_NastroikiTage);
    EXPECT_TRUE(s.V_MemoTemp);
    EXPECT_FALSE(s.LoadLastProject);
    EXPECT_EQ(s.LastLoadProject_FileName, "");
    EXPECT_EQ(s.Font, "-16777208|-11|MS Sans Serif|0|96|8|nnnn");
    EXPECT_EQ(s.Color, -16777211);
    // The front of this path is left open because it depends on where the program's data lives for
    // the current user.
    EXPECT_TRUE(s.ElanDic_FileName.endsWith("/zvuchar/exc_rus.txt"));
    EXPECT_FALSE(s.DialogOn);
    EXPECT_EQ(s.DialogAuthor, 0);
    EXPECT_EQ(s.DialogSpeech, 3);
    EXPECT_EQ(s.DialogRemark, -2);
    EXPECT_EQ(s.DialogPause, 500);
    EXPECT_EQ(s.DialogSpeechVoice, "");
    EXPECT_EQ(s.PauseParagraph, 400);
    EXPECT_EQ(s.PauseBeforeChapter, 1500);
    EXPECT_EQ(s.PauseAfterChapter, 800);
}

TEST(SettingsRecord, WritesEveryKeyInSevenSectionsInTheirOrder) {
    IniFile ini;
    SettingsRecord s;
    // The default of this key varies with the machine, so a fixed path is needed before the whole
    // file can be compared byte for byte.
    s.ElanDic_FileName = "/d/exc_rus.txt";
    writeSettings(ini, s, SettingKeys::all());
    // Empty texts are written as a bare "VoiceName=" and are not left out. That matters on
    // reading, where a key that is present but empty differs from a missing one.
    EXPECT_EQ(ini.bytes(),
              "[TTS]\r\nVoice=1\r\nVoiceName=\r\nRate=0\r\nVolume=100\r\nPitch=0\r\nFormat=1\r\nKachectvo=4\r\nNormalise=1\r\nLoudness=1\r\n"
              "[File]\r\nFileCut=1\r\nStep=10000\r\nByChapters=0\r\nSubtitles=0\r\n"
              "[Vid]\r\nV_Nastroiki=1\r\nV_NastroikiTage=0\r\nV_MemoTemp=1\r\nLoadLastProject=0\r\n"
              "LastLoadProject_FileName=\r\n"
              "[Memo]\r\nFont=-16777208|-11|MS Sans Serif|0|96|8|nnnn\r\nColor=-16777211\r\n"
              "[Path]\r\nElanDic_FileName=/d/exc_rus.txt\r\n"
              "[Dialog]\r\nOn=0\r\nAuthor=0\r\nSpeech=3\r\nRemark=-2\r\nPause=500\r\nSpeechVoice=\r\n"
              "[Pause]\r\nParagraph=400\r\nBeforeChapter=1500\r\nAfterChapter=800\r\n");
}

// Values out of their ranges in the file are taken to the nearer end; what is no number
// takes the default.
TEST(SettingsRecord, DialogueValuesAreClamped) {
    struct Case {
        const char* stored;
        int author, speech, remark, pause, paragraph, before;
    };
    // The rows show the ends of the ranges: -10 to 10 for the three dialogue values, 0 to 5000 for
    // Pause. In the first row -11 becomes -10, 99 becomes 10 and 5001 becomes 5000. In the third,
    // -5 becomes 0 and 20000 becomes 10000.
    const Case cases[] = {
        {"Author=-11\r\nSpeech=99\r\nRemark=10\r\nPause=5001\r\n", -10, 10, 10, 5000, 400, 1500},
        {"Author=x\r\nSpeech=\r\nRemark=-10\r\nPause=-1\r\n", 0, 3, -10, 0, 400, 1500},
        {"[Pause]\r\nParagraph=-5\r\nBeforeChapter=20000\r\n", 0, 3, -2, 500, 0, 10000},
    };
    for (const Case& c : cases) {
        // The [Dialog] header is put before each text. The third text opens [Pause] at once, which
        // leaves [Dialog] empty, so its four values are the defaults 0, 3, -2 and 500.
        const SettingsRecord s = readSettings(IniFile{"[Dialog]\r\n" + std::string(c.stored)});
        EXPECT_EQ(s.DialogAuthor, c.author) << c.stored;
        EXPECT_EQ(s.DialogSpeech, c.speech) << c.stored;
        EXPECT_EQ(s.DialogRemark, c.remark) << c.stored;
        EXPECT_EQ(s.DialogPause, c.pause) << c.stored;
        EXPECT_EQ(s.PauseParagraph, c.paragraph) << c.stored;
        EXPECT_EQ(s.PauseBeforeChapter, c.before) << c.stored;
    }
}

TEST(SettingsRecord, ReadThenWriteGivesTheSameFile) {
    const IniFile stored{std::string(kAllKeys)};
    const SettingsRecord s = readSettings(stored);
    EXPECT_EQ(s.Voice, 2);
    EXPECT_EQ(s.VoiceName, QStringLiteral("Анна"));
    EXPECT_EQ(s.Rate, -3);
    EXPECT_FALSE(s.FileCut);
    EXPECT_TRUE(s.Subtitles);
    EXPECT_FALSE(s.Normalise);
    EXPECT_FALSE(s.Loudness);
    EXPECT_EQ(s.Step, "abc");
    EXPECT_EQ(s.LastLoadProject_FileName, QStringLiteral("/home/u/Книга.zvc"));
    EXPECT_TRUE(s.DialogOn);
    EXPECT_EQ(s.DialogAuthor, -1);
    EXPECT_EQ(s.DialogSpeech, 4);
    EXPECT_EQ(s.DialogRemark, -3);
    EXPECT_EQ(s.DialogPause, 250);
    EXPECT_EQ(s.DialogSpeechVoice, QStringLiteral("Александр"));
    EXPECT_EQ(s.PauseParagraph, 300);
    EXPECT_EQ(s.PauseBeforeChapter, 1000);
    EXPECT_EQ(s.PauseAfterChapter, 700);
    // Writing into an empty IniFile means that nothing of the stored text can carry over: what
    // matches below was rebuilt from the record alone. The byte comparison also covers the keys
    // not checked by hand above, such as Font and Color.
    IniFile again;
    writeSettings(again, s, SettingKeys::all());
    EXPECT_EQ(again.bytes(), kAllKeys);
    EXPECT_TRUE(changedKeys(s, readSettings(again)).none());
}

// [File] ReadAlongWords is read as a boolean key is, and no writing of the settings puts it
// into the file: no control sets it, and a file that has it keeps it as the user wrote it.
TEST(SettingsRecord, ReadAlongWordsIsReadAndNeverWritten) {
    const struct {
        const char* file;
        bool words;
    } cases[] = {
        {"", false},
        {"[File]\r\nReadAlongWords=1\r\n", true},
        {"[File]\r\nReadAlongWords=2\r\n", true},
        {"[File]\r\nReadAlongWords=0\r\n", false},
        {"[File]\r\nReadAlongWords=yes\r\n", false},
        {"[TTS]\r\nReadAlongWords=1\r\n", false},
    };
    for (const auto& c : cases) {
        IniFile ini{std::string_view(c.file)};
        SettingsRecord s = readSettings(ini);
        EXPECT_EQ(s.ReadAlongWords, c.words) << c.file;
        // The value is turned round before writing, so a write that included this key would change
        // the file's text and be noticed.
        s.ReadAlongWords = !s.ReadAlongWords;
        writeSettings(ini, s, SettingKeys::all());
        // The comparison is with a fresh parse of the same text. Where the key was absent both
        // sides hold no value, so adding the key would fail the test just as altering it would.
        EXPECT_EQ(ini.readString("File", "ReadAlongWords"),
                  IniFile(std::string_view(c.file)).readString("File", "ReadAlongWords"))
            << c.file;
    }
}

// The stored voice among those installed now: by its name when a voice of that name is
// there, else by its index; and whether the list is not the one the settings were saved with.
TEST(SettingsRecord, TheStoredVoiceByNameWhenTheInstalledVoicesChange) {
    const QStringList saved{"Александр", "Анна", "Русский", "Русский женский"};
    const QStringList espeakOnly{"Русский", "Русский мужской", "Русский женский"};
    const QStringList twice{"Русский", "Анна", "Русский"};
    const struct {
        const char* what;
        int voice;
        QString name;
        QStringList voices;
        int chosen;
        bool changed;
        // A missing voice still yields the stored index, even one past the end: 9 stays 9 with
        // three voices installed. Callers have to check the range, and -1 for no voice passes
        // through as well.
        bool missing;
    } cases[] = {
        {"the list it was saved with", 3, "Русский женский", saved, 3, false, false},
        {"the voice moved", 3, "Русский женский", espeakOnly, 2, true, false},
        {"the voice removed: the index", 1, "Анна", espeakOnly, 1, true, true},
        {"removed, the index past the list", 9, "Анна", espeakOnly, 9, true, true},
        {"no name stored: the index", 2, "", espeakOnly, 2, false, false},
        {"no voice stored", -1, "", saved, -1, false, false},
        {"a repeated name: the one at the index", 2, "Русский", twice, 2, false, false},
        {"a repeated name elsewhere: the first", 3, "Русский", twice, 0, true, false},
        {"names match exactly", 0, "анна", saved, 0, true, true},
        {"no voice installed", 1, "Анна", {}, 1, true, true},
        // What the file gives back of a name the code page cannot hold.
        {"a letter the code page lacks", 0, "Maori", {"Русский", "Māori"}, 1, true, false},
    };
    // The list counts as changed when a stored name is not found at the stored index. In "the
    // voice moved", index 3 is past the end of espeakOnly and the name stands at 2, so the choice
    // is 2, changed but not missing. With an empty name there is nothing to compare and both flags
    // stay false. For a repeated name the stored index wins if it fits, otherwise the first match
    // does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord s;
        s.Voice = c.voice;
        s.VoiceName = c.name;
        EXPECT_EQ(storedVoiceIndex(s, c.voices), c.chosen);
        EXPECT_EQ(voiceListChanged(s, c.voices), c.changed);
        EXPECT_EQ(storedVoiceMissing(s, c.voices), c.missing);
    }
    // Saved with a name the code page cannot hold, and read back: the same voice, unmoved.
    const QStringList voices{"Русский", "Māori", "Norwegian Bokmål"};
    // "Māori" and "Norwegian Bokmål" come back from the file with letters altered. The installed
    // names must be compared in the form the file would give them, otherwise an unchanged list
    // would be reported as changed.
    for (int i = 0; i < int(voices.size()); ++i) {
        SettingsRecord s;
        s.Voice = i;
        s.VoiceName = voices[i];
        IniFile ini;
        writeSettings(ini, s, SettingKeys::all());
        const SettingsRecord back = readSettings(ini);
        EXPECT_EQ(storedVoiceIndex(back, voices), i);
        EXPECT_FALSE(voiceListChanged(back, voices)) << voices[i].toStdString();
        EXPECT_FALSE(storedVoiceMissing(back, voices)) << voices[i].toStdString();
    }
}

// Each row states all three results, so a key its text leaves out must show its default: Voice 1,
// FileCut true, Rate 0.
struct ValueCase {
    const char* what;
    const char* file;
    int voice;
    bool fileCut;
    int rate;
};

TEST(SettingsRecord, IntegerAndBooleanValues) {
    // Numbers may be written as 0x10 (16) or $A (10), with a sign, or in quotes with blanks in
    // front. Text after the digits or a value too large for an integer gives the default, not a
    // part of the number or the nearest limit. Rate 25 stays 25: unlike the dialogue values, it is
    // not clamped on reading.
    const ValueCase cases[] = {
        {"FileCut 2 is true", "[File]\r\nFileCut=2\r\n", 1, true, 0},
        {"FileCut 0 is false", "[File]\r\nFileCut=0\r\n", 1, false, 0},
        {"FileCut yes is the default", "[File]\r\nFileCut=yes\r\n[TTS]\r\nVoice=1\r\n", 1, true, 0},
        {"FileCut empty is the default", "[File]\r\nFileCut=\r\n", 1, true, 0},
        {"Rate 25 is read as it stands", "[TTS]\r\nRate=25\r\n", 1, true, 25},
        {"hexadecimal", "[TTS]\r\nVoice=0x10\r\nRate=$A\r\n", 16, true, 10},
        {"too large for an integer", "[TTS]\r\nVoice=99999999999999999999\r\n", 1, true, 0},
        {"signs", "[TTS]\r\nVoice=+3\r\nRate=-10\r\n", 3, true, -10},
        {"blank in front, quoted", "[TTS]\r\nVoice=\"  7\"\r\n", 7, true, 0},
        {"trailing text", "[TTS]\r\nVoice=3x\r\n", 1, true, 0},
        {"-1, no voice", "[TTS]\r\nVoice=-1\r\n", -1, true, 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsRecord s = readSettings(IniFile(c.file));
        EXPECT_EQ(s.Voice, c.voice);
        EXPECT_EQ(s.FileCut, c.fileCut);
        EXPECT_EQ(s.Rate, c.rate);
    }
}

TEST(SettingsRecord, PathsTheCodePageCannotHoldSurviveAsUrls) {
    SettingsRecord s;
    // The Greek folder name has no place in the code page, while the Cyrillic path on the next
    // line fits it. One record therefore exercises both ways of storing a path.
    s.LastLoadProject_FileName = QStringLiteral("/home/u/Βιβλίο/книга.zvc");
    s.ElanDic_FileName = QStringLiteral("/d/Словарь/exc_rus.txt");
    IniFile ini;
    writeSettings(ini, s, SettingKeys::all());
    EXPECT_EQ(ini.readString("Path", "ElanDic_FileName"),
              std::string("/d/\xd1\xeb\xee\xe2\xe0\xf0\xfc/exc_rus.txt"));
    // The prefix tells the reader which form was used, and its seven characters are all that is
    // fixed here. The round trip below shows that the rest decodes to the same path.
    EXPECT_EQ(ini.readString("Vid", "LastLoadProject_FileName").value_or("").substr(0, 7),
              "file://");
    const SettingsRecord back = readSettings(ini);
    EXPECT_EQ(back.LastLoadProject_FileName, s.LastLoadProject_FileName);
    EXPECT_EQ(back.ElanDic_FileName, s.ElanDic_FileName);
}

// The defaults stand in for missing keys, not for empty ones: "Step=" gives an empty text here,
// although a file without the key gives 10000.
TEST(SettingsRecord, TextsPresentButEmptyAreEmpty) {
    const SettingsRecord s = readSettings(
        IniFile("[File]\r\nStep=\r\n[Memo]\r\nFont=\r\n[Path]\r\nElanDic_FileName=\r\n"));
    EXPECT_EQ(s.Step, "");
    EXPECT_EQ(s.Font, "");
    EXPECT_EQ(s.ElanDic_FileName, "");
}

TEST(SettingsRecord, BadFilesGiveTheDefaultsOrWhatCouldBeRead) {
    std::string garbage;
    // The bytes are the same on each run. As 131 is odd, any 256 steps in a row go through each
    // byte value once, so the text contains NULs, line ends and brackets: i = 2 gives 269 % 256 =
    // 13, a carriage return.
    for (int i = 0; i < 70000; ++i) garbage += char((i * 131 + 7) % 256);
    std::string huge = "[TTS]\r\nRate=5\r\n";
    while (huge.size() < 10'000'000) huge += "[Junk]\r\nsome key = some value\r\n; comment\r\n";
    // Rate stands at the start and Step at the very end, with more than ten million bytes of junk
    // between, so a reader that stopped early would miss Step.
    huge += "[File]\r\nStep=77\r\n";
    const struct {
        const char* what;
        std::string file;
        int rate;
        QString step;
    } cases[] = {
        {"garbage bytes", garbage, 0, "10000"},
        {"garbage then keys", garbage + "\r\n[TTS]\r\nRate=3\r\n", 3, "10000"},
        {"10 MB", huge, 5, "77"},
        {"a line of 100,000 characters",
         "[TTS]\r\nRate=" + std::string(100000, '9') +
             "\r\n[File]\r\nStep=" + std::string(100000, 'x') + "\r\n",
         0, QString(2047, u'x')},
        {"a missing ]", "[TTS\r\nRate=4\r\n[File]\r\nStep=1\r\n", 0, "1"},
        {"NUL bytes",
         std::string("[TTS]\r\nRate=\0"
                     "4\r\n\0\0[File]\r\nStep=2\r\n",
                     34),
         0, "10000"},
    };
    // Damage costs just the values it touches. The 100,000 nines are no integer, so Rate is 0,
    // while the long Step is cut to 2047 characters. "[TTS" without its bracket opens no section,
    // so Rate=4 is not found, yet [File] after it is read. The NUL text needs its length, 34,
    // spelled out because the string would otherwise end at the first NUL, and neither of its
    // values is taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsRecord s = readSettings(IniFile(c.file));
        EXPECT_EQ(s.Rate, c.rate);
        EXPECT_EQ(s.Step, c.step);
    }
}

TEST(SettingsFile, SaveWritesOnlyTheGivenKeysIntoTheFileAsItIsNow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zvuchar.INI");
    writeBytes(path,
               "; mine\r\n[tts]\r\nvoice=0\r\nExtra=1\r\n[Memo]\r\nColor=255\r\n[Mine]\r\nk=v\r\n");
    SettingsRecord s;
    s.Voice = 2;
    // Color differs from the 255 in the file but is not among the keys saved below. Its line must
    // therefore stay as it is.
    s.Color = 0;
    // Names are matched without regard to case: "voice" under "[tts]" gets its new value and keeps
    // its spelling. Rate has no line yet, so it is added at the end of that section, after the
    // unknown key Extra. The comment and the foreign section stay where they were.
    saveSettingsFile(path, s, SettingKeys().add(SettingKey::Voice).add(SettingKey::Rate));
    EXPECT_EQ(readBytes(path), "; "
                               "mine\r\n[tts]\r\nvoice=2\r\nExtra=1\r\nRate=0\r\n[Memo]\r\nColor="
                               "255\r\n[Mine]\r\nk=v\r\n");
}

TEST(SettingsFile, ChangedKeys) {
    SettingsRecord a, b;
    b.Pitch = 3;
    b.Font = "x";
    // Both records start from the same defaults, so just the two fields set above may be reported.
    EXPECT_EQ(changedKeys(a, b), SettingKeys().add(SettingKey::Pitch).add(SettingKey::Font));
}

// Beside the program only when a settings file is already there and the folder is not a
// system one; everywhere else, the user's configuration folder.
TEST(SettingsFile, LocationBesideTheProgramOnlyWithAFileThereOutsideSystemFolders) {
    QTemporaryDir dir;
    const QString config = dir.filePath("config/zvuchar/zvuchar.INI");
    const QString user = dir.filePath("user/bin"), system = dir.filePath("sys/bin");
    const QString linked = dir.filePath("linked");  // a link to the system folder
    // The last folder bears the name a settings file would have. It checks that a mere match of
    // the name is not enough: the thing beside the program has to be a file.
    ASSERT_TRUE(QDir().mkpath(user) && QDir().mkpath(system) && QDir().mkpath(user + "/dir.INI"));
    ASSERT_TRUE(QFile::link(system, linked));
    // The list holds the parent "sys", while the program lies in "sys/bin", so folders below a
    // listed one must count too.
    const QStringList systemFolders{dir.filePath("sys")};
    const struct {
        const char* what;
        QString program;
        bool fileBeside;
        bool beside;  // the expected place: beside the program, or the user's folder
    } cases[] = {
        {"a file there, an ordinary folder", user + "/zvuchar", true, true},
        {"the extension replaced", user + "/zvuchar.bin", true, true},
        {"no file there, an ordinary folder", user + "/other", false, false},
        {"a folder of that name is no settings file", user + "/dir", false, false},
        {"a file there, a system folder", system + "/zvuchar", true, false},
        {"no file there, a system folder", system + "/other", false, false},
        {"a file there, a system folder reached through a link", linked + "/linked", true, false},
    };
    // The variable belongs to the whole process and later tests may depend on it, so its value is
    // kept and put back below. The ASSERT checks come before the change; a failed EXPECT does not
    // leave the test, so the restoring is reached.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ini = changeFileExtension(c.program, ".INI");
        // Files written for one row remain for the next ones, which is why the rows without a file
        // use another program name. Through the link, linked.INI lands in the system folder
        // itself.
        if (c.fileBeside) writeBytes(ini, "[TTS]\r\n");
        EXPECT_EQ(settingsFileLocationFor(c.program, systemFolders).toStdString(),
                  (c.beside ? ini : config).toStdString());
    }
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(settingsFileLocationFor(user + "/other", systemFolders),
              QDir::homePath() + "/.config/zvuchar/zvuchar.INI");
    // A null QByteArray means that the variable was not set, which is different from set but
    // empty, so it has to be removed and not set to "".
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);

    // The window's location: the test run's own file while one is set.
    const QString runWide = settingsFileLocationOverride();
    setSettingsFileLocationOverride("/tmp/x/zvuchar.INI");
    EXPECT_EQ(settingsFileLocation(), "/tmp/x/zvuchar.INI");
    setSettingsFileLocationOverride(runWide);
}

TEST(SettingsFile, SystemFolders) {
    QTemporaryDir dir;
    const QString link = dir.filePath("to-usr-bin");
    ASSERT_TRUE(QFile::link("/usr/bin", link));
    // Whole folder names are compared, not leading characters: /usr2/bin and /optional are no
    // system folders. Paths are resolved first, so /usr/bin/../../tmp counts as /tmp and a link to
    // /usr/bin counts as its target.
    const struct {
        QString folder;
        bool system;
    } cases[] = {
        {"/usr", true},           {"/usr/bin", true},         {"/usr/local/bin", true},
        {"/opt/zvuchar/bin", true}, {"/bin", true},           {"/usr/", true},
        {"/usr2/bin", false},     {"/optional", false},       {"/home/u/usr/bin", false},
        {"/", false},             {"/usr/bin/../../tmp", false}, {dir.path(), false},
        {link, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inSystemFolder(c.folder), c.system) << c.folder.toStdString();
}

// ---- Font text ---------------------------------------------------------------------------

TEST(FontText, DefaultDescribesTheStartFont) {
    EXPECT_EQ(FontToText(FontDescription{}), kDefaultFontText);
    FontDescription f;
    // The name is spoiled first, so the comparison below holds just if TextToFont really writes
    // it.
    f.name = "x";
    TextToFont(kDefaultFontText, f);
    EXPECT_EQ(f, FontDescription{});
}

// The height is minus size times pixels per inch over 72, rounded to the nearest integer with
// halves going away from zero. Size 9 at 100 gives 12.5 and so -13, and size -9 gives 13. Plain
// truncation would give -12 and 12.
TEST(FontText, HeightFromSizeHalvesAwayFromZero) {
    EXPECT_EQ(fontHeightFor(8, 96), -11);  // 10.67
    EXPECT_EQ(fontHeightFor(12, 96), -16);
    EXPECT_EQ(fontHeightFor(3, 12), -1);    // 0.5
    EXPECT_EQ(fontHeightFor(9, 100), -13);  // 12.5
    EXPECT_EQ(fontHeightFor(-9, 100), 13);
    EXPECT_EQ(fontHeightFor(0, 96), 0);
}

struct FontCase {
    const char* what;
    const char* text;
    const char* error;         // nullptr: no error
    FontDescription expected;  // what the font holds afterwards
};

// The arguments follow the order of the fields in the text form, and the four styles are off
// unless given.
FontDescription font(int color, int height, const char* name, int pitch, int ppi, int size,
                     bool b = false, bool i = false, bool u = false, bool s = false) {
    return {color, height, QString::fromUtf8(name), pitch, ppi, size, b, i, u, s};
}

TEST(FontText, TextToFontCases) {
    // The starting font has all styles on and unusual numbers, so a field that was left alone can
    // be told from one that was read or reset.
    const FontDescription start = font(1, 2, "Start", 1, 72, 2, true, true, true, true);
    // The stored height is replaced once the size is read: 10 at 120 pixels per inch is 16.67, so
    // -99 becomes -17. In "8||yyy" the second bar takes the place of the bold letter, so bold is
    // off and the other three are on. Fields are stored one by one as they are read: when "big"
    // fails as the size, colour, height, name, pitch and pixels per inch are already the new ones,
    // while size and styles keep their old values.
    const FontCase cases[] = {
        {"Arial 12 bold underlined", "-16777208|-11|Arial|0|96|12|ynyn", nullptr,
         font(-16777208, -16, "Arial", 0, 96, 12, true, false, true, false)},
        {"empty leaves the font", "", nullptr, start},
        {"size decides the height", "0|-99|Times|2|120|10|nnny", nullptr,
         font(0, -17, "Times", 2, 120, 10, false, false, false, true)},
        {"repeated | count as one", "||255|||-11||Courier New|0|96|9|yyyy", nullptr,
         font(255, -12, "Courier New", 0, 96, 9, true, true, true, true)},
        {"the letters start right after the size's |", "0|0|A|0|96|8||yyy", nullptr,
         font(0, -11, "A", 0, 96, 8, false, true, true, true)},
        {"missing letters read as n", "0|0|A|0|96|8|y", nullptr, font(0, -11, "A", 0, 96, 8, true)},
        {"no letters at all", "0|0|A|0|96|8", nullptr, font(0, -11, "A", 0, 96, 8)},
        {"other letters leave a style off", "0|0|A|0|96|8|Yxy?", nullptr,
         font(0, -11, "A", 0, 96, 8, false, false, true, false)},
        {"bad colour", "red|-11|Arial|0|96|12|ynyn", "'red' is not a valid integer value", start},
        {"bad size keeps what came before", "5|-20|Arial|2|96|big|ynyn",
         "'big' is not a valid integer value",
         font(5, -20, "Arial", 2, 96, 2, true, true, true, true)},
        {"too few fields", "5|-20|Arial", "'' is not a valid integer value",
         font(5, -20, "Arial", 1, 72, 2, true, true, true, true)},
        {"a number too large", "99999999999999999999|0|A|0|96|8|nnnn",
         "'99999999999999999999' is not a valid integer value", start},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        FontDescription f = start;
        // A failed conversion must throw, and the font is still compared afterwards, because what
        // had been stored before the error is part of the expected behaviour.
        if (c.error) {
            try {
                TextToFont(c.text, f);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
        } else {
            TextToFont(c.text, f);
        }
        // The text form carries all ten fields, so comparing texts misses none and prints a
        // readable difference on failure.
        EXPECT_EQ(FontToText(f), FontToText(c.expected));
    }
}

TEST(FontText, QtFontRoundTrip) {
    const FontDescription arial =
        font(kWindowTextColor, -16, "Arial", 0, 96, 12, true, false, true, false);
    const QFont q = fontFor(arial, QFont(), 96);
    EXPECT_EQ(q.family(), "Arial");
    EXPECT_EQ(q.pointSize(), 12);
    EXPECT_TRUE(q.bold() && q.underline() && !q.italic() && !q.strikeOut());
    EXPECT_EQ(describeFont(q, 96), arial);
    // 11 pixels at a screen of 120 pixels per inch.
    EXPECT_DOUBLE_EQ(fontFor(FontDescription{}, QFont(), 120).pointSizeF(), 11 * 72.0 / 120);

    // AppliedFont pairs a description with the Qt font made from it. As long as the font is the
    // same, the original description comes back, so the 120 passed here must not replace its 96
    // pixels per inch. Once the size is altered below, the font is described anew.
    AppliedFont applied{arial, q};
    EXPECT_EQ(applied.describe(q, 120), arial);  // unchanged: kept field for field
    QFont other = q;
    other.setPointSize(20);
    EXPECT_EQ(applied.describe(other, 96).size, 20);
}

// ---- Colours -------------------------------------------------------------------------------

TEST(ColorValue, RgbAndSystemColours) {
    // Both palette entries get colours of their own, so a mix-up of background and text would
    // show.
    QPalette p;
    p.setColor(QPalette::Base, QColor(1, 2, 3));
    p.setColor(QPalette::Text, QColor(4, 5, 6));
    EXPECT_EQ(colorFromValue(kWindowBackgroundColor, p), QColor(1, 2, 3));
    EXPECT_EQ(colorFromValue(kWindowTextColor, p), QColor(4, 5, 6));
    // Red is in the lowest byte of the value and blue in the third: 0x00332211 is red 0x11, green
    // 0x22, blue 0x33. A top byte of 0xFF marks a system colour, which is looked up in the
    // palette.
    EXPECT_EQ(colorFromValue(0x00332211, p), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(colorFromValue(int(0xFF0000FFu), p), QColor(Qt::black));  // no such system colour
    EXPECT_EQ(colorValueOf(QColor(0x11, 0x22, 0x33)), 0x00332211);
    EXPECT_EQ(colorValueOf(QColor(Qt::white)), 16777215);

    // A colour the user has not changed gives back the stored system value, so it goes on
    // following the palette. Converted to plain RGB, (1, 2, 3) would be fixed as 0x030201, or
    // 197121. A different colour is stored as RGB, so pure red is 255.
    const AppliedColor system{kWindowBackgroundColor, QColor(1, 2, 3)};
    EXPECT_EQ(system.valueFor(QColor(1, 2, 3)), kWindowBackgroundColor);
    EXPECT_EQ(system.valueFor(QColor(255, 0, 0)), 255);
}

}  // namespace
