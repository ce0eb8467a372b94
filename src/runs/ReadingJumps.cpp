#include "ReadingJumps.h"

namespace zv {

namespace {

// The offset of the first character of the line that holds `offset`.
std::int32_t lineStart(std::string_view text, std::int32_t offset) {
    while (offset > 0 && text[std::size_t(offset - 1)] != '\n') --offset;
    return offset;
}

}  // namespace

std::optional<std::int32_t> readingJump(std::string_view text, const BookInfo& book,
                                        std::int32_t chunkStart, std::int32_t chunkEnd,
                                        bool forward) {
    const auto length = std::int32_t(text.size());
    // The chunk's first character is at offset chunkStart - 1, or 0 at the very start; a
    // chunk may begin on the line end before its line.
    std::int32_t here = chunkStart > 0 ? chunkStart - 1 : 0;
    while (here < length && (text[std::size_t(here)] == '\r' || text[std::size_t(here)] == '\n'))
        ++here;
    here = lineStart(text, std::min(here, length));

    if (!book.chapters.empty()) {
        if (forward) {
            for (const BookChapter& c : book.chapters)
                if (c.position > here && c.position < length) return std::int32_t(c.position);
            return std::nullopt;
        }
        std::optional<std::int32_t> before;
        for (const BookChapter& c : book.chapters)
            if (c.position < here) before = std::int32_t(c.position);
        return before;
    }
    if (forward) {
        const std::int32_t next = chunkEnd + 1;  // as the run goes on from a chunk
        return next < length ? std::optional<std::int32_t>(next) : std::nullopt;
    }
    if (here == 0) return std::nullopt;
    return lineStart(text, here - 1);
}

}  // namespace zv
