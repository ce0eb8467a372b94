#include "Chunking.h"

#include "TextOps.h"

#include <algorithm>

namespace zv {

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength) {
    const std::int64_t from = std::int64_t(chunkStart) + chunkStep;
    if (from >= textLength) return textLength;
    const std::int32_t cr = findFrom(mainText, "\r", static_cast<std::int32_t>(from));
    return cr ? cr : textLength;
}

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength,
                          std::span<const qsizetype> chapterStarts) {
    const std::int32_t end = nextChunkEnd(mainText, chunkStart, chunkStep, textLength);
    // Positions are 1-based: the chunk holds [chunkStart, end], and a chunk after another
    // begins with the LF of the CR LF that ended it, so its own text begins at the 0-based
    // offset chunkStart. A chapter there (or before) is where the chunk begins anyway.
    const auto next = std::upper_bound(chapterStarts.begin(), chapterStarts.end(),
                                       qsizetype(std::max(chunkStart, 0)));
    if (next == chapterStarts.end()) return end;
    const qsizetype c = *next;        // 0-based; its 1-based position is c + 1
    if (c + 1 > end) return end;      // the chunk ends before it
    if (c >= 2 && c - 2 < qsizetype(mainText.size()) && mainText[size_t(c - 2)] == '\r')
        return std::int32_t(c - 1);   // the CR of the line before
    return std::int32_t(c);           // the character just before it
}

}  // namespace zv
