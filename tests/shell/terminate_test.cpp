// SIGTERM to the running window (a session ending, a power-off) ends the program as its
// close box would: a normal exit with the settings file written.
#include "Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace zv::test;

namespace {

TEST(Terminate, SigtermEndsTheWindowAsItsCloseBoxWouldWithTheSettingsSaved) {
    // A copy of the program in a folder of its own keeps its settings file there.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zvuchar"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZV_PROGRAM"), program));
    const QString book = dir.filePath(QStringLiteral("book.txt"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A short text.\r\n");
    }
    const QString settings = dir.filePath(QStringLiteral("zvuchar.INI"));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(settings);
        ChildProcess app;
        ASSERT_TRUE(app.start(program, {book}, {}, {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
        QThread::msleep(2500);  // the window is up and its message loop runs
        app.signal(signal);
        ProcessResult ended;
        ASSERT_TRUE(app.waitFor(20000, ended)) << "the program did not end";
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(settings)) << "the settings were not written";
    }
}

}  // namespace
