/*
 * Checks search, range copying and zero-padded numbers with tables of edge cases. Positions count
 * bytes from 1, and a search result of 0 means not found. Limits outside the text are valid input
 * with a defined result, not errors.
 */
#include "TextOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace zv;
using namespace std::string_literals;

TEST(TextOps, FindFromPosition) {
    // Positions are a1 b2 CR3 LF4 a5 b6 CR7 LF8, so "ab" sought from 2 is found at 5.
    const std::string text = "ab\r\nab\r\n";
    struct {
        const char* sub;
        std::int32_t start;
        std::int32_t expected;
    } cases[] = {
        {"ab", 1, 1}, {"ab", 2, 5},  {"ab", 5, 5}, {"ab", 6, 0},     {"\r", 1, 3},    {"\r", 4, 7},
        {"\r", 8, 0}, {"\r", 9, 0},                 // start past the end
        {"ab", 0, 1}, {"ab", -7, 1}, {"\n", 0, 4},  // start below 1
        {"AB", 1, 0}, {"abc", 1, 0}, {"", 1, 0},   {"\r\nab", 1, 3}, {"b\r\n", 7, 0}, {"\n", 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " from " + std::to_string(c.start));
        EXPECT_EQ(findFrom(text, c.sub, c.start), c.expected);
    }
}

TEST(TextOps, FindComparesBytesExactly) {
    const std::string text = "\xE0\xC0\x98\0x"s;  // а А, the unassigned 0x98, NUL
    // These two bytes are one letter in both cases; a search that ignored case would answer 1.
    EXPECT_EQ(findFrom(text, "\xC0", 1), 2);
    EXPECT_EQ(findFrom(text, "\x98", 1), 3);
    // The length is given because a plain C string would end at the NUL and leave an empty search
    // text.
    EXPECT_EQ(findFrom(text, std::string("\0x", 2), 1), 4);
}

TEST(TextOps, CopyRangeEdges) {
    const std::string text = "0123456789";  // position p holds the digit p - 1
    struct {
        // Both ends are included, and the count b - a + 1 is taken before a start below 1 becomes
        // 1: -2..1 counts 4 and gives "0123". For the widest range the count is 2^32, more than 32
        // bits hold.
        std::int32_t a, b;
        const char* expected;
    } cases[] = {
        {1, 10, "0123456789"},
        {3, 5, "234"},
        {5, 5, "4"},
        {6, 5, ""},  // count 0
        {7, 3, ""},  // count below 0
        {0, 3, "0123"},
        {-2, 1, "0123"},
        {0, 0, "0"},
        {-1, -1, "0"},  // start below 1 keeps the count
        {-3, -5, ""},   // and a negative count is still empty
        {8, 20, "789"},
        {10, 10, "9"},
        {11, 12, ""},
        {11, 11, ""},  // past the end
        {0, 2147483647, "0123456789"},
        {-2147483647 - 1, 2147483647, "0123456789"},  // no overflow in the count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        EXPECT_EQ(copyRange(text, c.a, c.b), c.expected);
    }
    EXPECT_EQ(copyRange("", 1, 1), "");
    EXPECT_EQ(copyRange("", 0, 0), "");
}

TEST(TextOps, CopyRangeViewsIntoTheText) {
    const std::string text = "abc";
    // Equal addresses prove that the view shares the text's storage, so the text must outlive it.
    // Position 2 is offset 1.
    EXPECT_EQ(rangeView(text, 2, 3).data(), text.data() + 1);
}

TEST(TextOps, LeadingZeros) {
    struct {
        std::uint32_t value;
        // Exact width, not a minimum: longer numbers keep their last digits, so 12345 at width 3
        // gives "345". Zero or less gives an empty text.
        int width;
        const char* expected;
    } cases[] = {
        {12, 3, "012"},
        {307, 3, "307"},
        {0, 1, "0"},
        {0, 4, "0000"},
        {12345, 3, "345"},
        {1000, 3, "000"},
        {7, 0, ""},
        {7, -1, ""},
        {4294967295u, 10, "4294967295"},
        {4294967295u, 12, "004294967295"},
        {static_cast<std::uint32_t>(-1), 3, "295"},  // a negative number taken as unsigned 32-bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " w " + std::to_string(c.width));
        EXPECT_EQ(leadingZeros(c.value, c.width), c.expected);
    }
}
