#pragma once
// Where a long text may be cut so that each part can be spoken on its own.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zv {

// Cuts the Windows-1251 text into pieces of about `target` bytes, each ending after a
// sentence end and the blanks that follow it where the text has one; [start, length) pairs
// covering the text.
std::vector<std::pair<std::size_t, std::size_t>> cutAtSentences(const std::string& text,
                                                                std::size_t target);

}  // namespace zv
