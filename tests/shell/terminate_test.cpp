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
    // A copy of the program without a settings file beside it keeps its settings in the
    // user's configuration folder, here one of the test's own.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zvuchar"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZV_PROGRAM"), program));
    const QString book = dir.filePath(QStringLiteral("book.txt"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A short text.\r\n");
    }
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString settings = config + QStringLiteral("/zvuchar/zvuchar.INI");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(settings);
        ChildProcess app;
        ASSERT_TRUE(app.start(program, {book}, {},
                              {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                               QStringLiteral("XDG_CONFIG_HOME=") + config}));
        QThread::msleep(2500);  // the window is up and its message loop runs
        app.signal(signal);
        ProcessResult ended;
        ASSERT_TRUE(app.waitFor(20000, ended)) << "the program did not end";
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(settings)) << "the settings were not written";
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral(".INI")));
    }
}

}  // namespace
