// The settings file's reader and writer: the private-profile rules, case by case.
#include "Error.h"
#include "FileBytes.h"
#include "IniFile.h"
#include "Needs.h"
#include "Tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace zv;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the NUL that ends the literal, and N - 1 drops it. Passing the length keeps the
    // NULs inside: "a\0b" has N = 4 and gives 3 bytes, where the constructor without a length
    // would stop after "a".
    return std::string(literal, N - 1);
}

struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    // Kept apart from an empty value: "Voice=" reads as "", a file without the key as nothing.
    std::optional<std::string> value;  // nothing: the key is missing
};

TEST(IniRead, TheProfileRules) {
    const std::string longValue(3000, 'x');
    // In the Cyrillic row each capital's byte is 0x20 below its small letter's, as cf and ef, so
    // folding ASCII letters alone would fail it. "[File" without its bracket opens nothing, which
    // leaves Step in TTS. A second [TTS] is not searched, even when the first lacks the key. The
    // literal with 12 is split before the 3 because \03 would be read as one octal escape.
    const ReadCase cases[] = {
        {"plain", "[TTS]\r\nVoice=3\r\n", "TTS", "Voice", "3"},
        {"names without regard to case", "[tts]\r\nvoice=3\r\n", "TTS", "Voice", "3"},
        {"Cyrillic names without regard to case", "[\xcf\xd3\xd2\xdc]\r\n\xca\xcb\xde\xd7=1\r\n",
         "\xef\xf3\xf2\xfc", "\xea\xeb\xfe\xf7", "1"},
        {"empty value is empty text", "[TTS]\r\nVoice=\r\n", "TTS", "Voice", ""},
        {"missing key", "[TTS]\r\nRate=1\r\n", "TTS", "Voice", std::nullopt},
        {"missing section", "[File]\r\nVoice=1\r\n", "TTS", "Voice", std::nullopt},
        {"key of another section", "[TTS]\r\n[File]\r\nVoice=1\r\n", "TTS", "Voice", std::nullopt},
        {"key before any section", "Voice=1\r\n[TTS]\r\n", "TTS", "Voice", std::nullopt},
        {"blanks around = and the line", "[TTS]\r\n  Voice \t=  3  \r\n", "TTS", "Voice", "3"},
        {"blanks around the section name", "  [ TTS ]  \r\nVoice=3\r\n", "TTS", "Voice", "3"},
        {"blanks inside a value stay", "[Path]\r\nX=a  b\r\n", "Path", "X", "a  b"},
        {"double quotes dropped", "[Path]\r\nX=\"C:\\a b\"\r\n", "Path", "X", "C:\\a b"},
        {"single quotes dropped", "[Path]\r\nX='a'\r\n", "Path", "X", "a"},
        {"unmatched quotes stay", "[Path]\r\nX=\"a'\r\n", "Path", "X", "\"a'"},
        {"a lone quote stays", "[Path]\r\nX=\"\r\n", "Path", "X", "\""},
        {"quotes inside stay", "[Path]\r\nX=a\"b\"\r\n", "Path", "X", "a\"b\""},
        {"only the first = splits", "[Path]\r\nX=a=b\r\n", "Path", "X", "a=b"},
        {"first of repeated keys", "[TTS]\r\nVoice=1\r\nVoice=2\r\n", "TTS", "Voice", "1"},
        {"first of repeated sections only", "[TTS]\r\nRate=1\r\n[TTS]\r\nVoice=2\r\n", "TTS",
         "Voice", std::nullopt},
        {"comment line is no key", "[TTS]\r\n;Voice=1\r\nVoice=2\r\n", "TTS", "Voice", "2"},
        {"line without = is no key", "[TTS]\r\nVoice\r\n", "TTS", "Voice", std::nullopt},
        {"lone LF line ends", "[TTS]\nRate=1\nVoice=2\n", "TTS", "Voice", "2"},
        {"lone CR line ends", "[TTS]\rRate=1\rVoice=2", "TTS", "Voice", "2"},
        {"last line without an end", "[TTS]\r\nVoice=7", "TTS", "Voice", "7"},
        {"missing ] is no section", "[TTS]\r\nVoice=1\r\n[File\r\nStep=5\r\n", "TTS", "Step", "5"},
        {"text after the last ] ignored", "[TTS] x\r\nVoice=1\r\n", "TTS", "Voice", "1"},
        {"value ends at a NUL byte",
         bytes("[TTS]\r\nVoice=12\0"
               "3\r\n"),
         "TTS", "Voice", "12"},
        {"NUL bytes elsewhere", bytes("a\0b\r\n[TTS]\r\nVoice=4\r\n"), "TTS", "Voice", "4"},
        {"2047 characters of a long value", "[P]\r\nX=" + longValue + "\r\n", "P", "X",
         std::string(2047, 'x')},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The object is built straight from the row's bytes, so these rules are checked without a
        // file on disk.
        EXPECT_EQ(IniFile(c.file).readString(c.section, c.key), c.value);
    }
}

struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniWrite, ReplacesItsLineOrAddsItAndKeepsEveryOtherByte) {
    // A replaced line is written anew: the key as the file spells it, no blanks around =, and CR
    // LF even where the old line ended in LF ("Voice=9\n" becomes "Voice=2\r\n"). A new key goes
    // right after the section's last key, ahead of blank lines and comments that follow it. When
    // the last line has no end, it gets CR LF first, or the added text would run on from it.
    const WriteCase cases[] = {
        {"new file", "", "TTS", "Voice", "1", "[TTS]\r\nVoice=1\r\n"},
        {"replace in place, file's spelling kept", "[tts]\r\n  voice = 3 \r\nRate=0\r\n", "TTS",
         "Voice", "1", "[tts]\r\nvoice=1\r\nRate=0\r\n"},
        {"add after the section's last key", "[TTS]\r\nRate=0\r\n\r\n[File]\r\nStep=1\r\n", "TTS",
         "Voice", "1", "[TTS]\r\nRate=0\r\nVoice=1\r\n\r\n[File]\r\nStep=1\r\n"},
        {"add to a section without keys", "[TTS]\r\n[File]\r\n", "TTS", "Voice", "1",
         "[TTS]\r\nVoice=1\r\n[File]\r\n"},
        {"new section at the end", "[TTS]\r\nVoice=1\r\n", "File", "Step", "10000",
         "[TTS]\r\nVoice=1\r\n[File]\r\nStep=10000\r\n"},
        {"new section after a last line without an end", "; note", "TTS", "Voice", "1",
         "; note\r\n[TTS]\r\nVoice=1\r\n"},
        {"key after a last line without an end", "[TTS]\r\nRate=0", "TTS", "Voice", "1",
         "[TTS]\r\nRate=0\r\nVoice=1\r\n"},
        {"unknown lines keep their bytes and ends",
         "; comment\n[Other]\rk = v \r\n[TTS]\nVoice=9\nX\n\n", "TTS", "Voice", "2",
         "; comment\n[Other]\rk = v \r\n[TTS]\nVoice=2\r\nX\n\n"},
        {"a comment after the last key stays after it", "[TTS]\r\nRate=0\r\n; next\r\n[File]\r\n",
         "TTS", "Voice", "1", "[TTS]\r\nRate=0\r\nVoice=1\r\n; next\r\n[File]\r\n"},
        {"only the first repeated key", "[TTS]\r\nVoice=1\r\nVoice=2\r\n", "TTS", "Voice", "5",
         "[TTS]\r\nVoice=5\r\nVoice=2\r\n"},
        {"empty value", "[TTS]\r\nVoice=1\r\n", "TTS", "Voice", "", "[TTS]\r\nVoice=\r\n"},
        {"NUL bytes kept", bytes("x\0y\r\n"), "TTS", "Voice", "1",
         bytes("x\0y\r\n[TTS]\r\nVoice=1\r\n")},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(c.before);
        ini.writeString(c.section, c.key, c.value);
        EXPECT_EQ(ini.bytes(), c.after);
        // A written value is seen at once, before any save. With repeated keys this holds because
        // the writer changes the first one, which is also the one the reader takes.
        EXPECT_EQ(ini.readString(c.section, c.key), std::string(c.value));
    }
}

TEST(IniFile, BytesOfAnUntouchedFileAreTheFile) {
    // Bytes that fit no rule: an unclosed bracket, stray CRs and LFs, a NUL, and a last line of
    // over 100000 bytes without an end. The cut at 2047 characters applies to values read, never
    // to the bytes kept.
    const std::string odd = bytes("\xff\xfe garbage [\r\r\n\n=\0x\r\n") + std::string(100000, 'a');
    EXPECT_EQ(IniFile(odd).bytes(), odd);
}

TEST(IniFile, MissingOrUnreadableFileReadsEmpty) {
    QTemporaryDir dir;
    // A missing file is no error: the caller gets an empty object it can write to and save.
    EXPECT_EQ(IniFile::read(dir.filePath("none.INI")).bytes(), "");
    const QString locked = dir.filePath("locked.INI");
    writeBytes(locked, "[TTS]\r\nVoice=3\r\n");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // Root reads the file whatever its permissions say, so the check below would find Voice and
    // fail there.
    if (QFileInfo(locked).isReadable()) GTEST_SKIP() << "running with rights that read every file";
    EXPECT_FALSE(IniFile::read(locked).readString("TTS", "Voice"));
}

TEST(IniFile, SaveReplacesTheFileAndKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zvuchar.INI");
    writeBytes(path, "[TTS]\r\nVoice=3\r\n");
    // The group's read right makes this differ from an owner-only mode, so a new file put in place
    // with just the owner's rights would fail the comparison below.
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    IniFile ini = IniFile::read(path);
    ini.writeString("TTS", "Voice", "4");
    ini.save(path);
    EXPECT_EQ(readBytes(path), "[TTS]\r\nVoice=4\r\n");
    // Qt also reports the current user's rights as the User flags, which were not among those set,
    // so they are masked out before comparing.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              perms);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zvuchar.INI"});
}

TEST(IniFile, SaveCreatesAMissingFolder) {
    QTemporaryDir dir;
    // Two levels of folders are missing here, config and the zvuchar inside it.
    const QString path = dir.filePath("config/zvuchar/zvuchar.INI");
    IniFile ini;
    ini.writeString("TTS", "Voice", "1");
    ini.save(path);
    EXPECT_EQ(readBytes(path), "[TTS]\r\nVoice=1\r\n");
}

TEST(IniFile, SaveThatCannotWriteLeavesTheFileWholeAndSaysWhere) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zvuchar.INI");
    writeBytes(path, "[TTS]\r\nVoice=3\r\n");
    IniFile ini = IniFile::read(path);
    ini.writeString("TTS", "Voice", "4");

    struct Lock {
        const char* what;
        QString target;
    };
    // The two locks stop different things. Replacing a file by renaming asks for write rights on
    // the folder and not on the file, so a read-only file would not by itself hold back such a
    // save. In a read-only folder the file stays writable, but no new one can be created beside
    // it.
    for (const Lock& lock : {Lock{"read-only file", path}, Lock{"read-only folder", dir.path()}}) {
        SCOPED_TRACE(lock.what);
        const auto before = QFileInfo(lock.target).permissions();
        QFile::setPermissions(lock.target,
                              before & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther));
        try {
            ini.save(path);
            // ADD_FAILURE lets the test go on, so the permissions are still restored below; FAIL
            // would return at once.
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            // The message names the settings file in both cases, even when the folder is what
            // refused.
            EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + path);
        }
        // Undone before the next round, so that each lock is tried alone and the temporary folder
        // can be removed at the end.
        QFile::setPermissions(lock.target, before);
        EXPECT_EQ(readBytes(path), "[TTS]\r\nVoice=3\r\n");
    }
}

TEST(IniFile, AFullDiskDuringTheSaveLeavesThePreviousFileWhole) {
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it, while the folder still exists.
    zv::test::TmpfsMount disk(dir.path(), QStringLiteral("size=64k"));
    // Without the small disk the file would land in the ordinary folder, where the save has room
    // and succeeds.
    ZV_NEED(disk.ok(), "no small file system to fill (needs root)");
    const QString path = dir.filePath("zvuchar.INI");
    // 40 kB on a 64 kB disk: the new file cannot lie beside the old one.
    const std::string before =
        "[TTS]\r\nVoice=3\r\n[Mine]\r\nnotes=" + std::string(40000, 'n') + "\r\n";
    writeBytes(path, before);
    IniFile ini = IniFile::read(path);
    // Voice keeps its length and Rate adds a line, so the new content is slightly longer than the
    // old. Neither change may reach the file when the save fails.
    ini.writeString("TTS", "Voice", "4");
    ini.writeString("TTS", "Rate", "5");
    try {
        ini.save(path);
        ADD_FAILURE() << "saved on a full disk";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + path);
    }
    EXPECT_EQ(readBytes(path), before);
    // A partly written new file has to be removed too; left behind, it would go on filling the
    // disk.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zvuchar.INI"});
}

}  // namespace
