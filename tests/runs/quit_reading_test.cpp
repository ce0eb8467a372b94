// Quitting the application while reading aloud ends the run at once. After
// QCoreApplication::exit every later event loop of the process returns at once, so this
// file holds one test.
#include "Cp1251.h"
#include "RunRig.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::RunRig;

TEST(QuitWhileReading, NoFurtherChunkIsSpoken) {
    RunRig rig({.wordMs = 20, .realTime = true}, false);
    std::string text;
    for (int i = 0; i < 300; ++i) text += cp1251("раз два три\r\n");
    rig.setText(text);
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    rig.run->readAloud();
    EXPECT_LE(rig.spokenChunks.size(), 3u);
    EXPECT_TRUE(rig.logOf({"info:"}).isEmpty());  // no message box while quitting
    EXPECT_TRUE(rig.st().StopRequested);
    EXPECT_FALSE(rig.st().IsReading);
    EXPECT_EQ(rig.logOf({"lock", "unlock"}).last(), QStringLiteral("unlock"));
}
