// Leaving the event loop from outside while speaking. QCoreApplication::exit makes
// every later event loop of the process return at once, so this runs on its own.
#include "SpeechRig.h"

#include "Cp1251.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

TEST(SpeechComponent, LeavingTheLoopFromOutsideStopsTheWorkerBeforeReturning) {
    Rig rig({.wordMs = 20, .realTime = true});
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += cp1251("слово ");
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    QElapsedTimer t;
    t.start();
    rig.tts->Speak(text, 0);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(rig.tts->isBusy());
    EXPECT_EQ(rig.log.back(), "end");
    EXPECT_EQ(rig.record->cancelled, 1);
    rig.tts.reset();  // the worker was joined: nothing left running
}

