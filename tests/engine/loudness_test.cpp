// One loudness for every voice: the true-peak limiter on made-up signals, the cache of
// measurements, and the real voices brought to the target, measured here with libebur128.
#include "ConnectedEngine.h"
#include "EngineFamilies.h"
#include "FileIO.h"
#include "Loudness.h"
#include "LoudnessMeter.h"
#include "Needs.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace zv;

namespace {

using Samples = std::vector<std::int16_t>;

using Meter = test::Loudness;

Meter meter(const std::vector<std::int16_t>& s, int rate) { return test::measureLoudness(s, rate); }

// Runs a fresh limiter over the whole signal in blocks of `chunk` samples; the last block is cut
// to what remains. `chunk` must not be zero, or the loop would never advance.
Samples limited(const Samples& in, double gainDb, int rate, std::size_t chunk) {
    PeakLimiter limiter(gainDb, rate);
    Samples out;
    for (std::size_t i = 0; i < in.size(); i += chunk)
        limiter.process(in.data() + i, std::min(chunk, in.size() - i), out);
    // The limiter still holds its look-ahead samples here. Without this call the output would be
    // shorter than the input.
    limiter.finish(out);
    return out;
}

// Bursts of a few tones, like syllables, at a peak of `peakDb` dBFS; `pauseMs` of silence
// between bursts.
Samples syllables(int rate, double seconds, double peakDb, int pauseMs = 0) {
    Samples s;
    // 0 dB gives 32767, -12 dB about 8231. The weights of the three tones below add up to 1, so
    // this is an upper bound for a sample and the cast to 16 bits cannot overflow while `peakDb`
    // is 0 or less.
    const double amplitude = 32767 * std::pow(10, peakDb / 20);
    const int burst = rate / 8;
    const int pause = rate * pauseMs / 1000;
    // Only whole bursts are added, so the result can run past `seconds`. At 22050 Hz a burst is
    // 2756 samples; for 2 seconds, 16 bursts make 44096, still under 44100, and a 17th brings it
    // to 46852.
    for (int n = 0; s.size() < std::size_t(seconds * rate); ++n) {
        for (int i = 0; i < burst; ++i) {
            const double t = double(i) / rate;
            // The half sine starts each burst at zero and brings it back almost to zero, so bursts
            // join each other or a pause without a click that would add peaks of its own.
            const double envelope = std::sin(std::numbers::pi * i / burst);
            const double v = 0.5 * std::sin(2 * std::numbers::pi * (180 + 20 * (n % 5)) * t) +
                             0.3 * std::sin(2 * std::numbers::pi * 900 * t + n) +
                             0.2 * std::sin(2 * std::numbers::pi * 2700 * t);
            s.push_back(std::int16_t(std::lround(amplitude * envelope * v)));
        }
        s.insert(s.end(), std::size_t(pause), 0);
    }
    return s;
}

// A tone at a quarter of the sample rate, sampled 45 degrees off its crests: every sample
// is 3 dB below the wave's true peak.
Samples quarterRateTone(int rate, double seconds, double samplePeakDb) {
    Samples s;
    // The factor sqrt(2) undoes the sine of 45 degrees, so the samples land on the requested level
    // and the wave rises above it. For -2 dB the samples are about ±26028 while the crest is about
    // 36809, beyond full scale, yet no stored value overflows.
    const double amplitude = 32767 * std::pow(10, samplePeakDb / 20) * std::sqrt(2.0);
    for (int i = 0; i < int(seconds * rate); ++i)
        s.push_back(std::int16_t(
            std::lround(amplitude * std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4))));
    return s;
}

}  // namespace

TEST(PeakLimiter, GivesAsManySamplesAsItTakesWhateverTheBlocks) {
    const Samples in = syllables(22050, 2.0, 0.0);
    const Samples whole = limited(in, 6.0, 22050, in.size());
    ASSERT_EQ(whole.size(), in.size());
    for (std::size_t chunk :
         {std::size_t(1), std::size_t(7), std::size_t(441), std::size_t(4096)}) {
        // The result must match bit for bit, so gain decisions may depend on the samples alone and
        // not on where a block ends. Blocks of 7 also leave a last block of one sample: 46852 is
        // 6693 times 7 plus 1.
        SCOPED_TRACE(chunk);
        EXPECT_EQ(limited(in, 6.0, 22050, chunk), whole);
    }
    // Shorter than the limiter's look-ahead.
    const Samples few = {100, -200, 300};
    // At 0 dB these small values need no limiting, so they must come back unchanged, with no
    // padding from the delay.
    EXPECT_EQ(limited(few, 0.0, 22050, 1), few);
}

TEST(PeakLimiter, BelowTheCeilingOnlyTheGainApplies) {
    const Samples in = syllables(24000, 1.0, -12.0);
    // At 0 dB the match is exact. At 6 dB the peak is at most about 16423, some 6 dB below full
    // scale and still under the ceiling, so only rounding may differ, hence the tolerance of one
    // step.
    EXPECT_EQ(limited(in, 0.0, 24000, 512), in);
    const Samples raised = limited(in, 6.0, 24000, 512);
    ASSERT_EQ(raised.size(), in.size());
    const double two = std::pow(10, 6.0 / 20);
    for (std::size_t i = 0; i < in.size(); i += 97) EXPECT_NEAR(raised[i], in[i] * two, 1.0) << i;
}

TEST(PeakLimiter, HoldsTheTruePeakUnderMinusOneDbtp) {
    struct Case {
        const char* what;
        Samples in;
        double gainDb;
        int rate;
    } cases[] = {
        {"syllables at full scale, raised 6 dB", syllables(22050, 3.0, 0.0), 6.0, 22050},
        {"syllables at -8 dBFS, raised 12 dB", syllables(24000, 3.0, -8.0), 12.0, 24000},
        // A sample-peak limiter lets this through: its samples are at -2 dBFS, its wave at +1.
        {"a tone whose peaks fall between samples", quarterRateTone(22050, 1.0, -2.0), 0.0, 22050},
        {"a full-scale square wave",
         [] {
             Samples s;
             // The sign flips every 40 samples, which at 24000 Hz is a 300 Hz square wave.
             for (int i = 0; i < 24000; ++i) s.push_back(i / 40 % 2 ? 32767 : -32768);
             return s;
         }(),
         0.0, 24000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Meter before = meter(c.in, c.rate);
        // Gain alone would push the peak over the ceiling. If a signal were changed so that this
        // no longer held, the checks below would pass without testing the limiter.
        ASSERT_GT(before.truePeakDb + c.gainDb, -1.0);  // the case needs limiting
        const Meter after = meter(limited(c.in, c.gainDb, c.rate, 1000), c.rate);
        EXPECT_LE(after.truePeakDb, -1.0);
        // A sample at 32767 would mean clipping; -1 dB is already down at about 29204.
        EXPECT_LT(after.samplePeak, 32767);
        // Limited, not silenced: the louder the input, the louder the output.
        EXPECT_GT(after.lufs, before.lufs - 6.0);
    }
}

TEST(PeakLimiter, PiecesJoinedAtAPauseAreLimitedAsTheWhole) {
    // Loud syllables with pauses of 60 ms; the text is cut in the middle of one pause.
    const int rate = 22050;
    const Samples in = syllables(rate, 2.0, 0.0, 60);
    const std::size_t burst = rate / 8, pause = std::size_t(rate) * 60 / 1000;
    // The fourth pause covers samples 14993 to 16315 and the cut falls at 15655, which leaves
    // about 30 ms of silence on each side.
    const std::size_t cut = 4 * (burst + pause) - pause / 2;
    const Samples first(in.begin(), in.begin() + std::ptrdiff_t(cut));
    const Samples second(in.begin() + std::ptrdiff_t(cut), in.end());
    Samples joined = limited(first, 6.0, rate, 300);
    const Samples rest = limited(second, 6.0, rate, 300);
    joined.insert(joined.end(), rest.begin(), rest.end());
    // Each piece had its own limiter, so equality requires that the reduction from the fourth
    // burst no longer affects the fifth after one 60 ms pause. Within the silence the gain does
    // not matter, since zero times anything is zero.
    EXPECT_EQ(joined, limited(in, 6.0, rate, 300));
}

TEST(LoudnessSink, DelaysAudioButNotMarksAndStopsWithItsSink) {
    struct Collect : SynthesisSink {
        bool audio(const std::int16_t* s, std::size_t count) override {
            samples.insert(samples.end(), s, s + count);
            // With `stopAt` at 0 every call returns false, whatever was collected before.
            return int(samples.size()) < stopAt;
        }
        void mark(const WordMark& m) override { marks.push_back({m.sample, int(samples.size())}); }
        bool cancelled() const override { return false; }
        bool changedParams(EngineParams&) override { return false; }
        Samples samples;
        std::vector<std::pair<std::int64_t, int>> marks;  // a mark's sample, audio before it
        int stopAt = 1 << 30;
    } next;
    LoudnessSink sink(next, 0.0, 22050);
    const Samples block(1000, 1000);
    ASSERT_TRUE(sink.audio(block.data(), block.size()));
    sink.mark({WordMark::Word, 1000, 0, 1});
    // A null pointer with a count stands for that many zero samples. They must reach the next sink
    // as real samples, because Collect copies from the pointer it gets.
    ASSERT_TRUE(sink.audio(nullptr, 500));  // silence the engine does not render
    ASSERT_TRUE(sink.finish());
    ASSERT_EQ(next.samples.size(), 1500u);
    EXPECT_TRUE(std::all_of(next.samples.begin(), next.samples.begin() + 1000,
                            [](std::int16_t v) { return v == 1000; }));
    EXPECT_TRUE(std::all_of(next.samples.begin() + 1000, next.samples.end(),
                            [](std::int16_t v) { return v == 0; }));
    // The mark still comes before the audio it points at.
    ASSERT_EQ(next.marks.size(), 1u);
    // The second number is how much audio had arrived when the mark did. More than 1000 would mean
    // that the sample the mark points at had already been passed on.
    EXPECT_LE(next.marks[0].second, 1000);
    // A sink that stops stops the engine.
    next.stopAt = 0;
    LoudnessSink stopping(next, 0.0, 22050);
    // The limiter may hold audio back, so the refusal may surface in either call: `finish` runs
    // only if `audio` returned true, and one of them has to return false.
    EXPECT_FALSE(stopping.audio(block.data(), block.size()) && stopping.finish());
}

TEST(LoudnessCache, KeepsAMeasurementAndTrustsNoDamagedFile) {
    const QString key = QStringLiteral("RHVoice 1.8|Анна|Anna|ru|24000|x");
    // This needs a cache with no entry for the key yet.
    EXPECT_FALSE(loudnesscache::read(key));
    loudnesscache::write(key, -21.37);
    ASSERT_TRUE(loudnesscache::read(key));
    EXPECT_DOUBLE_EQ(*loudnesscache::read(key), -21.37);
    EXPECT_FALSE(loudnesscache::read(key + QStringLiteral("other")));  // another voice

    const std::string good = readFileBytes(loudnesscache::fileFor(key));
    // Each of these must count as no measurement: broken or cut JSON, another voice's key in this
    // key's file, a number given as a string, values out of range, a missing value, and an array
    // in place of an object. The explicit length 10 keeps the leading zero byte in the string.
    const std::string damaged[] = {
        "",
        std::string("\x00\x01\x02garbage", 10),
        good.substr(0, good.size() / 2),
        R"({"voice":"RHVoice 1.8|Елена|Elena|ru|24000|x","lufs":-21.37})",
        R"({"voice":"RHVoice 1.8|Анна|Anna|ru|24000|x","lufs":"-21.37"})",
        R"({"voice":"RHVoice 1.8|Анна|Anna|ru|24000|x","lufs":12})",
        R"({"voice":"RHVoice 1.8|Анна|Anna|ru|24000|x","lufs":-1e300})",
        R"({"voice":"RHVoice 1.8|Анна|Anna|ru|24000|x"})",
        R"([-21.37])",
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeFileAtomically(loudnesscache::fileFor(key), bytes);
        EXPECT_FALSE(loudnesscache::read(key));
    }
}

namespace {

CombinedEngine& combined() { return test::connectedEngine(); }

// Returns the index that `setVoice` takes, or -1 when there is none. The engine name is compared
// by its beginning only, so a version after it does not matter.
int voiceNamed(const char* name, const char* engine) {
    const std::vector<VoiceDescription> v = combined().voices();
    for (int i = 0; i < int(v.size()); ++i)
        if (v[size_t(i)].name == QString::fromUtf8(name) &&
            combined().engineNameOf(i).startsWith(QLatin1String(engine)))
            return i;
    return -1;
}

struct Collect : SynthesisSink {
    bool audio(const std::int16_t* s, std::size_t count) override {
        samples.insert(samples.end(), s, s + count);
        return true;
    }
    void mark(const WordMark&) override {}
    bool cancelled() const override { return false; }
    bool changedParams(EngineParams&) override { return false; }
    Samples samples;
};

// pitchStep: -10 to 10, from the lowest pitch through the normal one to the highest.
Samples speak(int voice, bool loudness, const std::string& utf8, int pitchStep = 0) {
    CombinedEngine& e = combined();
    e.setVoice(voice);
    const ParamRange p = e.rangesOf(voice).pitch;
    // The steps below and above normal are scaled separately, as normal need not be in the middle.
    // With a range of 0 to 100 and normal at 50, step 8 gives 50 + 50 * 8 / 10 = 90 and step -10
    // gives 0.
    const int pitch =
        p.normal + (pitchStep < 0 ? p.normal - p.min : p.max - p.normal) * pitchStep / 10;
    const EngineRanges r = e.rangesOf(voice);
    e.setParams({r.rate.normal, r.volume.normal, pitch});
    e.setLoudness(loudness);
    Collect c;
    e.synthesize(utf8, c);
    // The engine outlives this call, so the setting is put back for whoever uses it next.
    e.setLoudness(false);
    return c.samples;
}

// Not the reference text: what a book says.
const char* kBookText =
    "Поезд отходил в семь часов вечера, и на перроне уже толпились провожающие. "
    "Она стояла у окна вагона и не знала, что сказать на прощание. "
    "Никто не понимал, зачем он приехал и почему так спешил уехать обратно! "
    "Весной река разливалась так широко, что другого берега не было видно.";

}  // namespace

TEST(VoiceLoudness, EveryVoiceSpeaksAtTheTargetUnderTheCeiling) {
    struct Voice {
        const char* name;
        const char* engine;
    };
    std::vector<Voice> voices = {{"Анна", "RHVoice"}, {"Русский", "espeak-ng"}};
    // Falls back to the second name when the first voice is not installed; if that is absent too,
    // the check in the loop reports it.
    voices.push_back(voiceNamed("Александр", "RHVoice") >= 0 ? Voice{"Александр", "RHVoice"}
                                                             : Voice{"Елена", "RHVoice"});
    // The pitch moves a voice's loudness by several LU: each pitch has its own gain.
    for (const Voice& v : voices)
        for (int pitchStep : {0, 8}) {
            SCOPED_TRACE(std::string(v.name) + " at pitch " + std::to_string(pitchStep));
            const int voice = voiceNamed(v.name, v.engine);
            ZV_NEED(voice >= 0, std::string("the voice ") + v.name + " is not installed");
            const int rate = combined().sampleRateOf(voice);
            const Meter off = meter(speak(voice, false, kBookText, pitchStep), rate);
            const Meter on = meter(speak(voice, true, kBookText, pitchStep), rate);
            std::printf("%s, pitch %d: %.2f LUFS, true peak %.2f dBTP; brought to %.2f LUFS, "
                        "%.2f dBTP\n",
                        v.name, pitchStep, off.lufs, off.truePeakDb, on.lufs, on.truePeakDb);
            EXPECT_NEAR(on.lufs, kTargetLufs, 1.0);
            EXPECT_LE(on.truePeakDb, -1.0);
            EXPECT_LT(on.samplePeak, 32767);
            // Measured once, and kept.
            const ParamRange p = combined().rangesOf(voice).pitch;
            // This must give the same pitch as `speak` does for steps of 0 and up, since the
            // measurement is looked up by voice and pitch.
            const int pitch = p.normal + (p.max - p.normal) * pitchStep / 10;
            EXPECT_TRUE(combined().loudnessKnown(voice, pitch));
            EXPECT_TRUE(loudnesscache::read(combined().loudnessKey(voice, pitch)));
        }
}

TEST(VoiceLoudness, OffGivesTheEnginesOwnSamples) {
    const int anna = voiceNamed("Анна", "RHVoice");
    ZV_NEED(anna >= 0, "RHVoice's Anna is not installed");
    // RHVoice speaks a text the same every time: off, nothing touches its samples.
    const Samples before = speak(anna, false, kBookText);
    const Samples on = speak(anna, true, kBookText);
    // Spoken after a run with loudness on, so it also shows that no gain lingers once the setting
    // is off.
    EXPECT_EQ(speak(anna, false, kBookText), before);
    // This holds only while the voice's own level calls for some gain or limiting; the equal
    // length below shows that the limiter's delay neither adds nor drops samples.
    EXPECT_NE(on, before);
    EXPECT_EQ(on.size(), before.size());
}
