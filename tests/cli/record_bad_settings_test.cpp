// `zvuchar --record` on a settings file that holds values the window would not take: the
// program ends with a clear message naming the value and exit status 1, and writes
// nothing, where it used to abort. Values the window reads as their defaults are those
// defaults here too.
#include "CliRun.h"
#include "FileBytes.h"
#include "Prose.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

const QStringList kEnglish = {QStringLiteral("LANG=C"), QStringLiteral("LC_ALL"),
                              QStringLiteral("LC_MESSAGES")};

// A copy of the program with the settings file beside it, and a short book in a folder of
// its own.
struct BookBesideSettings {
    explicit BookBesideSettings(const QByteArray& ini)
        : program(programCopy(dir, ini)), folder(dir.filePath(QStringLiteral("b"))),
          book(folder + QStringLiteral("/Книга.txt")) {
        QDir().mkpath(folder);
        writeBytes(book, prose(4));
    }
    QTemporaryDir dir;
    QString program, folder, book;
};

TEST(CliRecordBadSettings, AValueTheWindowRefusesEndsWithExitOneAndNothingWritten) {
    struct Case {
        const char* name;
        QByteArray ini;
        const char* says;  // in the message
    } cases[] = {
        {"letters", "[File]\r\nStep=abc\r\n", "Step=abc"},
        {"beyond an int", "[File]\r\nStep=99999999999\r\n", "Step=99999999999"},
        {"zero", "[File]\r\nFileCut=1\r\nStep=0\r\n", "Step=0"},
        {"50 MB", "[File]\r\nStep=" + QByteArray(50 << 20, '7') + "\r\n", "Step=7777"},
        {"quality", "[TTS]\r\nFormat=1\r\nKachectvo=99\r\n", "quality (99)"},
        {"voice", "[TTS]\r\nVoice=-5\r\n", "voice (-5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BookBesideSettings rig(c.ini);
        ASSERT_FALSE(rig.program.isEmpty());
        const ProcessResult r = runCli(rig.program, {QStringLiteral("--record"), rig.book}, kEnglish);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.left(2000).toStdString();
        EXPECT_LT(r.err.size(), 1000) << "the whole value was repeated";
        EXPECT_EQ(filesIn(rig.folder), QStringList{QStringLiteral("Книга.txt")});
    }
}

// A bad fragment size does not matter to a recording into one file, as in the window; a
// value the window reads as its default is that default.
TEST(CliRecordBadSettings, ValuesTheWindowPassesOverRecord) {
    struct Case {
        const char* name;
        QByteArray ini;
        QStringList extra;
        const char* made;  // a pattern of the file made
    } cases[] = {
        {"one file", "[File]\r\nFileCut=0\r\nStep=abc\r\n", {}, "^Книга\\.WAV$"},
        {"--single", "[File]\r\nStep=abc\r\n", {QStringLiteral("--single")}, "^Книга\\.WAV$"},
        {"--fragment", "[File]\r\nStep=abc\r\n", {QStringLiteral("--fragment"), QStringLiteral("100000")},
         "^\\d+-\\d+ Книга\\.WAV$"},
        {"a rate beyond an int", "[TTS]\r\nRate=99999999999\r\n[File]\r\nFileCut=0\r\n", {},
         "^Книга\\.WAV$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BookBesideSettings rig(c.ini);
        ASSERT_FALSE(rig.program.isEmpty());
        QStringList args{QStringLiteral("--record"), rig.book, QStringLiteral("--voice"),
                         QStringLiteral("Русский"), QStringLiteral("--format"), QStringLiteral("WAV")};
        args += c.extra;
        const ProcessResult r = runCli(rig.program, args, kEnglish);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(filesIn(rig.folder).filter(QRegularExpression(QString::fromUtf8(c.made))).size(), 1)
            << filesIn(rig.folder).join(u' ').toStdString();
    }
}

}  // namespace
