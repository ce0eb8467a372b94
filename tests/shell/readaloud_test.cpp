// ctest-lock: sound
// Reading aloud: the chunks handed to the speech component, the selections, the stop,
// and the statistics shown on every word.
#include "Cp1251.h"
#include "Error.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "StatusBar.h"
#include "WindowRecording.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

// One observation per chunk, taken when the speech component reports its start. Tests compare
// whole vectors of these, so a missing, extra or reordered chunk fails just as a wrong text or
// selection does.
struct Chunk {
    std::string text;         // the reading buffer while it is spoken
    int selStart, selLength;  // the main text's selection meanwhile
    bool operator==(const Chunk&) const = default;
};

// gtest prints a mismatching Chunk through this operator. Line ends are what most often tells two
// chunks apart, so CR and LF are spelled out: text "ab\r\n" with selection 0, 3 prints as
// {ab<CR><LF>, 0, 3}. Other bytes go out unchanged, Cyrillic in cp1251 included.
std::ostream& operator<<(std::ostream& os, const Chunk& c) {
    std::string shown;
    for (char ch : c.text)
        shown += ch == '\r'   ? std::string("<CR>")
                 : ch == '\n' ? std::string("<LF>")
                              : std::string(1, ch);
    return os << "{" << shown << ", " << c.selStart << ", " << c.selLength << "}";
}

// Reads from the caret and gives each chunk as it was spoken. stopAtWord > 0: Stop is
// given at that word event of the run, in the middle of a chunk whatever the machine's
// speed.
std::vector<Chunk> readAndRecord(FormFixture& fx, int stopAtWord = 0) {
    TForm1& f = *fx.form;
    std::vector<Chunk> chunks;
    // Counts from 1 at the first word event, so the default stopAtWord of 0 never matches and the
    // run goes on to its natural end.
    int words = 0;
    // Sampling at the start signal relies on the form having filled MemoTemp and set the main
    // selection by then. After the run it would be too late, as the buffer is emptied.
    const auto started = QObject::connect(f.Speech, &TCTextToSpeech::OnTTSStart, [&] {
        chunks.push_back({f.MemoTemp->Text(), f.MemoMane->SelStart(), f.MemoMane->SelLength()});
    });
    const auto spoken = QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, [&](int, int) {
        if (++words == stopAtWord) f.TTS_StopExecute();
    });
    // Returns only when the run is over; the handlers above fire while this call is in progress.
    f.TTS_ReadExecute();
    // Both handlers hold references to this function's locals. They must be gone before it
    // returns, because the stop tests call it twice on one form and the second run would otherwise
    // write through dead references.
    QObject::disconnect(started);
    QObject::disconnect(spoken);
    return chunks;
}

struct ChunkCase {
    // Also becomes the generated test's name, so it must be unique within the suite and hold only
    // letters and digits, as gtest demands of parameter names.
    const char* name;
    std::string text;
    // Zero-based offset, unlike the one-based positions in the note above the cases: caret 5 in
    // "ab\r\ncd\r\nef" stands between c and d.
    int caret;
    std::vector<Chunk> chunks;
};

// gtest looks this up for a parameter's description; without it the struct would be dumped as raw
// bytes.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class Chunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, ChunksAndSelections) {
    const ChunkCase& c = GetParam();
    FormFixture fx;
    TForm1& f = *fx.form;
    f.MemoMane->setText(c.text);
    f.MemoMane->Select(c.caret, 0);
    EXPECT_EQ(readAndRecord(fx), c.chunks);
    // Expected in each case, also for those with no chunks at all: an empty text or a caret at the
    // end still announces the finish, exactly once.
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Чтение завершено")});
    EXPECT_EQ(fx.messages.at(0).icon, QMessageBox::Information);
    EXPECT_TRUE(f.MemoTemp->Text().empty());
    // The flag is set after a run that nobody stopped, so it can't be used to tell a natural end
    // from a Stop.
    EXPECT_TRUE(f.RunState.StopRequested);
    EXPECT_FALSE(f.RunState.IsReading);
    for (QWidget* w : f.lockedControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// A caret beyond 0 starts one character earlier: caret 5 gives a chunk at offset 4, caret 2 one at
// offset 1. A chunk ends with its line's CR, and the next opens with the LF. From caret 0 the
// first chunk also takes the LF, so "ab\r\n" is followed by "\ncd\r" with that LF in both. The
// selection is one shorter than the chunk: four characters "ab\r\n" give length 3. A text ending
// in a line end yields no extra chunk for the last LF.
INSTANTIATE_TEST_SUITE_P(
    Read, Chunking,
    ::testing::Values(
        // a1 b2 CR3 LF4 c5 d6 CR7 LF8 e9 f10
        ChunkCase{"CaretAtZero",
                  "ab\r\ncd\r\nef",
                  0,
                  {{"ab\r\n", 0, 3}, {"\ncd\r", 3, 3}, {"\nef", 7, 2}}},
        ChunkCase{"CaretInside", "ab\r\ncd\r\nef", 5, {{"cd\r", 4, 2}, {"\nef", 7, 2}}},
        ChunkCase{"CaretAtEnd", "ab\r\ncd\r\nef", 10, {}}, ChunkCase{"EmptyText", "", 0, {}},
        ChunkCase{"EndsWithLineEnd", "ab\r\n", 0, {{"ab\r\n", 0, 3}}},
        ChunkCase{"EmptyLine", "a\r\n\r\nb", 0, {{"a\r\n", 0, 2}, {"\n\r", 2, 1}, {"\nb", 4, 1}}},
        ChunkCase{"LastLineWithoutLineEnd",
                  cp1251("один\r\nдва"),
                  2,
                  {{cp1251("дин\r"), 1, 3}, {cp1251("\nдва"), 5, 3}}}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

TEST(ReadAloud, StopDuringAChunkEndsTheRunAndStillSaysSo) {
    FormFixture fx(zv::test::pacedWords(30));
    TForm1& f = *fx.form;
    f.MemoMane->setText(cp1251("раз два три четыре пять шесть семь\r\nвосемь\r\nдевять\r\n"));
    f.MemoMane->Select(0, 0);
    int words = 0;
    // A counter apart from the one in readAndRecord, since it has to go on counting the words that
    // arrive after Stop was given.
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, [&](int, int) { ++words; });
    const auto chunks = readAndRecord(fx, 2);
    // Two more lines follow, so a single chunk proves that Stop ended the loop as well as the
    // current speech.
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_LE(words, 3);  // the chunk was cut short: Stop reached the component at once
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Чтение завершено")});
    EXPECT_TRUE(f.MemoTemp->Text().empty());
    EXPECT_EQ(f.RunState.ChunkStart, f.RunState.ChunkEnd + 1);  // moved past the chunk
    for (QWidget* w : f.lockedControls()) EXPECT_TRUE(w->isEnabled());

    // Started again without moving the caret: one character before that chunk, same line again.
    fx.messages.clear();
    const int sel = f.MemoMane->SelStart();
    // Offset 0 has nothing before it, so this restart repeats the chunk exactly. The next test
    // covers the case where the start does move.
    EXPECT_EQ(sel, 0);
    const auto again = readAndRecord(fx, 2);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, chunks[0].text);
}

TEST(ReadAloud, RestartAfterAStopInASecondLineBeginsOneCharacterEarlier) {
    FormFixture fx(zv::test::pacedWords(30));
    TForm1& f = *fx.form;
    f.MemoMane->setText("ab\r\ncd ef gh ij kl mn\r\nop");
    f.MemoMane->Select(4, 0);  // the second line: chunk from position 4, the LF
    auto first = readAndRecord(fx, 2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "\ncd ef gh ij kl mn\r");
    // The stopped run leaves the selection at offset 3, the LF, and the restart takes that as its
    // caret and steps back to offset 2, the CR. That leading CR doesn't end the chunk; the line's
    // own CR does.
    auto again = readAndRecord(fx, 2);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, "\r\ncd ef gh ij kl mn\r");
}

TEST(ReadAloud, WordsAreHighlightedAndCounted) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.MemoMane->setText("ab cd\r\nef");
    f.MemoMane->Select(0, 0);
    f.TrackBarRate->setValue(3);
    f.TrackBarVolume->setValue(40);
    f.TrackBarPitch->setValue(-2);
    std::vector<std::pair<int, int>> highlighted;
    std::vector<QString> panels;
    // Reads what the form has already done with the same word. Qt calls slots in the order they
    // were connected, so this handler must be attached after the form's own.
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, [&](int, int) {
        highlighted.push_back({f.MemoTemp->SelStart(), f.MemoTemp->SelLength()});
        panels.push_back(f.StatusBar1->panelText(1) + "|" + f.StatusBar1->panelText(2) + "|" +
                         f.StatusBar1->panelText(3) + "|" + f.StatusBar1->panelText(4) + "|" +
                         f.StatusBar1->panelText(5));
    });
    f.TTS_ReadExecute();
    // Chunk 1 "ab cd\r\n" from position 0: ReadPos = 0 + start + length; chunk 2 "\nef" from 7.
    const std::vector<std::pair<int, int>> expectHighlight = {{0, 2}, {3, 2}, {1, 2}};
    // Highlights are offsets within the reading buffer, not the main text: "ef" is at 1 because
    // its chunk opens with the LF.
    EXPECT_EQ(highlighted, expectHighlight);
    ASSERT_EQ(panels.size(), 3u);
    // The text has 9 characters and the percentage is cut, not rounded: 2 of 9 gives 22, and 5 of
    // 9 gives 55 though it is 55.5.
    EXPECT_EQ(
        panels[0],
        QStringLiteral("Позиция чтения: 2|Прочитано: 22 %|0 симв./сек|Осталось 0 ч 0 м|Вр. 0:0:0"));
    EXPECT_EQ(
        panels[1],
        QStringLiteral("Позиция чтения: 5|Прочитано: 55 %|0 симв./сек|Осталось 0 ч 0 м|Вр. 0:0:0"));
    // Here the position is 7 + 1 + 2 = 10, and 10 of 9 gives 111: the panel's figure is not capped
    // at 100.
    EXPECT_EQ(panels[2],
              QStringLiteral(
                  "Позиция чтения: 10|Прочитано: 111 %|0 симв./сек|Осталось 0 ч 0 м|Вр. 0:0:0"));
    EXPECT_EQ(f.Speech->Rate(), 3);
    EXPECT_EQ(f.Speech->Volume(), 40);
    EXPECT_EQ(f.Speech->Pitch(), -2);
}

TEST(ReadAloud, AWordWhileNoRunSpeaksChangesNothing) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.MemoTemp->setText("проба слова");
    f.MemoTemp->Select(1, 2);
    {
        // The bar moves without its change handler, which would hand the rate on itself.
        const QSignalBlocker quiet(f.TrackBarRate);
        f.TrackBarRate->setValue(7);
    }
    QStringList before;
    for (int i = 0; i < 6; ++i) before << f.StatusBar1->panelText(i);
    // The range 6, 5 fits in the buffer and differs from the selection 1, 2, so a handler that
    // acted on it would visibly move the highlight.
    emit f.Speech->OnTTSWord(6, 5);
    QStringList after;
    for (int i = 0; i < 6; ++i) after << f.StatusBar1->panelText(i);
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.MemoTemp->SelStart(), 1);
    EXPECT_EQ(f.MemoTemp->SelLength(), 2);
    // The bar stands at 7, so a rate still at 0 shows that the word did not pass the bar's value
    // on.
    EXPECT_EQ(f.Speech->Rate(), 0);
}

TEST(ReadAloud, ClickShowsTheCaretOffset) {
    FormFixture fx;
    TForm1& f = *fx.form;
    f.MemoMane->setText("abc\r\ndef");
    f.MemoMane->Select(0, 0);
    f.MemoManeClick();
    EXPECT_EQ(f.StatusBar1->panelText(1), QStringLiteral("Позиция чтения: 0"));
    // With two characters selected the panel must show where the selection starts, 5, and not its
    // end, 7.
    f.MemoMane->Select(5, 2);
    f.MemoManeClick();
    EXPECT_EQ(f.StatusBar1->panelText(1), QStringLiteral("Позиция чтения: 5"));
}

TEST(ReadAloud, ARunCommandDuringARunIsIgnored) {
    FormFixture fx(zv::test::pacedWords(20));
    TForm1& f = *fx.form;
    f.MemoMane->setText("один два три\r\n");
    f.MemoMane->Select(0, 0);
    // Fires inside the outer call, since the run keeps the event loop going while it speaks. An
    // accepted second run would show up as another spoken chunk or a second message.
    QTimer::singleShot(10, &f, [&] { f.TTS_ReadExecute(); });
    f.TTS_ReadExecute();
    EXPECT_EQ(fx.spoken().size(), 1);
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Чтение завершено")});
}

// Opening or saving during a run would put another text under the positions the loop
// reads at, or move the source its files go beside: the commands are locked with the
// controls, and a path opened by another way than the command is refused too.
TEST(ReadAloud, TheTextCommandsAreLockedWhileARunGoesOn) {
    FormFixture fx(zv::test::pacedWords(5, true));
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    zv::test::writeBytes(other, "other text\r\n");
    f.SourceFileName = dir.filePath(QStringLiteral("book.txt"));
    zv::test::chooseSmallWavFragments(f);
    int dialogs = 0;
    // Answers with a real, readable file, so that an open which got through would replace the text
    // and not merely fail.
    f.ExecuteFileDialog = [&](QFileDialog*) {
        ++dialogs;
        return other;
    };
    const struct {
        const char* what;
        void (TForm1::*run)(QObject*);
    } runs[] = {{"reading aloud", &TForm1::TTS_ReadExecute},
                {"recording", &TForm1::TTS_Read_FileExecute}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        const std::string text = cp1251("раз два\r\nтри четыре\r\n");
        f.MemoMane->setText(text);
        f.MemoMane->Select(0, 0);
        fx.messages.clear();
        QStringList seen;  // Open_File, Save_File enabled, at every word
        QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, &f, [&](int, int) {
            seen << QStringLiteral("%1%2")
                        .arg(f.Open_File->isEnabled())
                        .arg(f.Save_File->isEnabled());
            // Calling the handlers directly bypasses the disabled actions, so this checks that
            // they refuse by themselves during a run.
            f.Open_FileExecute();
            f.OpenTextOrProject(other);
            f.Save_FileExecute();
        });
        (f.*r.run)(nullptr);
        // The handler refers to seen, which lives for one pass of the loop, so it has to go before
        // the next run emits words.
        QObject::disconnect(f.Speech, &TCTextToSpeech::OnTTSWord, &f, nullptr);
        // Two lines of two words give four events. Without this check, a run that spoke nothing
        // would pass the rest without a single attempt to open or save.
        ASSERT_EQ(seen.size(), 4);
        EXPECT_EQ(seen.join(u' '), QStringLiteral("00 00 00 00"));
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(f.MemoMane->Text(), text);
        EXPECT_EQ(f.SourceFileName, dir.filePath(QStringLiteral("book.txt")));
        EXPECT_TRUE(f.Open_File->isEnabled());
        EXPECT_TRUE(f.Save_File->isEnabled());
    }
    EXPECT_TRUE(fx.spoken().filter(QStringLiteral("other")).isEmpty())
        << fx.spoken().join(u'|').toStdString();
}

// One real reading: espeak-ng through the test sound server, the highlight on each word.
TEST(ReadAloud, RealVoiceHighlightsTheSpokenWords) {
    // An empty value counts as unset, and the test is then skipped, not failed.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no test sound server (run scripts/test.sh)";
    std::vector<MessageRecord> messages;
    setMessageSink([&](const MessageRecord& m) {
        messages.push_back(m);
        return QMessageBox::Ok;
    });
    {
        // The form lives in its own scope so that it is destroyed while the sink and the messages
        // it writes to still exist.
        TForm1 f;
        f.MemoMane->setText(cp1251("Мама мыла раму.\r\nВ лесу родилась ёлочка."));
        f.MemoMane->Select(0, 0);
        QStringList words;
        QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord,
                         [&](int, int) { words << f.MemoTemp->textCursor().selectedText(); });
        f.TTS_ReadExecute();
        // The full stops are outside the highlighted ranges, and the words of both lines come in
        // reading order.
        EXPECT_EQ(words, (QStringList{"Мама", "мыла", "раму", "В", "лесу", "родилась", "ёлочка"}));
    }
    // The sink refers to the local messages and outlives this test unless removed. It is cleared
    // ahead of the ASSERT, which returns early when it fails.
    setMessageSink({});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Чтение завершено"));
}

}  // namespace
