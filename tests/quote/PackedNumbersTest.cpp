// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "PackedNumbers.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Takes a by value and appends b, so multi-part byte buffers can be written as sums.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

// The cases fit a layout where the first byte's top bit marks a following byte, its next bit the
// sign and its low six bits the lowest digits, and each later byte adds seven bits. For example,
// 0x90 0x9C 0x01 gives 16 + 28*64 + 1*8192 = 10000.
TEST(BufToDouble, WorkedExamples) {
    struct Case {
        Bytes bytes;
        double value;
        int used;
    } cases[] = {
        {{0x05}, 5, 1},          {{0x45}, -5, 1},         {{0x3F}, 63, 1},         {{0x81, 0x01}, 65, 2},
        {{0xC1, 0x02}, -129, 2}, {{0xBF, 0x7F}, 8191, 2}, {{0x80, 0x80, 0x01}, 8192, 3},
        {{0x90, 0x9C, 0x01}, 10000, 3}, {{0x81, 0x10}, 1025, 2}, {{0xBA, 0x08}, 570, 2}, {{0x40}, 0, 1},
    };
    for (const Case& c : cases) {
        // 99 matches no expected value, so each case shows that v was written.
        double v = 99;
        EXPECT_EQ(BufToDouble(v, c.bytes.data(), c.bytes.size()), c.used);
        EXPECT_EQ(v, c.value);
    }
}

TEST(BufToDouble, NumberCutByTheEndIsNotRead) {
    const Bytes cut{0x81, 0x90};
    double v = 1;
    // Both bytes carry the continuation bit, so the number never ends within the buffer and
    // nothing is used.
    EXPECT_EQ(BufToDouble(v, cut.data(), cut.size()), 0);
    EXPECT_EQ(BufToDouble(v, cut.data(), 0), 0);
    const Bytes endless(300, 0xFF);  // 300 continuation bytes, then one that ends it
    Bytes longOne = endless + Bytes{0x01};
    EXPECT_EQ(BufToDouble(v, longOne.data(), longOne.size()), 301);
    // The sign bit of the first 0xFF makes the value negative, so it saturates at the minimum.
    EXPECT_EQ(TruncToInt32(v), std::numeric_limits<std::int32_t>::min());  // huge, saturates
}
