/*
 * Checks strToInt against two tables: texts that must give a certain number, decimal or
 * hexadecimal after $ or 0x, and texts that must throw an Error quoting them unchanged.
 */
#include "Convert.h"
#include "Error.h"

#include <climits>
#include <gtest/gtest.h>

using namespace zv;

// Both bases take the same form: leading spaces, one optional sign, then the digits and
// nothing else.
TEST(Convert, StrToInt) {
    struct Good {
        const char* text;
        int value;
    };
    const Good good[] = {
        {"0", 0},
        {"10000", 10000},
        {"-12", -12},
        {"+7", 7},
        {"  42", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"$1F", 31},
        {"$1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"+0x10", 16},
        {"  $A", 10},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", INT_MIN},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(strToInt(QString::fromUtf8(g.text)), g.value);
    }
    // The range is judged with the sign applied: "$80000000" is one past INT_MAX and refused,
    // while "-$80000000" is exactly INT_MIN. Nor does "$FFFFFFFF" wrap round to -1.
    const char* const bad[] = {
        "",          "12a",  "1 2",   "12 ",  "--1", "2147483648", "-2147483649", "абв",
        "+-1",       " ",    "-",     "\t1",  "١٢",  "$",          "0x",          "$-5",
        "$ 1F",      "$1F ", "0x -5", "0x+5", "$+5", "$1G",        "0x1F.",       "$80000000",
        "$FFFFFFFF", "$$1",  "0x0x1", "1F",   "$１",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            strToInt(QString::fromUtf8(text));
            // Reached only when strToInt returned a number for a bad text.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
        }
    }
}
