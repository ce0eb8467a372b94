#include "TextOps.h"

#include <algorithm>

namespace zv {

std::int32_t findFrom(std::string_view text, std::string_view sub, std::int32_t start) {
    if (sub.empty()) return 0;
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (from >= text.size()) return 0;
    const std::size_t at = text.find(sub, from);
    return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

std::string_view rangeView(std::string_view text, std::int32_t a, std::int32_t b) {
    // The count is taken before the start is raised to 1, so a start below 1 does not shorten it.
    const std::int64_t count = std::int64_t(b) - std::int64_t(a) + 1;
    const std::int64_t from = std::max<std::int64_t>(a, 1) - 1;
    const auto size = static_cast<std::int64_t>(text.size());
    if (count <= 0 || from >= size) return {};
    return text.substr(static_cast<std::size_t>(from),
                       static_cast<std::size_t>(std::min(count, size - from)));
}

std::string copyRange(std::string_view text, std::int32_t a, std::int32_t b) {
    return std::string(rangeView(text, a, b));
}

std::string leadingZeros(std::uint32_t value, int width) {
    if (width <= 0) return {};
    std::string out(static_cast<std::size_t>(width), '0');
    // Filling from the right keeps the last `width` digits of a longer number.
    for (int i = width - 1; i >= 0 && value != 0; --i, value /= 10)
        out[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace zv
