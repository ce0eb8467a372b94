// The window on the desktop: the books opened last in «Файл», kept in the settings file and
// the desktop's recently-used list, and books dropped on the window or its text panes.
#include "FileBytes.h"
#include "FormFixture.h"
#include "IniFile.h"
#include "RecentFiles.h"
#include "StatusBar.h"
#include "WindowRecording.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;
using zv::test::readBytes;
using zv::test::writeBytes;

namespace {

// The desktop's data folder of the test, for the recently-used list.
class DesktopData : public testing::Test {
protected:
    // The variable is read before it is replaced, so TearDown can put it back. Windows made in the
    // test body then keep their recently-used list under the temporary folder instead of the
    // user's own data folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved); }
    QString book(const QString& name, const std::string& bytes = "\xD1\xEB\xEE\xE2\xEE\r\n") {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    QByteArray saved;
};

// Emitting aboutToShow stands in for the user opening the menu, so the entries are read after
// whatever the window does on that signal. An action text "&1 /x/a&&b.txt" comes back as "1
// /x/a&b.txt".
QStringList menuEntries(TForm1& f) {
    emit f.RecentBooks->aboutToShow();
    QStringList out;
    for (QAction* a : f.RecentBooks->actions())
        // Without the mnemonic's mark, and an ampersand of the path as it is.
        out << a->text().mid(1).replace(QStringLiteral("&&"), QStringLiteral("&")) +
                   (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return out;
}

using RecentBooks = DesktopData;

// Follows two books through the menu, the settings file and the desktop's list. The first window
// is closed before the file is read, and a second window then starts from what was saved.
TEST_F(RecentBooks, OpenedBooksAreListedNewestFirstAndKeptForTheNextRun) {
    const QString settings = dir.filePath(QStringLiteral("zvuchar.INI"));
    // One listed book that does not exist, to be shown disabled, and a key the list does not use,
    // which must survive the saving.
    writeBytes(settings, "[Recent]\r\nFile1=/gone/away.txt\r\nUnknown=kept\r\n");
    // The ampersand checks that a path is not taken for a mnemonic, the Cyrillic name that it
    // survives the settings file.
    const QString a = book(QStringLiteral("a&b.txt")), b = book(QStringLiteral("Книга.txt"));
    {
        FormFixture fx({}, std::nullopt, settings);
        TForm1& f = *fx.form;
        EXPECT_EQ(menuEntries(f), QStringList{QStringLiteral("1 /gone/away.txt (disabled)")});
        f.OpenTextOrProject(a);
        f.OpenTextOrProject(b);
        // Opening a book already listed moves it to the front without a second entry: a, b, a
        // gives a, b.
        f.OpenTextOrProject(a);
        // The missing book went at the first open.
        EXPECT_EQ(menuEntries(f), (QStringList{QStringLiteral("1 ") + a, QStringLiteral("2 ") + b}));
        QFile::remove(b);
        EXPECT_EQ(menuEntries(f),
                  (QStringList{QStringLiteral("1 ") + a, QStringLiteral("2 ") + b + " (disabled)"}));
        // The same path exists again, so the entry must be enabled without the book being
        // reopened.
        book(QStringLiteral("Книга.txt"));
        EXPECT_EQ(menuEntries(f), (QStringList{QStringLiteral("1 ") + a, QStringLiteral("2 ") + b}));
        // Choosing an entry opens it as the open command does.
        f.RecentBooks->actions().at(1)->trigger();
        EXPECT_EQ(f.SourceFileName, b);
        EXPECT_TRUE(fx.messages.empty());
    }
    const IniFile ini = IniFile::read(settings);
    // Opening b from the menu moved it ahead of a.
    EXPECT_EQ(readRecentFiles(ini), (QStringList{b, a}));
    EXPECT_EQ(ini.readString("Recent", "Unknown"), "kept");

    FormFixture next({}, std::nullopt, settings);
    EXPECT_EQ(menuEntries(*next.form), (QStringList{QStringLiteral("1 ") + b, QStringLiteral("2 ") + a}));

    // Each open went to the desktop's list as well.
    const std::string xbel = readBytes(dir.filePath(QStringLiteral("data/recently-used.xbel")));
    EXPECT_NE(xbel.find(QUrl::fromLocalFile(b).toEncoded().toStdString()), std::string::npos) << xbel;
    // Both books have been opened twice by now: a directly, b once directly and once from the
    // menu.
    EXPECT_NE(xbel.find("count=\"2\""), std::string::npos) << xbel;
}

// Neither a missing text nor a missing project may enter the list, and with an empty list the
// submenu itself is disabled.
TEST_F(RecentBooks, AFailedOpenIsNotListed) {
    FormFixture fx;
    fx.form->OpenTextOrProject(dir.filePath(QStringLiteral("missing.txt")));
    fx.form->OpenTextOrProject(dir.filePath(QStringLiteral("missing.zvc")));
    EXPECT_TRUE(fx.form->RecentFiles.isEmpty());
    EXPECT_FALSE(fx.form->RecentBooks->menuAction()->isEnabled());
}

// A drag and its drop, as the window system delivers them to the widget under the cursor.
bool dropOn(QWidget* target, const QStringList& paths) {
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event gets no drop, so a refusal at either stage returns
    // false.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

using Drops = DesktopData;

TEST_F(Drops, ABookDroppedOnTheWindowOrEitherPaneOpens) {
    FormFixture fx;
    TForm1& f = *fx.form;
    const struct {
        const char* where;
        // The panes receive mouse and drag events through their viewports, not through the outer
        // widget.
        QWidget* target;
    } targets[] = {{"window", &f}, {"text", f.MemoMane->viewport()}, {"buffer", f.MemoTemp->viewport()}};
    int n = 0;
    for (const auto& t : targets) {
        SCOPED_TRACE(t.where);
        // A new name and text for each target, so a drop that did nothing cannot pass on the
        // result of the one before.
        ++n;
        const QString path = book(QStringLiteral("book%1.txt").arg(n), "word" + std::to_string(n) + "\r\n");
        EXPECT_TRUE(dropOn(t.target, {path}));
        EXPECT_EQ(f.SourceFileName, path);
        EXPECT_EQ(f.MemoMane->Text(), "word" + std::to_string(n) + "\r\n");
        EXPECT_EQ(f.RecentFiles.value(0), path);
    }
}

TEST_F(Drops, OfSeveralFilesTheFirstOpensAndPanelOneSaysSo) {
    FormFixture fx;
    TForm1& f = *fx.form;
    const QString first = book(QStringLiteral("first.txt"), "one\r\n");
    const QString second = book(QStringLiteral("second.txt"), "two\r\n");
    EXPECT_TRUE(dropOn(f.MemoMane->viewport(), {first, second}));
    EXPECT_EQ(f.SourceFileName, first);
    EXPECT_EQ(f.MemoMane->Text(), "one\r\n");
    EXPECT_EQ(f.StatusBar1->panelText(1),
              QString::fromUtf8("Открыт только первый из перетащенных файлов"));
}

TEST_F(Drops, DuringARunADropIsRefused) {
    FormFixture fx({.wordMs = 5});
    TForm1& f = *fx.form;
    const QString other = book(QStringLiteral("other.txt"), "other\r\n");
    f.MemoMane->setText("one two three\r\n");
    f.MemoMane->Select(0, 0);
    QStringList accepted;
    // The drop is tried from inside the word signal, which is while the run is going on. Each
    // result is noted as "1" for accepted or "0" for refused.
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, &f, [&](int, int) {
        accepted << QString::number(dropOn(&f, {other}));
    });
    f.TTS_ReadExecute();
    // Without this check a run that signalled no word would pass, having tried no drop.
    EXPECT_FALSE(accepted.isEmpty());
    EXPECT_FALSE(accepted.contains(QStringLiteral("1"))) << accepted.join(u' ').toStdString();
    EXPECT_EQ(f.MemoMane->Text(), "one two three\r\n");
    EXPECT_NE(f.SourceFileName, other);
    // Once the run has ended the window takes drops again.
    EXPECT_TRUE(dropOn(&f, {other}));
}

}  // namespace

namespace {

TEST_F(DesktopData, TheRecordFolderOpensOnceARecordingHasBeenMade) {
    FormFixture fx;
    TForm1& f = *fx.form;
    QStringList opened;
    // Replaces the opening of a folder with a note of its path, so no file manager starts.
    f.OpenFolder = [&](const QString& folder) { opened << folder; };
    EXPECT_FALSE(f.OpenRecordFolder->isEnabled());
    // Only the name is set and no such file is written; its folder is the one the command must
    // open.
    f.SourceFileName = dir.filePath(QStringLiteral("книга.txt"));
    f.MemoMane->setText("one two\r\n");
    zv::test::chooseSmallWavFragments(f);
    f.TTS_Read_FileExecute();
    ASSERT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Запись завершена")});
    EXPECT_TRUE(f.OpenRecordFolder->isEnabled());
    f.OpenRecordFolder->trigger();
    EXPECT_EQ(opened, QStringList{dir.path()}) << opened.join(u' ').toStdString();
}

}  // namespace
