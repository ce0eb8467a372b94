// The recent books: the settings file's [Recent] section and the desktop's recently-used.xbel.
#include "FileBytes.h"
#include "IniFile.h"
#include "RecentFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

// A shorter list saved over a longer one must leave none of the older names behind, and keys that
// are not recent files must survive both saves. Mine shares the [Recent] section with the list,
// while Rate sits in a section of its own.
TEST(RecentFiles, RoundTripKeepsOtherKeysAndEmptiesDroppedOnes) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zvuchar.INI"));
    writeBytes(ini, "[Recent]\r\nFile1=/old/a.txt\r\nMine=kept\r\n[TTS]\r\nRate=3\r\n");

    QStringList eleven;
    for (int i = 0; i < 11; ++i) eleven << QStringLiteral("/книги/том %1.fb2").arg(i);
    QStringList ten = eleven.mid(0, 10);
    saveRecentFiles(ini, ten);
    EXPECT_EQ(readRecentFiles(IniFile::read(ini)), ten);

    // One path now replaces ten. The names the first save put under File2 to File10 must stop
    // counting, or the read below would return nine stale books after this one.
    saveRecentFiles(ini, {QStringLiteral("/b/проект.zvc")});
    const IniFile after = IniFile::read(ini);
    EXPECT_EQ(readRecentFiles(after), QStringList{QStringLiteral("/b/проект.zvc")});
    EXPECT_EQ(after.readString("Recent", "Mine"), "kept");
    EXPECT_EQ(after.readString("TTS", "Rate"), "3");
    // readString gives an optional, so this holds just when the key is present with an empty
    // value. A File10 removed from the section would compare unequal to "".
    EXPECT_EQ(after.readString("Recent", "File10"), "");
}

TEST(RecentFiles, OpeningPutsTheFileFirstOnceAndDropsMissingOnes) {
    // This predicate takes the place of a look at the disk, so the paths in the table need not
    // exist. A name containing "gone" counts as missing.
    const auto exists = [](const QString& f) { return !f.contains(QLatin1String("gone")); };
    struct Case {
        const char* what;
        QStringList before;
        QString opened;
        QStringList after;
    };
    QStringList full;
    for (int i = 0; i < 10; ++i) full << QStringLiteral("/f%1").arg(i);
    // In the last row the list is full with /f0 to /f9. Opening /new puts it in front and keeps
    // /f0 to /f8, so /f9 falls off the end.
    const Case cases[] = {
        {"new file on an empty list", {}, "/a", {"/a"}},
        {"reopened moves to the front", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
        {"missing files go", {"/a", "/gone1", "/b"}, "/c", {"/c", "/a", "/b"}},
        {"ten at most", full, "/new", QStringList{"/new"} + full.mid(0, 9)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recentFilesAfterOpening(c.before, c.opened, exists), c.after) << c.what;
}

// The index counts from 0 and the digit from 1, so index 9, the tenth file, gets 0. An ampersand
// in the path is doubled, because Qt takes a single one in a menu text as the mark of the
// mnemonic.
TEST(RecentFiles, CaptionsCarryMnemonicsOneToNineThenZero) {
    EXPECT_EQ(recentFileCaption(0, QStringLiteral("/a&b.txt")), QStringLiteral("&1 /a&&b.txt"));
    EXPECT_EQ(recentFileCaption(9, QStringLiteral("/c")), QStringLiteral("&0 /c"));
}

// Every bookmark's href with the names and counts of its applications, as a desktop reads them.
QStringList bookmarks(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<unreadable>")};
    QXmlStreamReader xml(&f);
    QStringList out;
    // Elements are matched by namespace address, so the prefixes a file happens to use make no
    // difference.
    const QString ns = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
    const QString mime = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("bookmark"))
            out << xml.attributes().value(QLatin1String("href")).toString();
        else if (xml.namespaceUri() == ns && xml.name() == QLatin1String("application"))
            out.last() += QStringLiteral(" %1×%2")
                              .arg(xml.attributes().value(QLatin1String("name")))
                              .arg(xml.attributes().value(QLatin1String("count")));
        else if (xml.namespaceUri() == mime && xml.name() == QLatin1String("mime-type"))
            out.last() += QStringLiteral(" ") + xml.attributes().value(QLatin1String("type")).toString();
    }
    // Broken XML adds an entry of its own, so a damaged file cannot compare equal to the expected
    // list even if the bookmarks before the break were right.
    if (xml.hasError()) out << QStringLiteral("<invalid: %1>").arg(xml.errorString());
    return out;
}

// One bookmark belonging to another application, with a group, dates and a count of 7, gives the
// merge something to preserve.
const std::string kOtherProgramsList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
    "  <bookmark href=\"file:///home/u/photo.png\" added=\"2026-01-01T10:00:00.000000Z\" "
    "modified=\"2026-01-01T10:00:00.000000Z\" visited=\"2026-01-01T10:00:00.000000Z\">\n"
    "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"image/png\"/>\n"
    "        <bookmark:groups><bookmark:group>Graphics</bookmark:group></bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Viewer\" exec=\"&apos;viewer %u&apos;\" "
    "modified=\"2026-01-01T10:00:00.000000Z\" count=\"7\"/>\n"
    "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
    "</xbel>\n";

TEST(RecentlyUsed, MergesIntoAnExistingListAndCountsReopening) {
    QTemporaryDir dir;
    const QString xbel = dir.filePath(QStringLiteral("recently-used.xbel"));
    writeBytes(xbel, kOtherProgramsList);
    const QString book = dir.filePath(QStringLiteral("Мой том.txt"));
    writeBytes(book, "text\r\n");
    // The space and the Cyrillic letters in the name become percent escapes, while "/" is exempted
    // so that the path keeps its separators.
    const QString href = QStringLiteral("file://") + QUrl::toPercentEncoding(book, "/");

    // The second call must find the bookmark made by the first and raise its count to 2, not add
    // another bookmark for the same book.
    ASSERT_TRUE(addToRecentlyUsed(xbel, book));
    ASSERT_TRUE(addToRecentlyUsed(xbel, book));
    EXPECT_EQ(bookmarks(xbel),
              (QStringList{QStringLiteral("file:///home/u/photo.png image/png Viewer×7"),
                           href + QStringLiteral(" text/plain zvuchar×2")}));
    // The bytes are searched directly because bookmarks() does not report groups or dates.
    const std::string written = readBytes(xbel);
    EXPECT_NE(written.find("<bookmark:group>Graphics</bookmark:group>"), std::string::npos)
        << written;
    EXPECT_NE(written.find("added=\"2026-01-01T10:00:00.000000Z\""), std::string::npos);
}

TEST(RecentlyUsed, StartsAMissingListInItsMissingFolder) {
    QTemporaryDir dir;
    const QString xbel = dir.filePath(QStringLiteral("share/recently-used.xbel"));
    const QString book = dir.filePath(QStringLiteral("b.zvc"));
    // Neither the folder "share" nor the book itself exists at this point. The time is passed in
    // so that the visited stamp can be compared exactly.
    ASSERT_TRUE(addToRecentlyUsed(xbel, book, QDateTime(QDate(2027, 1, 4), QTime(18, 0), Qt::UTC)));
    const QStringList marks = bookmarks(xbel);
    ASSERT_EQ(marks.size(), 1) << marks.join(u'\n').toStdString();
    EXPECT_TRUE(marks[0].endsWith(QString::fromUtf8(" zvuchar×1"))) << marks[0].toStdString();
    EXPECT_NE(readBytes(xbel).find("visited=\"2027-01-04T18:00:00.000000Z\""), std::string::npos);
}

TEST(RecentlyUsed, ListsThatAreNoXbelAreLeftUntouched) {
    const std::string cases[] = {
        "<xbel version=\"1.0\"><bookmark href=\"file:///a\">",  // cut short
        "",                                                  // emptied
        "<?xml version=\"1.0\"?><html/>",                    // another document
    };
    // An existing empty file is refused, unlike a missing one, which is started afresh. Each case
    // gets its own folder, and the bytes are compared after the refusal to show that nothing was
    // written.
    for (const std::string& bytes : cases) {
        QTemporaryDir dir;
        const QString xbel = dir.filePath(QStringLiteral("recently-used.xbel"));
        writeBytes(xbel, bytes);
        EXPECT_FALSE(addToRecentlyUsed(xbel, dir.filePath(QStringLiteral("b.txt")))) << bytes;
        EXPECT_EQ(readBytes(xbel), bytes);
    }
}

}  // namespace
