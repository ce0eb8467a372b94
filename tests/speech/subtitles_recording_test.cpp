// Subtitles of real recordings, read back as a player reads them: the text's own words, each
// once and in order, their times rising from the engine's word events, the last cue ending
// with the audio; the same times whether one worker or fourteen made the file; and no
// subtitle file from a recording that did not finish.
#include "AudioFiles.h"
#include "Cp1251.h"
#include "EspeakVoice.h"
#include "ParsedSubtitles.h"
#include "Prose.h"
#include "SpeechRig.h"

#include "FileBytes.h"
#include "ParallelRecording.h"
#include "Subtitles.h"
#include "TextToSpeech.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// The words a reader sees in the Windows-1251 text: its stress marks dropped.
std::vector<QString> shownWords(const std::string& text) {
    return lettersAndDigits(fromCp1251(text).remove(kStressMark));
}

struct Subtitled {
    ParsedSubtitles vtt, lrc;
    double seconds = 0;  // the audio's playing time
    int workers = 0;
};

Subtitled recordSubtitled(const std::string& text, const QString& path, int format, int quality,
                          int workers, const AudioTags& tags = {},
                          const std::function<void(SpeechRequest&)>& adjust = {}) {
    TCTextToSpeech& tts = sharedComponent();
    tts.setFileFormat(format);
    tts.setQuality(quality);
    SpeechRequest request = tts.request(text);
    request.fileName = path;
    request.subtitles = true;
    request.tags = tags;
    if (adjust) adjust(request);
    tts.recordingWorkers()->setCount(workers);
    EXPECT_TRUE(tts.record(request));
    tts.recordingWorkers()->setCount(0);
    Subtitled s;
    s.workers = tts.recordingWorkers()->lastCosts().workers;
    s.vtt = parseWebVtt(QByteArray::fromStdString(readBytes(webVttPathFor(path))));
    s.lrc = parseLrc(QByteArray::fromStdString(readBytes(lrcPathFor(path))));
    s.seconds = duration(path);
    return s;
}

std::string bookText() {
    // Numbers the engine says in several words, stress marks, quotes, dashes and the
    // signs that read as markup, in ordinary prose long enough for fourteen workers.
    std::string text = cp1251(
        "В 1812 году за`мок стоял пустой. «Кто там?» — спросила она; 3 & 4 < 5 --> шесть.\r\n");
    text += prose(40);
    return text;
}

}  // namespace

TEST(SubtitlesRecording, TheFilesReadBackAsTheTextWithTheAudiosTimes) {
    QTemporaryDir dir;
    const std::string text = bookText();
    AudioTags tags;
    tags.title = QStringLiteral("Глава 1");
    tags.artist = QStringLiteral("Автор");
    tags.album = QStringLiteral("Книга");
    const QString path = dir.filePath(QStringLiteral("Книга.mp3"));
    const Subtitled s = recordSubtitled(text, path, 1, 4, 4, tags);
    EXPECT_GT(s.workers, 1);
    EXPECT_EQ(folderEntries(dir.path()),
              (QStringList{"Книга.lrc", "Книга.mp3", "Книга.vtt"}));
    for (const bool vtt : {true, false}) {
        SCOPED_TRACE(vtt ? "WebVTT" : "LRC");
        const ParsedSubtitles& p = vtt ? s.vtt : s.lrc;
        ASSERT_TRUE(p.valid);
        // Every word once and in order: "1812" as written, "замок" without its mark.
        EXPECT_EQ(p.words(), shownWords(text));
        expectTimesRise(p, vtt);
        // A cue a sentence: the first ones as the text reads.
        ASSERT_GT(p.cues.size(), 200u);
        EXPECT_EQ(p.cues[0].text, QStringLiteral("В 1812 году замок стоял пустой."));
        EXPECT_EQ(p.cues[1].text, QStringLiteral("«Кто там?»"));
        EXPECT_EQ(p.cues[2].text, QStringLiteral("— спросила она; 3 & 4 < 5 --> шесть."));
        // The last cue ends with the audio.
        EXPECT_NEAR(double(p.cues.back().end) / 1000, s.seconds, 0.1);
        // The words are heard through the whole file, not bunched at its start.
        EXPECT_GT(double(p.cues.back().begin) / 1000, s.seconds * 0.9);
    }
    EXPECT_EQ(s.lrc.tags, (QStringList{"ti:Глава 1", "ar:Автор", "al:Книга"}));
}

TEST(SubtitlesRecording, OneWorkerAndFourteenGiveTheSameTimes) {
    QTemporaryDir dir;
    const std::string text = bookText();
    const Subtitled one = recordSubtitled(text, dir.filePath("один.wav"), 0, 5, 1);
    const Subtitled many = recordSubtitled(text, dir.filePath("много.wav"), 0, 5, 14);
    EXPECT_EQ(many.workers, 14);
    for (const bool vtt : {true, false}) {
        SCOPED_TRACE(vtt ? "WebVTT" : "LRC");
        const ParsedSubtitles& a = vtt ? one.vtt : one.lrc;
        const ParsedSubtitles& b = vtt ? many.vtt : many.lrc;
        ASSERT_TRUE(a.valid && b.valid);
        ASSERT_EQ(a.cues.size(), b.cues.size());
        // LRC keeps hundredths: a time on the edge of one may round either way.
        const double within = vtt ? 1 : 10;
        for (std::size_t i = 0; i < a.cues.size(); ++i) {
            EXPECT_NEAR(double(a.cues[i].begin), double(b.cues[i].begin), within) << i;
            EXPECT_NEAR(double(a.cues[i].end), double(b.cues[i].end), within) << i;
            ASSERT_EQ(a.cues[i].words.size(), b.cues[i].words.size()) << i;
            for (std::size_t k = 0; k < a.cues[i].words.size(); ++k) {
                // A timestamp stands in both or in neither.
                EXPECT_EQ(a.cues[i].words[k].ms < 0, b.cues[i].words[k].ms < 0) << i << " " << k;
                EXPECT_NEAR(double(a.cues[i].words[k].ms), double(b.cues[i].words[k].ms), within)
                    << i << " " << k;
            }
        }
    }
}

TEST(SubtitlesRecording, ATextWithoutWordsGivesValidEmptySubtitles) {
    QTemporaryDir dir;
    const Subtitled s =
        recordSubtitled(cp1251("— … !\r\n* * *\r\n"), dir.filePath("пусто.wav"), 0, 5, 1);
    EXPECT_TRUE(s.vtt.valid);
    EXPECT_TRUE(s.vtt.cues.empty());
    EXPECT_TRUE(s.lrc.valid);
    EXPECT_TRUE(s.lrc.cues.empty());
    EXPECT_EQ(readBytes(dir.filePath("пусто.vtt")), "WEBVTT\n");
}

TEST(SubtitlesRecording, AStoppedRecordingLeavesNoSubtitles) {
    QTemporaryDir dir;
    TCTextToSpeech& tts = sharedComponent();
    tts.setFileFormat(0);
    tts.setQuality(5);
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        SpeechRequest request = tts.request(bookText());
        request.fileName = dir.filePath(QStringLiteral("стоп.wav"));
        request.subtitles = true;
        QObject guard;
        int words = 0;
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [&](int, int) {
            if (++words == 20) tts.Stop();
        });
        tts.recordingWorkers()->setCount(workers);
        EXPECT_TRUE(tts.record(request));
        tts.recordingWorkers()->setCount(0);
        EXPECT_GE(words, 20);
        EXPECT_TRUE(folderEntries(dir.path()).isEmpty()) << folderEntries(dir.path()).join(' ').toStdString();
    }
    // Without the option, none at all.
    SpeechRequest request = tts.request(cp1251("Просто текст."));
    request.fileName = dir.filePath(QStringLiteral("без.wav"));
    EXPECT_TRUE(tts.record(request));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"без.wav"});
}

// The pauses after paragraphs and at each change of a dialogue's role are silence in the
// audio: each word's time still falls where the word is heard, after the silence before it,
// with one worker and with several.
TEST(SubtitlesRecording, WordsAreTimedAfterThePausesBeforeThem) {
    QTemporaryDir dir;
    const std::string text = cp1251(
        "Он открыл дверь. «Кто здесь?» — спросил он тихо.\r\n"
        "Никто не ответил, и в доме было темно.\r\n"
        "«Я здесь», — сказала она наконец.\r\n");
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        const QString path = dir.filePath(QStringLiteral("паузы%1.wav").arg(workers));
        const Subtitled s = recordSubtitled(text, path, 0, 5, workers, {}, [](SpeechRequest& r) {
            r.dialogue.on = true;
            r.dialogue.pauseMs = 700;
            r.pauses.paragraphMs = 900;
        });
        ASSERT_TRUE(s.vtt.valid);
        EXPECT_EQ(s.vtt.words(), shownWords(text));
        expectTimesRise(s.vtt, true);
        EXPECT_NEAR(double(s.vtt.cues.back().end) / 1000, s.seconds, 0.1);
        const std::vector<int16_t> audio = decodeToEngineRate(path, false, 0);
        const auto loudest = [&](std::int64_t fromMs, std::int64_t toMs) {
            const auto at = [&](std::int64_t ms) {
                return std::clamp<std::int64_t>(ms * 22050 / 1000, 0, std::int64_t(audio.size()));
            };
            int peak = 0;
            for (std::int64_t i = at(fromMs); i < at(toMs); ++i)
                peak = std::max(peak, std::abs(int(audio[std::size_t(i)])));
            return peak;
        };
        int afterPauses = 0;
        std::int64_t before = 0;
        for (const ParsedCue& c : s.vtt.cues)
            for (const ParsedWord& w : c.words) {
                if (w.ms < 0) continue;
                // A word is heard within a short while of its time.
                EXPECT_GT(loudest(w.ms, w.ms + 250), 1000) << w.text.toStdString() << " " << w.ms;
                // After a pause, the silence lies before its time, not after.
                if (w.ms - before > 1000) {
                    ++afterPauses;
                    EXPECT_LT(loudest(w.ms - 600, w.ms - 50), 300)
                        << w.text.toStdString() << " " << w.ms;
                }
                before = w.ms;
            }
        EXPECT_GE(afterPauses, 2);
    }
}
