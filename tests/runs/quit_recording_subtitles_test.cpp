// Quitting the application while recording with subtitles: the fragments finished before
// keep theirs, and the fragment cut short leaves neither audio nor subtitles. After
// QCoreApplication::exit every later event loop of the process returns at once, so this
// file holds one test.
#include "Cp1251.h"
#include "RunRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::RunRig;

TEST(QuitWhileRecordingSubtitles, TheFragmentCutShortLeavesNoSubtitles) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 20, .realTime = true});
    rig.subtitlesOn = true;
    zv::test::recordUntilQuit(rig, dir.path());
    const QStringList calls = rig.logOf({"file:"});
    ASSERT_GE(calls.size(), 1);
    const QString cutShort = QFileInfo(calls.last().mid(5)).completeBaseName();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(files.filter(cutShort).isEmpty()) << files.join(u' ').toStdString();
    // Each finished fragment has its audio and both subtitle files.
    const int finished = int(calls.size()) - 1;
    EXPECT_EQ(files.filter(QStringLiteral(".WAV")).size(), finished);
    EXPECT_EQ(files.filter(QStringLiteral(".vtt")).size(), finished);
    EXPECT_EQ(files.filter(QStringLiteral(".lrc")).size(), finished);
    EXPECT_TRUE(files.filter(QStringLiteral("zvtmp")).isEmpty());
}
