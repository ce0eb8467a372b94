// Recording through the main window: the lock, the fragment label and the statistics
// while a fragment is written, resuming from the project file through the open command,
// and the real engine and encoder writing fragments that ffprobe reads.
#include "Cp1251.h"
#include "FileBytes.h"
#include "AudioFiles.h"
#include "FormFixture.h"
#include "ParsedSubtitles.h"
#include "StatusBar.h"
#include "WindowRecording.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::chooseFirstVoice;
using zv::test::chooseFormat;
using zv::test::FormFixture;

namespace {

QStringList audioFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.MP3"), QStringLiteral("*.WAV")}, QDir::Files,
                               QDir::Name);
}

TEST(RecordWindow, WhileAFragmentIsWrittenTheControlsAreLockedAndTheFiguresMove) {
    FormFixture fx(zv::test::pacedWords(5, true));
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    f.SourceFileName = dir.filePath(QStringLiteral("книга.txt"));
    f.MemoMane->setText(cp1251("раз два\r\nтри четыре\r\n"));
    zv::test::chooseSmallWavFragments(f);

    QStringList seen;  // label | position panel | main text enabled | overlay shown
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, [&](int, int) {
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(f.Edit_File_N->text(), f.StatusBar1->panelText(1))
                    .arg(f.MemoMane->isEnabled())
                    .arg(f.InfoPanel->isVisible());
    });
    f.TTS_Read_FileExecute();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("00-08|Позиция чтения: 3|0|0"),
                                 QStringLiteral("00-08|Позиция чтения: 7|0|0"),
                                 QStringLiteral("09-20|Позиция чтения: 13|0|0"),
                                 QStringLiteral("09-20|Позиция чтения: 20|0|0")}));
    EXPECT_EQ(audioFiles(dir.path()),
              (QStringList{QStringLiteral("00-08 book.WAV"), QStringLiteral("09-20 book.WAV")}));
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Запись завершена")});
    EXPECT_EQ(f.Edit_Start->text(), QStringLiteral("21"));
    EXPECT_EQ(f.ProjectFileName, dir.filePath(QStringLiteral("книга.zvc")));
    EXPECT_TRUE(f.MemoTemp->Text().empty());
    EXPECT_FALSE(f.InfoPanel->isVisible());
    for (QWidget* w : f.lockedControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(RecordWindow, AStoppedRecordingResumesFromItsProjectAndContinuesTheLabels) {
    FormFixture fx(zv::test::pacedWords(10, true));
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("Повесть.txt"));
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += cp1251("Строка номер ") + std::to_string(i) + " a b c d\r\n";
    zv::test::writeBytes(text, lines);
    QString chosen = text;
    f.ExecuteFileDialog = [&](QFileDialog*) { return chosen; };
    f.Open_FileExecute();
    zv::test::chooseSmallWavFragments(f);

    QTimer::singleShot(30, [&] { f.TTS_StopExecute(); });
    f.TTS_Read_FileExecute();
    const QStringList first = audioFiles(dir.path());
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Запись завершена")});

    // The next day: the project is opened and the recording goes on where it stopped.
    f.Edit_Start->setText(QStringLiteral("0"));
    chosen = dir.filePath(QStringLiteral("Повесть.zvc"));
    f.Open_FileExecute();
    const int next = first[0].section(u'-', 1).section(u' ', 0, 0).toInt() + 1;
    EXPECT_EQ(f.Edit_Start->text(), QString::number(next));
    EXPECT_EQ(f.Edit_File->text(), QStringLiteral("Повесть"));
    f.TTS_Read_FileExecute();

    // Every fragment once, in a sequence without gaps or overlaps to the end of the text.
    const QStringList all = audioFiles(dir.path());
    ASSERT_GT(all.size(), 2);
    int expectStart = 0;
    for (const QString& name : all) {
        EXPECT_EQ(name.section(u'-', 0, 0).toInt(), expectStart) << name.toStdString();
        expectStart = name.section(u'-', 1).section(u' ', 0, 0).toInt() + 1;
        EXPECT_TRUE(name.endsWith(QStringLiteral(" Повесть.WAV")));
    }
    // The text ends with CR LF: the last fragment ends at that CR, and the final LF is
    // where a further recording would begin.
    EXPECT_EQ(expectStart, f.RunState.TextLength);
}

// "Субтитры с таймингом слов" checked: each fragment the window records has its subtitles,
// each word timed from the fragment's own start.
TEST(RecordWindow, TheSubtitlesItemPutsSubtitlesBesideEachFragment) {
    ScriptedEngine::Options o;
    o.wordMs = 100;
    // No pauses after paragraphs or around titles: each word's time is the engine's alone.
    FormFixture fx(o, "[Pause]\r\nParagraph=0\r\nBeforeChapter=0\r\nAfterChapter=0\r\n");
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("Повесть.txt"));
    zv::test::writeBytes(text, cp1251("Раз два.\r\nТри четыре пять.\r\n"));
    f.ExecuteFileDialog = [&](QFileDialog*) { return text; };
    f.Open_FileExecute();
    zv::test::chooseSmallWavFragments(f);
    f.SubtitlesItem->trigger();
    f.TTS_Read_FileExecute();
    const QStringList audio = audioFiles(dir.path());
    ASSERT_EQ(audio.size(), 2);
    const std::vector<QString> expected[] = {{"Раз", "два"}, {"Три", "четыре", "пять"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(audio[i].toStdString());
        const QString stem = dir.filePath(audio[i].chopped(4));
        const zv::test::ParsedSubtitles s = zv::test::parseWebVtt(
            QByteArray::fromStdString(zv::test::readBytes(stem + QStringLiteral(".vtt"))));
        ASSERT_TRUE(s.valid);
        ASSERT_EQ(s.cues.size(), 1u);
        EXPECT_EQ(s.words(), expected[i]);
        // The engine's words, 100 ms each from the fragment's own start, and the cue ends
        // with the file.
        const std::vector<zv::test::ParsedWord>& w = s.cues[0].words;
        for (std::size_t k = 0; k < w.size(); ++k) EXPECT_EQ(w[k].ms, std::int64_t(k) * 100) << k;
        EXPECT_NEAR(double(s.cues[0].end) / 1000, zv::test::duration(stem + QStringLiteral(".WAV")),
                    0.01);
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.lrc")}, QDir::Files).size(), 2);
}

// ffprobe's view of an audio file: "<codec> <rate> <channels> <duration>".
QString probe(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,sample_rate,channels:format=duration"),
             QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    p.waitForFinished(30000);
    if (p.exitCode() != 0) return QStringLiteral("<unreadable>");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

TEST(RecordWindow, RealEngineWritesEachFragmentAsAnMp3) {
    std::vector<MessageRecord> messages;
    setMessageSink([&](const MessageRecord& m) {
        messages.push_back(m);
        return QMessageBox::Ok;
    });
    QTemporaryDir dir;
    {
        TForm1 f;
        f.SourceFileName = dir.filePath(QStringLiteral("сказка.txt"));
        f.MemoMane->setText(cp1251("Жили-были дед да баба.\r\nБыла у них курочка Ряба.\r\n"
                                   "Снесла курочка яичко, не простое - золотое.\r\n"));
        f.Edit_Step->setText(QStringLiteral("30"));
        chooseFormat(f, 1, 4);  // MP3, 64 kbit/s mono 22 kHz
        chooseFirstVoice(f);
        f.TTS_Read_FileExecute();
    }
    setMessageSink({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Запись завершена"));
    const QStringList files = audioFiles(dir.path());
    ASSERT_EQ(files,
              (QStringList{QStringLiteral("00-49 book.MP3"), QStringLiteral("50-94 book.MP3")}));
    for (const QString& name : files) {
        const QStringList p = probe(dir.filePath(name)).split(u' ');
        ASSERT_EQ(p.size(), 4) << name.toStdString();
        EXPECT_EQ(p[0], QStringLiteral("mp3"));
        EXPECT_EQ(p[1], QStringLiteral("22050"));
        EXPECT_EQ(p[2], QStringLiteral("1"));
        EXPECT_GT(p[3].toDouble(), 1.5) << name.toStdString();
    }
    EXPECT_EQ(zv::test::readBytes(dir.filePath(QStringLiteral("сказка.zvc"))),
              toCp1251(dir.filePath(QStringLiteral("сказка.txt"))) + "\r\n95\r\nbook\r\n");
}

}  // namespace
