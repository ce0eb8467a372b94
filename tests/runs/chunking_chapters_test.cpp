// With fragments by chapters, a fragment never holds text before a chapter start and the
// chapter itself: the cut falls on the CR that ends the line before it.
#include "Chunking.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Lines of 9 characters and CR LF: line k starts at the 0-based offset 11 * k.
const std::string kText = "aaaaaaaaa\r\nbbbbbbbbb\r\nccccccccc\r\nddddddddd\r\neeeeeeeee\r\n";

TEST(ChunkingByChapters, TheCutFallsAlsoAtEveryChapterStart) {
    const std::int32_t length = std::int32_t(kText.size());
    struct Case {
        std::int32_t start, step;
        std::vector<qsizetype> chapters;
        std::int32_t end;
    } cases[] = {
        {0, 30, {}, 32},           // no chapters: the usual cut, the CR after 0 + 30
        {0, 30, {22}, 21},         // a chapter at line 2: the chunk ends at line 1's CR
        {0, 30, {0, 22}, 21},      // a chapter at the very start is where the chunk begins
        {22, 10, {22}, 32},        // a chunk that begins with its chapter runs on
        {22, 30, {22, 44}, 43},    // ... to the next chapter's line
        {0, 5, {33}, 10},          // a cut before the chapter falls as ever
        {33, 100, {44}, 43},       // past the text's end, still before the chapter
        {44, 100, {44}, length},   // the last chapter to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.step);
        const std::int32_t end = zv::nextChunkEnd(kText, c.start, c.step, length, c.chapters);
        EXPECT_EQ(end, c.end);
        // Without chapters the cut is the plain one.
        if (c.chapters.empty()) {
            EXPECT_EQ(end, zv::nextChunkEnd(kText, c.start, c.step, length));
        }
    }
}
}  // namespace
