// Quitting the application while speaking. QCoreApplication::exit makes every later event
// loop of the process return at once, so this runs on its own.
#include "AudioFiles.h"
#include "FileBytes.h"
#include "SpeechRig.h"

#include "Cp1251.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

TEST(SpeechComponent, QuittingCutsTheCallShortAndSaysSo) {
    Rig rig({.wordMs = 20, .realTime = true});
    std::string text;
    for (int i = 0; i < 500; ++i) text += cp1251("слово ");
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(rig.tts->Speak(text, 0));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(rig.tts->isBusy());
    EXPECT_EQ(rig.log.back(), "end");
    EXPECT_EQ(rig.record->cancelled, 1);

    // From now on every call is cut short at once. A recording so cut leaves no file, even
    // when its synthesis had already run to the end, and an older file stays as it was.
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("старая.wav"));
    writeBytes(older, "older");
    Rig fast;
    fast.tts->setFileFormat(0);
    fast.tts->setQuality(5);
    for (int i = 0; i < 20; ++i) {
        const QString path = dir.filePath(QStringLiteral("глава %1.wav").arg(i));
        EXPECT_FALSE(fast.tts->SpeakToFile(cp1251("короткий текст"), path, 0)) << i;
        EXPECT_FALSE(fast.tts->SpeakToFile(cp1251("короткий текст"), older, 0)) << i;
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("старая.wav")});
    EXPECT_EQ(readBytes(older), "older");
    rig.tts.reset();  // the worker was joined: nothing left running
}
