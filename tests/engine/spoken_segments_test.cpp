// A text spoken in parts with voices and values of their own: the parts' audio and marks
// join into one stream as if the whole text had been spoken at once, with the pauses as
// silence and a voice of another sample rate converted to the stream's.
#include "Cp1251.h"
#include "SpokenSegments.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <optional>
#include <utility>
#include <string>
#include <vector>

using namespace zv;

namespace {

// Each character lasts 100 samples at its voice's rate: a letter sounds at a level that
// tells the voice and pitch apart (1000 × (voice + 1) + pitch), a blank at 1; each run of
// letters has a word mark.
class LevelEngine : public SpeechEngine {
public:
    void connect() override {}
    QString engineName() const override { return QStringLiteral("levels"); }
    int sampleRate() const override { return sampleRateOf(voice_); }
    int sampleRateOf(int voice) const override { return voice == 2 ? 44100 : 22050; }
    bool producesAudio() const override { return true; }
    std::vector<VoiceDescription> voices() const override { return {{}, {}, {}}; }
    EngineRanges ranges() const override { return {}; }
    void setVoice(int index) override { voice_ = index; }
    void setParams(const EngineParams& params) override { params_ = params; }
    void synthesize(const std::string& utf8, SynthesisSink& sink) override {
        texts.push_back(utf8);
        const QString text = QString::fromUtf8(utf8);
        std::int64_t sample = 0;
        for (int i = 0; i < text.size(); ++i) {
            // New values from the next character on, as an engine takes them between words.
            EngineParams changed;
            if (sink.changedParams(changed)) params_ = changed;
            const bool letter = !text[i].isSpace();
            if (letter && (i == 0 || text[i - 1].isSpace())) {
                int end = i;
                while (end < text.size() && !text[end].isSpace()) ++end;
                sink.mark({WordMark::Word, sample, i, end - i});
            }
            const std::vector<std::int16_t> level(
                100, std::int16_t(letter ? 1000 * (voice_ + 1) + params_.pitch : 1));
            sink.audio(level.data(), level.size());
            sample += 100;
        }
    }
    std::vector<std::string> texts;

private:
    int voice_ = 0;
    EngineParams params_;
};

class Collect : public SynthesisSink {
public:
    bool audio(const std::int16_t* s, std::size_t n) override {
        samples.insert(samples.end(), s, s + n);
        return true;
    }
    void mark(const WordMark& m) override { marks.push_back(m); }
    bool cancelled() const override { return false; }
    bool changedParams(EngineParams& p) override {
        if (!offered) return false;
        p = *std::exchange(offered, std::nullopt);
        return true;
    }
    std::optional<EngineParams> offered;  // given at the next question
    std::vector<std::int16_t> samples;
    std::vector<WordMark> marks;
};

// Runs of equal samples: {level, count}.
std::vector<std::pair<int, int>> runs(const std::vector<std::int16_t>& samples) {
    std::vector<std::pair<int, int>> out;
    for (std::int16_t s : samples) {
        if (!out.empty() && out.back().first == s) ++out.back().second;
        else out.push_back({s, 1});
    }
    return out;
}

EngineParams pitch(int p) { return {0, 0, p}; }

TEST(SpokenSegments, PartsJoinIntoOneStream) {
    struct Case {
        const char* text;
        std::vector<SpokenSegment> parts;
        std::vector<std::pair<int, int>> runs;
        std::vector<std::pair<int, std::int64_t>> marks;  // {start, sample}
        std::vector<std::string> spoken;
    };
    const Case cases[] = {
        // No parts: the text at once, with what was set before.
        {"Да нет", {}, {{1000, 200}, {1, 100}, {1000, 300}}, {{0, 0}, {3, 300}}, {"Да нет"}},
        // Two parts, the second after 10 ms (220 samples at 22050) and with another pitch.
        {"Да нет",
         {{0, 3, 0, pitch(0), 0}, {3, 3, 0, pitch(5), 10}},
         {{1000, 200}, {1, 100}, {0, 220}, {1005, 300}},
         {{0, 0}, {3, 520}},
         {"Да ", "нет"}},
        // Another voice, a pause at the start, and a part without one.
        {"— Да, — сказал он.",
         {{0, 5, 1, pitch(3), 20}, {5, 13, 0, pitch(-2), 0}},
         {{0, 441}, {2003, 100}, {1, 100}, {2003, 300}, {1, 100}, {998, 100}, {1, 100},
          {998, 600}, {1, 100}, {998, 300}},
         {{0, 441}, {2, 641}, {6, 1041}, {8, 1241}, {15, 1941}},
         {"— Да,", " — сказал он."}},
    };
    for (const Case& c : cases) {
        LevelEngine engine;
        Collect sink;
        synthesizeSegments(engine, cp1251(c.text), c.parts, 22050, sink);
        EXPECT_EQ(runs(sink.samples), c.runs) << c.text;
        std::vector<std::pair<int, std::int64_t>> marks;
        for (const WordMark& m : sink.marks) marks.push_back({m.start, m.sample});
        EXPECT_EQ(marks, c.marks) << c.text;
        EXPECT_EQ(engine.texts, c.spoken) << c.text;
    }
}

// New values during a call (a track bar moved while reading aloud): the parts spoken with the
// call's values take them, and so do the parts after them; a role's part keeps its own.
TEST(SpokenSegments, NewValuesReachThePartsSpokenWithTheCallsOwn) {
    LevelEngine engine;
    Collect sink;
    sink.offered = pitch(7);
    const EngineParams plain = pitch(0);
    const std::vector<SpokenSegment> parts = {
        {0, 3, 0, plain, 0}, {3, 4, 0, pitch(5), 0}, {7, 2, 0, plain, 0}};
    synthesizeSegments(engine, cp1251("Да нет да"), parts, 22050, sink, &plain);
    EXPECT_EQ(runs(sink.samples), (std::vector<std::pair<int, int>>{
                                      {1007, 200}, {1, 100}, {1005, 300}, {1, 100}, {1007, 200}}));
    // Without the call's values named, every part keeps its own.
    Collect fixed;
    fixed.offered = pitch(7);
    LevelEngine again;
    synthesizeSegments(again, cp1251("Да нет да"), parts, 22050, fixed);
    EXPECT_EQ(runs(fixed.samples), (std::vector<std::pair<int, int>>{
                                       {1000, 200}, {1, 100}, {1005, 300}, {1, 100}, {1000, 200}}));
}

// A voice at 44100 Hz in a stream at 22050: its part takes half the samples, at its own
// level, and its marks fall where its audio went.
TEST(SpokenSegments, AnotherRateIsConverted) {
    LevelEngine engine;
    Collect sink;
    const std::vector<SpokenSegment> parts = {{0, 3, 0, pitch(0), 0}, {3, 6, 2, pitch(0), 0}};
    synthesizeSegments(engine, cp1251("Да нет да"), parts, 22050, sink);
    ASSERT_EQ(sink.samples.size(), std::size_t(300 + 300));
    ASSERT_EQ(sink.marks.size(), std::size_t(3));
    EXPECT_EQ(sink.marks[1].start, 3);
    EXPECT_EQ(sink.marks[1].sample, 300);
    EXPECT_EQ(sink.marks[2].start, 7);
    EXPECT_EQ(sink.marks[2].sample, 300 + 200);
    // The middle of the converted word keeps the voice's level.
    EXPECT_NEAR(sink.samples[300 + 75], 3000, 30);
}

TEST(SpokenSegments, DialogueParts) {
    const RoleVoice author{0, pitch(0)}, speech{1, pitch(3)}, remark{0, pitch(-2)};
    struct Case {
        const char* text;
        DialoguePlan plan;
        std::vector<SpokenSegment> parts;
    };
    const std::string line = cp1251("— Да? — спросил он.");
    const int remarkStart = 6, lineEnd = int(line.size());
    const Case cases[] = {
        // Narration alone is no parts: spoken as without the analysis.
        {"Был вечер.", {author, speech, remark, 500}, {}},
        // A narrator's own pitch is a part even then.
        {"Был вечер.", {{0, pitch(1)}, speech, remark, 500}, {{0, 10, 0, pitch(1), 0}}},
        {"— Да? — спросил он.",
         {author, speech, remark, 500},
         {{0, remarkStart, 1, pitch(3), 0}, {remarkStart, lineEnd - remarkStart, 0, pitch(-2), 500}}},
        // Roles that sound alike are one part, without a pause.
        {"— Да? — спросил он.", {author, author, author, 500}, {}},
        {"— Да? — спросил он.", {author, speech, speech, 500}, {{0, lineEnd, 1, pitch(3), 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogueParts(cp1251(c.text), c.plan, author), c.parts) << c.text;
}

TEST(SpokenSegments, PartsWithinAPiece) {
    const std::vector<SpokenSegment> parts = {
        {0, 10, 0, pitch(0), 0}, {10, 5, 1, pitch(3), 300}, {15, 10, 0, pitch(0), 300}};
    struct Case {
        int start, length;
        std::vector<SpokenSegment> within;
    };
    const Case cases[] = {
        {0, 25, parts},
        {0, 10, {{0, 10, 0, pitch(0), 0}}},
        // Cut inside a part: it goes on without its pause.
        {12, 8, {{0, 3, 1, pitch(3), 0}, {3, 5, 0, pitch(0), 300}}},
        // Beginning at a part: its pause stays.
        {10, 5, {{0, 5, 1, pitch(3), 300}}},
        {25, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partsWithin(parts, c.start, c.length), c.within) << c.start << "+" << c.length;
    // The pause that ends the text, as an empty part, goes with the last piece only.
    std::vector<SpokenSegment> ended = parts;
    ended.push_back({25, 0, 0, pitch(0), 400});
    EXPECT_EQ(partsWithin(ended, 15, 10),
              (std::vector<SpokenSegment>{{0, 10, 0, pitch(0), 300}, {10, 0, 0, pitch(0), 400}}));
    EXPECT_EQ(partsWithin(ended, 0, 15), partsWithin(parts, 0, 15));
}

}  // namespace
