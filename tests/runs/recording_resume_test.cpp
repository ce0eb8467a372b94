// The digests a recording keeps of what it has done: read on as a run's positions grow,
// they equal a fresh reading's at each position (across the blocks the text is read in);
// they change with the text before the position and with the fragments ended before it,
// and with nothing else.
#include "RecordingResume.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Lines of 50 bytes, CR LF included: about 200 KB, more than three blocks of reading.
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(48, 'x');
        text += line + "\r\n";
    }
    return text;
}

TEST(RecordedDigest, ReadOnAsPositionsGrowItGivesAFreshReadingsDigests) {
    const std::string text = lines(4000);
    const auto size = std::int32_t(text.size());
    RecordedDigest running(text, {1000, {}});
    for (std::int32_t p : {0, 1, 2, 500, 65536, 65537, 65538, 131073, 150000, size, size + 1}) {
        const auto read = running.at(p);
        const auto fresh = RecordedDigest(text, {1000, {}}).at(p);
        ASSERT_TRUE(read && fresh) << p;
        EXPECT_EQ(read->text, fresh->text) << p;
        EXPECT_EQ(read->plan, fresh->plan) << p;
    }
    EXPECT_FALSE(RecordedDigest(text, {1000, {}}).at(size + 2));
}

TEST(RecordedDigest, OnlyTheTextBeforeThePositionAndTheFragmentsEndedBeforeItCount) {
    const std::string text = lines(4000);
    const std::int32_t p = 100001;  // the text recorded: offsets 0 to 99999
    const auto at = [&](const std::string& t, FragmentCut cut) {
        return *RecordedDigest(t, std::move(cut)).at(p);
    };
    const RecordedDigest::Digests was = at(text, {1000, {}});

    struct Edit {
        std::size_t offset;
        bool changes;
    } edits[] = {{0, true}, {65535, true}, {65536, true}, {99999, true}, {100000, false}, {150000, false}};
    for (const Edit& e : edits) {
        std::string t = text;
        t[e.offset] = t[e.offset] == 'x' ? 'y' : 'x';
        EXPECT_EQ(at(t, {1000, {}}).text != was.text, e.changes) << e.offset;
    }
    // A text grown at its end leaves both digests as they were.
    EXPECT_EQ(at(text + "more\r\n", {1000, {}}).text, was.text);
    EXPECT_EQ(at(text + "more\r\n", {1000, {}}).plan, was.plan);

    // The cut: CRs fall every 50 bytes, so steps of 1000 and 1010 end the same fragments.
    struct Cut {
        FragmentCut cut;
        bool changes;
    } cuts[] = {
        {{1010, {}}, false},
        {{1100, {}}, true},
        {{1000, {120000}}, false},  // a chapter after the position shapes nothing before it
        {{1000, {5000}}, true},
    };
    for (const Cut& c : cuts)
        EXPECT_EQ(at(text, c.cut).plan != was.plan, c.changes)
            << c.cut.step << " " << c.cut.chapterStarts.size();
}

}  // namespace
