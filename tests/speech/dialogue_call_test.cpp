// A speech call that reads a dialogue by its roles: each part goes to the engine with its
// role's voice and pitch, the pauses come between them, and the word events keep to the
// text as the caller passed it.
#include "Mp4Atoms.h"
#include "SpeechRig.h"

#include "Cp1251.h"
#include "SpeechText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

const char* const kDialogue = "Маша вошла.\r\n— Ты придёшь? — спросила она. — Я жду.";

EngineParams atPitch(int pitch) {
    return engineParams(0, 100, pitch, ScriptedEngine().ranges());
}

TEST(DialogueCall, EachRoleWithItsVoiceAndPitchAndTheWordsExact) {
    Rig rig;
    const std::string text = cp1251(kDialogue);
    SpeechRequest r = rig.tts->request(text);
    r.voice = 1;
    r.dialogue = {true, 0, 3, -2, 500, 2};
    r.pauses = {400, 1500, 800};
    ASSERT_TRUE(rig.tts->readAloud(r));
    EXPECT_EQ(rig.words, wordsOf(text));
    std::vector<QString> spoken;
    for (const std::string& t : rig.record->texts) spoken.push_back(QString::fromStdString(t));
    EXPECT_EQ(spoken, (std::vector<QString>{"Маша вошла.\r\n", "— Ты придёшь? ",
                                            "— спросила она. ", "— Я жду."}));
    // The call's voice first, then each part's as it changes.
    ASSERT_GE(rig.record->voices.size(), 2u);
    EXPECT_EQ(std::vector<int>(rig.record->voices.end() - 2, rig.record->voices.end()),
              (std::vector<int>{1, 2}));
    ASSERT_GE(rig.record->params.size(), 4u);
    EXPECT_EQ(std::vector<EngineParams>(rig.record->params.end() - 4, rig.record->params.end()),
              (std::vector<EngineParams>{atPitch(0), atPitch(3), atPitch(-2), atPitch(3)}));
}

TEST(DialogueCall, TheAnalysisOffSpeaksTheTextAtOnce) {
    Rig rig;
    const std::string text = cp1251(kDialogue);
    SpeechRequest r = rig.tts->request(text);
    r.dialogue = {false, 0, 3, -2, 500, 2};
    ASSERT_TRUE(rig.tts->readAloud(r));
    EXPECT_EQ(rig.words, wordsOf(text));
    ASSERT_EQ(rig.record->texts.size(), 1u);
    EXPECT_EQ(QString::fromStdString(rig.record->texts[0]), QString::fromUtf8(kDialogue));
}

// In a file the pauses are silence of their length: every word takes 100 ms, and each of
// the three changes of role 500 ms (the paragraph's 400 under the first one).
TEST(DialogueCall, TheFileHoldsThePauses) {
    QTemporaryDir dir;
    ScriptedEngine::Options o;
    o.wordMs = 100;
    o.silence = true;
    Rig rig(o);
    const std::string text = cp1251(kDialogue);
    struct Case {
        bool on;
        PauseSettings pauses;
        double seconds;
    };
    const double words = double(wordsOf(text).size()) * 0.1;
    const Case cases[] = {
        {true, {400, 1500, 800}, words + 1.5},
        {false, {400, 1500, 800}, words + 0.4},
        {false, {}, words},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("d.wav"));
        SpeechRequest r = rig.tts->request(text);
        r.fileName = path;
        r.dialogue = {c.on, 0, 3, -2, 500, -1};
        r.pauses = c.pauses;
        ASSERT_TRUE(rig.tts->record(r));
        EXPECT_NEAR(duration(path), c.seconds, 0.002) << c.on;
    }
    // A text that ends its paragraph ends with the paragraph's pause, no more.
    SpeechRequest ended = rig.tts->request(text + "\r\n");
    ended.fileName = dir.filePath(QStringLiteral("e.wav"));
    ended.pauses = {400, 1500, 800};
    ASSERT_TRUE(rig.tts->record(ended));
    EXPECT_NEAR(duration(ended.fileName), words + 0.8, 0.002);
}

// A chapter's title has its pauses before and after it, and its mark falls where its
// title is heard, after the pause.
TEST(DialogueCall, AChaptersTitleBetweenItsPausesAndItsMarkAfterThePause) {
    QTemporaryDir dir;
    ScriptedEngine::Options o;
    o.wordMs = 100;
    o.silence = true;
    Rig rig(o);
    // The first chapter's title is the text's first line.
    const std::string text = cp1251("Был вечер.\r\nГлава вторая\r\nНастало утро.");
    SpeechRequest r = rig.tts->request(text);
    r.fileName = dir.filePath(QStringLiteral("c.m4b"));
    r.format = AudioFormat::M4b;
    r.tags = AudioTags{.album = QStringLiteral("Книга"), .title = QStringLiteral("Книга")};
    r.chapters = {{QStringLiteral("Глава первая"), 0, 0, 0},
                  {QStringLiteral("Глава вторая"), 0, 0, 12}};
    r.pauses = {400, 1500, 800};
    ASSERT_TRUE(rig.tts->record(r));
    // 1.5 s, "Был вечер." (2 words), the longer 1.5 s (not 0.8 after a title, nor 0.4 after
    // a paragraph), "Глава вторая" (2), 0.8 s, "Настало утро." (2).
    EXPECT_NEAR(duration(r.fileName), 0.6 + 3.8, 0.05);
    const std::vector<ProbedChapter> chapters = ffprobeChapters(r.fileName);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters.back().title, QStringLiteral("Глава вторая"));
    EXPECT_NEAR(chapters.back().start, 3.2, 0.03);
}

}  // namespace
