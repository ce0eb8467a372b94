#pragma once
// Where a chunk of a run ends: at the first CR at or after ChunkStart + ChunkStep, or at
// the end of the text. Shared by reading aloud and recording.
#include <cstdint>
#include <string_view>

namespace zv {

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength);

}  // namespace zv
