#include "Chunking.h"

namespace zv {

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart, std::int32_t chunkStep,
                          std::int32_t textLength) {
    const std::int64_t from = std::int64_t(chunkStart) + chunkStep;  // 1-based
    if (from >= textLength) return textLength;
    // Searching starts at position 1 at the earliest.
    const size_t offset = from < 1 ? 0 : size_t(from - 1);
    const size_t cr = offset < mainText.size() ? mainText.find('\r', offset) : std::string_view::npos;
    return cr == std::string_view::npos ? textLength : std::int32_t(cr + 1);
}

} // namespace zv
