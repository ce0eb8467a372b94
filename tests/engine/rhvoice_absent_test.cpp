// Without RHVoice's library the voice list is espeak-ng's alone, and nothing fails.
#include "EngineFamilies.h"
#include "EspeakEngine.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zv;

TEST(RhvoiceAbsent, OnlyEspeakVoicesAndNoError) {
    ::setenv("ZV_RHVOICE_LIBRARY", "/nonexistent/libRHVoice.so.5", 1);
    // The variable names a path that does not exist and is set before connect(), so RHVoice cannot
    // be loaded from there.
    CombinedEngine engine;
    ASSERT_NO_THROW(engine.connect());
    const std::vector<VoiceDescription> v = engine.voices();
    ASSERT_GT(v.size(), 10u);
    EXPECT_EQ(v[0].name, QStringLiteral("Русский"));
    EXPECT_EQ(v[2].name, QStringLiteral("Русский женский"));
    // Goes through the whole list, so a single voice from another family or with another sample
    // rate fails.
    for (int i = 0; i < int(v.size()); ++i) {
        EXPECT_TRUE(engine.engineNameOf(i).startsWith(QLatin1String("espeak-ng"))) << i;
        EXPECT_EQ(engine.sampleRateOf(i), 22050);
    }
    // The index is a place in the combined list, here the second Russian voice.
    engine.setVoice(1);
    struct Count : SynthesisSink {
        // The comma expression adds the block to the count and then returns true.
        bool audio(const std::int16_t*, std::size_t n) override { return (samples += n), true; }
        void mark(const WordMark&) override {}
        bool cancelled() const override { return false; }
        bool changedParams(EngineParams&) override { return false; }
        std::size_t samples = 0;
    } sink;
    engine.synthesize("Привет.", sink);
    EXPECT_GT(sink.samples, 1000u);
}
