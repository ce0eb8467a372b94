// Reading a dialogue by its roles on the real engines: the speech is higher and the remark
// lower than the narration as their offsets say, narration alone gives the same samples
// as without the analysis, and the pauses are in the audio at their lengths.
#include "Needs.h"
#include "SpeechRig.h"

#include "AudioFormats.h"
#include "Cp1251.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zv;
using namespace zv::test;

namespace {

TCTextToSpeech& component() { return sharedComponent(); }

int voiceNamed(const QString& name) {
    for (int i = 0; i < component().VoiceCount(); ++i)
        if (component().GetVoiceNameAt(i) == name) return i;
    return -1;
}

struct Recorded {
    std::vector<std::int16_t> samples;
    int rate = 0;
};

// A WAV recording of the request, on `workers` worker processes (0: in this process).
Recorded recorded(SpeechRequest r, int workers) {
    QTemporaryDir dir;
    r.fileName = dir.filePath(QStringLiteral("d.wav"));
    r.format = AudioFormat::Wav;
    // 16-bit mono at 22 kHz: the samples as an engine gives them (RHVoice's converted).
    const std::vector<QualityInfo>& list = qualitiesFor(AudioFormat::Wav);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].sampleRate == 22050 && list[i].channels == 1 &&
            list[i].codec == AudioCodec::Pcm16)
            r.quality = int(i);
    component().recordingWorkers()->setCount(workers);
    EXPECT_TRUE(component().record(r));
    component().recordingWorkers()->setCount(0);
    QFile f(r.fileName);
    f.open(QIODevice::ReadOnly);
    const QByteArray wav = f.readAll();
    Recorded out;
    out.samples = wavSamples(wav);
    if (wav.size() >= 28) std::memcpy(&out.rate, wav.constData() + 24, 4);
    return out;
}

// The stretches of sound between silences of at least `gapMs`: {first, end} samples.
std::vector<std::pair<std::size_t, std::size_t>> sounds(const Recorded& r, int gapMs) {
    const std::size_t gap = std::size_t(r.rate) * std::size_t(gapMs) / 1000;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t quietSince = 0;
    bool inSound = false;
    for (std::size_t i = 0; i <= r.samples.size(); ++i) {
        const bool loud = i < r.samples.size() && std::abs(int(r.samples[i])) > 200;
        if (loud) {
            if (!inSound) {
                if (out.empty() || i - quietSince >= gap) out.push_back({i, i + 1});
                inSound = true;
            }
            out.back().second = i + 1;
        } else if (inSound) {
            inSound = false;
            quietSince = i;
        }
    }
    return out;
}

// The median fundamental frequency of the voiced frames of a stretch, by autocorrelation.
double pitchOf(const Recorded& r, std::pair<std::size_t, std::size_t> span) {
    const std::size_t frame = std::size_t(r.rate) * 40 / 1000;
    const std::size_t minLag = std::size_t(r.rate) / 400, maxLag = std::size_t(r.rate) / 60;
    std::vector<double> found;
    for (std::size_t at = span.first; at + frame + maxLag < span.second; at += frame / 2) {
        double energy = 0;
        for (std::size_t i = 0; i < frame; ++i) energy += double(r.samples[at + i]) * r.samples[at + i];
        if (energy / double(frame) < 1e6) continue;  // quiet or unvoiced
        double best = 0;
        std::size_t bestLag = 0;
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
            double c = 0, e = 0;
            for (std::size_t i = 0; i < frame; ++i) {
                c += double(r.samples[at + i]) * r.samples[at + i + lag];
                e += double(r.samples[at + i + lag]) * r.samples[at + i + lag];
            }
            const double normalised = c / std::sqrt(energy * e + 1);
            if (normalised > best) {
                best = normalised;
                bestLag = lag;
            }
        }
        if (best > 0.6) found.push_back(double(r.rate) / double(bestLag));
    }
    if (found.empty()) return 0;
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

// Narration, speech, a remark, speech, with long pauses between the roles so that each
// can be found in the audio.
const char* const kDialogue =
    "Маша открыла дверь и долго смотрела на гостя.\r\n"
    "— Ты придёшь завтра вечером? — спросила она тихо и печально. — Я буду ждать тебя.";

struct Engine {
    const char* voice;
    bool rhvoice;
};

class DialogueVoices : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        voice_ = voiceNamed(QString::fromUtf8(GetParam().voice));
        if (GetParam().rhvoice) {
            ZV_NEED(voice_ >= 0, "RHVoice's Russian voices");
        }
        ASSERT_GE(voice_, 0);
    }
    SpeechRequest request(const std::string& text) const {
        SpeechRequest r = component().request(text);
        r.voice = voice_;
        r.rate = 0;
        r.pitch = 0;
        r.volume = 100;
        return r;
    }
    int voice_ = -1;
};

TEST_P(DialogueVoices, SpeechIsHigherAndTheRemarkLowerThanTheNarration) {
    SpeechRequest r = request(cp1251(kDialogue));
    r.dialogue = {true, 0, 6, -6, 1500, -1};
    for (int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        const Recorded rec = recorded(r, workers);
        const auto parts = sounds(rec, 1200);
        ASSERT_EQ(parts.size(), 4u);
        const double author = pitchOf(rec, parts[0]), speech = pitchOf(rec, parts[1]),
                     remark = pitchOf(rec, parts[2]), again = pitchOf(rec, parts[3]);
        ASSERT_GT(author, 0);
        EXPECT_GT(speech, author * 1.05) << author << " " << speech;
        EXPECT_GT(again, author * 1.05) << author << " " << again;
        EXPECT_LT(remark, author * 0.95) << author << " " << remark;
    }
}

TEST_P(DialogueVoices, NarrationAloneGivesTheSameSamplesAsWithoutTheAnalysis) {
    SpeechRequest r = request(cp1251("Был тихий вечер, и над рекой ещё стоял лёгкий туман."));
    r.pauses = {400, 1500, 800};
    const Recorded off = recorded(r, 0);
    r.dialogue = {true, 0, 3, -2, 500, -1};
    const Recorded on = recorded(r, 0);
    ASSERT_FALSE(off.samples.empty());
    EXPECT_TRUE(on.samples == off.samples);
}

// Each pause measured against the same text spoken in the same parts with pauses of 300 ms:
// what the gap grows by is what the pause grew by, within 30 ms (the engine's own silence
// on either side is the same in both).
TEST_P(DialogueVoices, ThePausesAreInTheAudioAtTheirLengths) {
    auto gaps = [](const Recorded& rec) {
        std::vector<double> out;
        const auto parts = sounds(rec, 250);
        for (std::size_t i = 1; i < parts.size(); ++i)
            out.push_back(double(parts[i].first - parts[i - 1].second) * 1000 / rec.rate);
        return out;
    };
    struct Case {
        const char* what;
        const char* text;
        DialogueSettings dialogue, baseline;
        PauseSettings pauses, basePauses;
        std::vector<int> titles;
        std::vector<double> added;  // ms, at each gap that changes
    };
    const Case cases[] = {
        {"a change of role", "— Ты придёшь? — спросила она.", {true, 0, 3, -3, 1000, -1},
         {true, 0, 3, -3, 300, -1}, {}, {}, {}, {700}},
        {"a chapter's title", "Был тихий вечер.\r\nГлава вторая\r\nНастало утро.",
         {}, {}, {400, 1500, 800}, {300, 300, 300}, {18}, {1200, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeechRequest r = request(cp1251(c.text));
        for (int t : c.titles) r.chapters.push_back({QStringLiteral("Глава"), 0, 0, t});
        r.dialogue = c.baseline;
        r.pauses = c.basePauses;
        const std::vector<double> base = gaps(recorded(r, 0));
        r.dialogue = c.dialogue;
        r.pauses = c.pauses;
        const std::vector<double> with = gaps(recorded(r, 0));
        ASSERT_EQ(with.size(), base.size());
        std::vector<double> added;
        for (std::size_t i = 0; i < with.size(); ++i)
            if (with[i] - base[i] > 100) added.push_back(with[i] - base[i]);
        ASSERT_EQ(added.size(), c.added.size());
        for (std::size_t i = 0; i < added.size(); ++i) EXPECT_NEAR(added[i], c.added[i], 30) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DialogueVoices,
                         ::testing::Values(Engine{"Русский", false}, Engine{"Александр", true}),
                         [](const auto& info) {
                             return std::string(info.param.rhvoice ? "RHVoice" : "espeak");
                         });

}  // namespace
