// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TextHelpers.h"

TEST(TextHelpers, ReverseText) {
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(ReverseText(""), "");
    // Reversing twice must give back a string of two high bytes followed by a letter, byte for
    // byte.
    EXPECT_EQ(ReverseText(ReverseText("\xD6\xD0x")), "\xD6\xD0x");
}

TEST(TextHelpers, SplitText) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"a:b:c", {"a", "b", "c"}}, {"a::b", {"a", "b"}}, {"x", {"x"}},
        {" a: :b ", {"a", "b"}},    {"a:", {"a", ""}},    {":", {":"}},
    };
    // The cases expect empty and blank pieces between separators to be dropped and spaces trimmed,
    // yet a trailing separator leaves one empty item, and a lone separator is kept as the only
    // item.
    for (const Case& c : cases) {
        // Seeding the list with an entry checks that SplitText appends to what the list holds
        // rather than replacing it.
        std::vector<std::string> list{"kept"};
        SplitText(c.text, ':', list);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

TEST(TextHelpers, ParseDashedDate) {
    EXPECT_EQ(ParseDashedDate("2009-03-27"), QDateTime(QDate(2009, 3, 27), QTime(0, 0)));
    EXPECT_EQ(ParseDashedDate("2009-03-27 14:05:09"), QDateTime(QDate(2009, 3, 27), QTime(14, 5, 9)));
    // Each of these must give an empty result: empty text, slashes, an impossible day, day-first
    // order, trailing characters and an hour past 23.
    for (const char* bad : {"", "2009/03/27", "2009-02-30", "27-03-2009", "2009-03-27x", "2009-03-27 25:00:00"})
        EXPECT_FALSE(ParseDashedDate(bad)) << bad;
}
