#pragma once
// Where a chunk of a run ends: at the first CR at or after ChunkStart + ChunkStep, or at
// the end of the text. Shared by reading aloud and recording.
#include <QtGlobal>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv {

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength);

// The same, and the chunk also ends before any of `chapterStarts` (0-based offsets of
// chapters' first characters, ascending) that it would hold after text of its own: at the
// CR that ends the line before the chapter, so that the next chunk begins with it.
std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength,
                          std::span<const qsizetype> chapterStarts);

}  // namespace zv
