#include "Chunking.h"

#include "TextOps.h"

namespace zv {

std::int32_t nextChunkEnd(std::string_view mainText, std::int32_t chunkStart,
                          std::int32_t chunkStep, std::int32_t textLength) {
    const std::int64_t from = std::int64_t(chunkStart) + chunkStep;
    if (from >= textLength) return textLength;
    const std::int32_t cr = findFrom(mainText, "\r", static_cast<std::int32_t>(from));
    return cr ? cr : textLength;
}

}  // namespace zv
