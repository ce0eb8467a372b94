// Quitting the application while recording ends the run at once: no further fragment,
// and the fragment cut short leaves no file and is not counted as done. After
// QCoreApplication::exit every later event loop of the process returns at once, so this
// file holds one test.
#include "Cp1251.h"
#include "FileBytes.h"
#include "RunRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::RunRig;

TEST(QuitWhileRecording, NoFurtherFragmentIsWritten) {
    QTemporaryDir dir;
    RunRig rig({.wordMs = 20, .realTime = true});
    zv::test::recordUntilQuit(rig, dir.path());
    const QStringList calls = rig.logOf({"file:"});
    ASSERT_GE(calls.size(), 1);
    EXPECT_LE(calls.size(), 3);
    EXPECT_TRUE(rig.logOf({"info:", "wait:"}).isEmpty());
    EXPECT_TRUE(rig.st().StopRequested);
    EXPECT_FALSE(rig.st().IsRecording);

    // Every fragment but the last one asked for is complete and counted; the last one
    // left nothing behind, and the start and the project point at it.
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const int finished = int(calls.size()) - 1;
    if (finished > 0) {
        ASSERT_TRUE(files.removeOne(QStringLiteral("t.zvc")));
    }
    EXPECT_EQ(files.size(), finished);
    const QString next = QString::number(finished * 13);
    EXPECT_EQ(rig.start, finished ? next : QStringLiteral("0"));
    if (finished) {
        EXPECT_EQ(zv::test::readBytes(dir.filePath(QStringLiteral("t.zvc"))),
                  rig.source.toStdString() + "\r\n" + next.toStdString() + "\r\nbook\r\n");
    }
}
