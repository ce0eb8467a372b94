#pragma once
// Where a reading goes on after the desktop's Next or Previous: the next or previous
// paragraph (a line of the main text), or with a chapter structure the next or previous
// chapter.
#include "BookInfo.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zv {

// The reading is on the chunk [chunkStart, chunkEnd] (1-based positions, as the run holds
// them). The answer is the run's next ChunkStart, in the run's own use of a caret offset
// as a position; nothing when there is nowhere to go.
std::optional<std::int32_t> readingJump(std::string_view text, const BookInfo& book,
                                        std::int32_t chunkStart, std::int32_t chunkEnd,
                                        bool forward);

}  // namespace zv
