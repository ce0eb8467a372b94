// Where Next and Previous take a reading: by paragraph, or by chapter when the book has them.
#include "ReadingJumps.h"

#include <gtest/gtest.h>
#include <optional>

using namespace zv;

namespace {

// Three paragraphs at offsets 0, 5 and 10. A chunk is [ChunkStart, ChunkEnd] as the run holds
// it: from the LF before its line (as a 1-based position) to its CR.
const std::string kText = "aaa\r\nbbb\r\nccc\r\n";

TEST(ReadingJumps, ByParagraphAndByChapter) {
    BookInfo plain;
    BookInfo chapters;
    chapters.chapters = {{QStringLiteral("I"), 0, 0}, {QStringLiteral("II"), 10, 0}};
    const struct {
        const char* what;
        const BookInfo& book;
        std::int32_t start, end;
        bool forward;
        std::optional<std::int32_t> to;
    } cases[] = {
        {"next paragraph", plain, 5, 9, true, 10},
        {"from the first line to the second", plain, 0, 4, true, 5},
        {"next of the last: none", plain, 10, 14, true, std::nullopt},
        {"previous paragraph", plain, 10, 14, false, 5},
        {"previous of the first: none", plain, 0, 4, false, std::nullopt},
        {"next chapter skips paragraphs", chapters, 0, 4, true, 10},
        {"next of the last chapter: none", chapters, 10, 14, true, std::nullopt},
        {"previous: the start of the chapter read", chapters, 5, 9, false, 0},
        {"previous from a chapter's start: the one before", chapters, 10, 14, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readingJump(kText, c.book, c.start, c.end, c.forward), c.to) << c.what;
}

}  // namespace
