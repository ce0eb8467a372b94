// Recording with an RHVoice voice (24 kHz) in every format and quality, and on several
// worker processes: the files readers take, as long as a single pass. Skipped where RHVoice
// with its Russian voices is not installed.
#include "AudioFiles.h"
#include "AudioFormats.h"
#include "Cp1251.h"
#include "Needs.h"
#include "ParallelRecording.h"
#include "Prose.h"
#include "TextToSpeech.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// One component for the process (its espeak-ng keeps global state), on "Александр"; its
// recordings keep no workers, so that each test sees only its own.
TCTextToSpeech& component() {
    // Made at the first call, which may be the check for RHVoice itself, and never deleted, so its
    // destructor does not run among those of other statics at exit.
    static TCTextToSpeech* tts = [] {
        auto* t = new TCTextToSpeech(nullptr);
        t->setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
        t->setVoice(0);
        return t;
    }();
    return *tts;
}

// Looks at the voice chosen by setVoice(0); if that one belongs to another engine, the tests are
// skipped.
bool haveRhvoice() { return component().VoiceInfoB().startsWith(QLatin1String("RHVoice")); }

}  // namespace

TEST(RhvoiceRecording, EveryFormatAndQualityGivesAFileReadersTake) {
    ZV_NEED(haveRhvoice(), "RHVoice with Russian voices is not installed");
    EXPECT_TRUE(component().VoiceInfoB().endsWith(QStringLiteral("24000 Гц")));
    QTemporaryDir dir;
    const std::string text = cp1251("Старый замок стоит на горе, и в нём никто не живёт.");
    // The reference: 16-bit PCM at 44.1 kHz, the least changed by the resampling.
    component().setFileFormat(0);
    // The quality is found by its properties, not by a fixed number, so a change in the order of
    // the list does no harm. The first match is kept, and -1 means there was none.
    int reference = -1;
    const std::vector<QualityInfo>& wav = qualitiesFor(AudioFormat::Wav);
    for (size_t q = 0; q < wav.size(); ++q)
        if (reference < 0 && wav[q].sampleRate == 44100 && wav[q].channels == 1 &&
            wav[q].codec == AudioCodec::Pcm16)
            reference = int(q);
    ASSERT_GE(reference, 0);
    component().setQuality(reference);
    const QString referencePath = dir.filePath("опорный.wav");
    ASSERT_TRUE(component().SpeakToFile(text, referencePath, 0));
    const double seconds = duration(referencePath);
    const std::vector<std::int16_t> expected = decodeToEngineRate(referencePath, false, 0);
    // Every other file is measured against this one, so an empty or cut reference must end the
    // test here.
    ASSERT_GT(seconds, 2.0);
    for (int f = 0; f < kAudioFormatCount; ++f) {
        const AudioFormat format = *audioFormatAt(f);
        const std::vector<QualityInfo>& qualities = qualitiesFor(format);
        for (int q = 0; q < int(qualities.size()); ++q) {
            const QualityInfo& info = qualities[size_t(q)];
            SCOPED_TRACE(audioFormatName(format).toStdString() + " " + info.name.toStdString());
            component().setFileFormat(f);
            component().setQuality(q);
            // Both numbers are in the name, so no recording overwrites another: format 1 with
            // quality 4 gives запись1_4.
            const QString path = dir.filePath(QStringLiteral("запись%1_%2.%3")
                                                  .arg(f)
                                                  .arg(q)
                                                  .arg(audioFormatName(format).toLower()));
            ASSERT_TRUE(component().SpeakToFile(text, path, 0));
            const bool vox = format == AudioFormat::Vox;
            double got = 0;
            if (vox) {
                // VOX has no header for ffprobe to read. Its samples take 4 bits, two to a byte,
                // so the size gives the length: 16000 bytes at 8000 Hz are 4 s.
                got = double(QFileInfo(path).size()) * 2 / info.sampleRate;
            } else {
                const QJsonObject probe = ffprobe(path);
                ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the file";
                const QJsonObject stream = probe.value("streams").toArray().at(0).toObject();
                // ffprobe writes the sample rate as a JSON string but the channels as a number,
                // hence the different conversions.
                EXPECT_EQ(stream.value("sample_rate").toString().toInt(), info.sampleRate);
                EXPECT_EQ(stream.value("channels").toInt(), info.channels);
                got = duration(path);
            }
            EXPECT_GT(got, 2.0);
            // An MP3 below 64 kbit/s keeps the encoder's delay and padding: four frames.
            const double frames =
                info.codec == AudioCodec::Mp3 ? 4.0 * (info.sampleRate >= 32000 ? 1152 : 576) : 0;
            // For MP3 at 44100 Hz the four frames are 4608 samples, about 0.104 s, so the length
            // may differ by about 0.2 s; the other codecs get 0.1 s.
            EXPECT_NEAR(got, seconds, 0.1 + frames / info.sampleRate);
            // Lossy codecs do not keep the samples, so likeness is asked for, not equality. The
            // rate is passed along because a VOX file does not state its own.
            EXPECT_GT(envelopeCorrelation(expected, decodeToEngineRate(path, vox, info.sampleRate)),
                      0.8);
        }
    }
}

TEST(RhvoiceRecording, SeveralWorkersMakeTheFileASinglePassMakes) {
    ZV_NEED(haveRhvoice(), "RHVoice with Russian voices is not installed");
    QTemporaryDir dir;
    const std::string text = prose(12);
    component().setFileFormat(1);
    component().setQuality(4);  // MP3 64 kbit/s
    std::vector<std::pair<int, int>> words[2];
    // The component outlives this test; the guard drops the connection before the word lists it
    // fills are destroyed.
    QObject guard;
    // The handler reads this by reference at each word, so setting it to 1 between the recordings
    // sends the second one's words to the second list.
    int which = 0;
    QObject::connect(&component(), &TCTextToSpeech::OnTTSWord, &guard, [&](int s, int n) {
        words[which].push_back({s, n});
    });
    const QString single = dir.filePath("один.mp3"), joined = dir.filePath("четыре.mp3");
    RecordingWorkers& workers = *component().recordingWorkers();
    workers.setCount(1);
    ASSERT_TRUE(component().SpeakToFile(text, single, 0));
    which = 1;
    workers.setCount(4);
    ASSERT_TRUE(component().SpeakToFile(text, joined, 0));
    // The count goes back before the checks, so a failed one cannot leave four workers to later
    // tests; lastCosts still tells of the recording just made.
    workers.setCount(0);
    EXPECT_EQ(workers.lastCosts().workers, 4);
    EXPECT_GE(workers.lastCosts().pieces, 4);
    // Positions must count from the start of the whole text, not of the piece a worker was given.
    EXPECT_EQ(words[1], words[0]);
    EXPECT_GT(words[0].size(), 400u);
    const double a = duration(single), b = duration(joined);
    EXPECT_GT(a, 100);
    // Half a percent, 0.6 s in 120 s: silence added or lost at the joins would soon exceed it.
    EXPECT_NEAR(b, a, a * 0.005);
    // The same speech all through, two seconds at a time.
    const std::vector<int16_t> sa = decodeToEngineRate(single, false, 0),
                               sb = decodeToEngineRate(joined, false, 0);
    constexpr size_t kSpan = 22050 * 2;
    std::vector<double> similar;
    // Both files are cut at the same offsets, so a shift that grows from join to join lowers the
    // later values. A tail shorter than a span is left out.
    for (size_t at = 0; at + kSpan <= std::min(sa.size(), sb.size()); at += kSpan)
        similar.push_back(envelopeCorrelation(
            std::vector<int16_t>(sa.begin() + ptrdiff_t(at), sa.begin() + ptrdiff_t(at + kSpan)),
            std::vector<int16_t>(sb.begin() + ptrdiff_t(at), sb.begin() + ptrdiff_t(at + kSpan))));
    std::sort(similar.begin(), similar.end());
    ASSERT_GT(similar.size(), 40u);
    // The median: of 41 sorted values it is the one at index 20, so at least 21 spans must be
    // above 0.9, while a few poor ones are allowed.
    EXPECT_GT(similar[similar.size() / 2], 0.9);
}
