// Quitting the application while the window reads aloud: the run ends at once instead of
// handing the rest of the book to the engine. After QCoreApplication::exit every later
// event loop of the process returns at once, so this file holds one test.
#include "Cp1251.h"
#include "FormFixture.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;

TEST(QuitWhileReadingInTheWindow, FarFewerChunksThanParagraphsAreSpoken) {
    ScriptedEngine::Options o;
    o.wordMs = 20;
    o.realTime = true;
    zv::test::FormFixture fx(o);
    TForm1& f = *fx.form;
    std::string text;
    for (int i = 0; i < 300; ++i) text += cp1251("раз два три\r\n");
    f.MemoMane->setText(text);
    f.MemoMane->Select(0, 0);
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    f.TTS_ReadExecute();
    EXPECT_LT(fx.spoken().size(), 10);
    EXPECT_TRUE(fx.messages.empty());
    EXPECT_TRUE(f.RunState.StopRequested);
}
