// The dialogue panel's fields: what they take, and how an offset is shown.
#include "DialogueValues.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

TEST(DialogueValues, WhatAFieldTakes) {
    struct Case {
        const char* text;
        int min, max;
        std::optional<int> value;
    };
    // The whole text has to be one decimal number with at most one sign. Blanks around it are let
    // through, so " 10 " gives 10, while "3a", "2.5" and "0x3" give nothing. Both ends of the
    // range are taken: 5000 fits 0 to 5000, 5001 does not. 99999999999 is past a 32-bit int and
    // must not wrap into the range.
    const Case cases[] = {
        {"0", -10, 10, 0},        {"+3", -10, 10, 3},      {"-2", -10, 10, -2},
        {" 10 ", -10, 10, 10},    {"-10", -10, 10, -10},   {"11", -10, 10, std::nullopt},
        {"-11", -10, 10, std::nullopt}, {"", -10, 10, std::nullopt}, {"+", -10, 10, std::nullopt},
        {"3a", -10, 10, std::nullopt},  {"2.5", -10, 10, std::nullopt}, {"+-3", -10, 10, std::nullopt},
        {"++3", -10, 10, std::nullopt}, {"0x3", -10, 10, std::nullopt},
        {"500", 0, 5000, 500},    {"5000", 0, 5000, 5000}, {"5001", 0, 5000, std::nullopt},
        {"-1", 0, 5000, std::nullopt},  {"99999999999", 0, 5000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelValue(QString::fromUtf8(c.text), c.min, c.max), c.value) << c.text;
}

TEST(DialogueValues, OffsetsShowTheirSign) {
    // Only a positive offset gets an added plus; 0 stands bare.
    const std::pair<int, const char*> cases[] = {{0, "0"}, {3, "+3"}, {-2, "-2"}, {10, "+10"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(offsetText(value), QString(text));
}

}  // namespace
