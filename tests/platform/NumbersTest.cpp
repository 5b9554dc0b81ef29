// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "Numbers.h"

using numbers::formatFloat;
using numbers::formatInt;
using numbers::parseFloat;
using numbers::parseInt;

TEST(Numbers, FormatPatterns) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0", 1234.5, "1235"},      {"0", -0.4, "0"},         {"0", -2.5, "-3"},      {"0.0", 9.96, "10.0"},
        {"0.00", 2.675, "2.68"},    {"0.00", 0.005, "0.01"},  {"0.00", 0.0, "0.00"},  {"0.000", 1.0005, "1.001"},
        {"%0.2f", -1.234, "-1.23"}, {"%.02f", 99.999, "100.00"}, {"0", 1e20, "100000000000000000000"},
        {"0.00", 1e-9, "0.00"},     {"0.00", 123456789.125, "123456789.13"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    // Non-finite values print in capitals.
    EXPECT_EQ(formatFloat("0.00", 0.0 / 0.0), "NAN");
    EXPECT_EQ(formatFloat("0", -1.0 / 0.0), "-INF");
}

TEST(Numbers, FormatIntegers) {
    EXPECT_EQ(formatInt("%d", -42), "-42");
    // The precision pads to at least two digits and never truncates.
    EXPECT_EQ(formatInt("%.02d", 5), "05");
    EXPECT_EQ(formatInt("%.02d", 123), "123");
    // The most negative value formats without overflow.
    EXPECT_EQ(formatInt("%d", INT64_MIN), "-9223372036854775808");
}

TEST(Numbers, ParseTellsFailureFromZero) {
    EXPECT_EQ(parseFloat(" 0 "), 0.0);
    EXPECT_EQ(parseFloat("+1.5e3"), 1500.0);
    EXPECT_EQ(parseFloat("-.5"), -0.5);
    EXPECT_EQ(parseFloat("7."), 7.0);
    // Failures are told apart from a parsed zero: blanks, trailing text, inf, nan, hex and
    // out-of-range values are refused.
    for (const char* bad : {"", "  ", "abc", "1,5", "1.5x", "inf", "nan", "0x10", "1e", "--1", ".", "1e999", "1 2"})
        EXPECT_FALSE(parseFloat(bad)) << bad;
    EXPECT_EQ(parseInt("\t-17\r\n"), -17);
    EXPECT_EQ(parseInt("2147483647"), 2147483647);
    // The accepted range ends at 2147483647; one more is refused.
    for (const char* bad : {"", "1.0", "2147483648", "12a", "+"}) EXPECT_FALSE(parseInt(bad)) << bad;
}

TEST(Numbers, ThousandsAreMarked) {
    // A comma goes every three digits from the right, never after a lone minus sign.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0"},           {999, "999"},         {1000, "1,000"},
                                                          {10579, "10,579"},  {-1234567, "-1,234,567"},
                                                          {-100, "-100"},     {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(numbers::groupThousands(value), text) << value;
}
