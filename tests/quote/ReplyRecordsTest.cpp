// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "MarketDirectory.h"
#include "PackedNumbers.h"
#include "ReplyRecords.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value, so concatenating never changes the caller's bytes.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Any times of zero or less gives an empty result.
Bytes repeat(const Bytes& b, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out = out + b;
    return out;
}

// The 60-byte snapshot entry of 000001 in Shenzhen.
const Bytes kSnapshot000001 =
    Bytes{0x00, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31, 0x00, 0x00, 0x81, 0x10, 0x59, 0x00, 0x0A, 0x45,
          0x00, 0x00, 0xA8, 0x0F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x90, 0x06, 0x98, 0x09, 0x00, 0x00} +
    repeat({0x41, 0x01, 0x0A, 0x14}, 5) + Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00};

// Code always copies 6 bytes, so code must have at least six characters. The name is cut at sizeof
// Name and has no terminator when it fills the field.
TTDX_STOCKINFO stock(const char* code, int decimals, std::int16_t dayExtraFlag = 1, const char* gbkName = "") {
    TTDX_STOCKINFO r{};
    std::memcpy(r.Code, code, 6);
    std::memcpy(r.Name, gbkName, std::min(std::strlen(gbkName), sizeof r.Name));
    r.Decimals = static_cast<std::uint8_t>(decimals);
    r.DayExtraFlag = dayExtraFlag;
    return r;
}

}  // namespace

TEST(Decoders, IndexCodesAndDivisors) {
    EXPECT_TRUE(IsIndexCode("000300", 1));
    EXPECT_TRUE(IsIndexCode("999999", 1));
    EXPECT_TRUE(IsIndexCode("880001", 1));
    EXPECT_FALSE(IsIndexCode("600000", 1));
    // Whether a code is an index depends on the market: 399006 is one in market 0 but not in
    // market 2.
    EXPECT_TRUE(IsIndexCode("399006", 0));
    EXPECT_FALSE(IsIndexCode("000001", 0));
    EXPECT_FALSE(IsIndexCode("399006", 2));
    // Any decimals value other than 3 shown here gives 100. Only 3 gives 1000.
    EXPECT_EQ(PriceDivisor(2), 100.0f);
    EXPECT_EQ(PriceDivisor(0), 100.0f);
    EXPECT_EQ(PriceDivisor(3), 1000.0f);
    // Truncates toward zero, and NaN gives 0.
    EXPECT_EQ(TruncToInt32(-2.9), -2);
    EXPECT_EQ(TruncToInt32(0.0 / 0.0), 0);
}

// The second trade's minute and price are relative to the first: 570 becomes 571, and 10250
// becomes 10240. The cursor ends exactly at the end of the 15 bytes.
TEST(Decoders, TickWorkedExample) {
    const Bytes body{0x3A, 0x02, 0x81, 0x10, 0x05, 0x01, 0x00, 0x00, 0x3B, 0x02, 0x41, 0x0A, 0x02, 0x01, 0x00};
    BodyCursor cursor{body};
    const auto deals = DecodeDeals(cursor, 2);
    ASSERT_EQ(deals.size(), 2u);
    EXPECT_EQ(+deals[0].Time, 570);
    EXPECT_EQ(+deals[1].Time, 571);
    EXPECT_EQ(+deals[0].Price, 10250);
    EXPECT_EQ(+deals[1].Price, 10240);
    EXPECT_EQ(+deals[0].Volume, 5);
    EXPECT_EQ(+deals[1].Volume, 10);
    EXPECT_EQ(+deals[0].Num, 1);
    EXPECT_EQ(+deals[1].Num, 2);
    EXPECT_EQ(+deals[0].Side, 0);
    EXPECT_EQ(+deals[1].Side, 1);
    EXPECT_EQ(+cursor.pos, body.size());
}

TEST(Decoders, MinuteWorkedExample) {
    const Bytes body{0x81, 0x10, 0x05, 0x0A, 0x42, 0x41, 0x03};
    for (const char* code : {"000001", "399001"}) {
        BodyCursor cursor{body};
        // For 399001, an index in market 0, volumes come out multiplied by 100: 10 becomes 1000.
        const auto mins = DecodeMinutes(cursor, 2, 2, code, 0);
        ASSERT_EQ(mins.size(), 2u);
        EXPECT_EQ(+mins[0].Price, 10.25f);
        EXPECT_EQ(+mins[1].Price, 10.23f);
        EXPECT_EQ(+mins[0].AvgPrice, static_cast<float>(10.25f + 0.05 * 0.01));
        // AvgPrice carries over from minute to minute rather than being each minute's price.
        EXPECT_FLOAT_EQ(+mins[1].AvgPrice, 10.2504f);
        const bool index = code[0] == '3';
        EXPECT_EQ(+mins[0].Volume, index ? 1000 : 10);
        EXPECT_EQ(+mins[1].Volume, index ? 300 : 3);
    }
}

TEST(Decoders, DayWorkedExampleCarriesTheClose) {
    // 10250, 150, 300, -100 as packed numbers; volume 7; amount 0; twice.
    const Bytes entry = Bytes{0x01, 0x02, 0x03, 0x04} + Bytes{0x8A, 0xA0, 0x01, 0x96, 0x02, 0xAC, 0x04, 0xE4, 0x01, 0x07} +
                        Bytes{0, 0, 0, 0};
    const Bytes body = entry + entry;
    BodyCursor cursor{body};
    // With extra false, each entry is 4 date bytes, five packed numbers, and 4 amount bytes.
    const auto days = DecodeDays(cursor, 2, false);
    ASSERT_EQ(days.size(), 2u);
    // The date is the four raw bytes read little-endian.
    EXPECT_EQ(+days[0].Date, 0x04030201u);
    EXPECT_FLOAT_EQ(+days[0].Open, 10.25f);
    // Close, high and low are offsets from the open: 10250 + 150 = 10400, 10250 + 300 = 10550, and
    // 10250 - 100 = 10150, each divided by 1000.
    EXPECT_FLOAT_EQ(+days[0].Close, 10.4f);
    EXPECT_FLOAT_EQ(+days[0].High, 10.55f);
    EXPECT_FLOAT_EQ(+days[0].Low, 10.15f);
    EXPECT_EQ(+days[0].Volume, 7);
    EXPECT_FLOAT_EQ(+days[1].Open, 10.4f + 10.25f);  // relative to the previous close
    EXPECT_EQ(+cursor.pos, body.size());

    const Bytes withExtra = entry + Bytes{0x34, 0x12, 0x78, 0x56};
    BodyCursor extraCursor{withExtra};
    // With extra true, two little-endian 16-bit values follow the entry.
    const auto extra = DecodeDays(extraCursor, 1, true);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(+extra[0].ExtraA, 0x1234);
    EXPECT_EQ(+extra[0].ExtraB, 0x5678);
}

TEST(Decoders, SnapshotWorkedExample) {
    MarketDirectories none;
    const Bytes body = kSnapshot000001 + Bytes{0xEE};
    BodyCursor cursor{body};
    TTDX_PKDAT r{};
    // With no directory, the price divisor falls back to 100, so 1025 reads as 10.25. The cursor
    // stops at byte 60 and leaves the trailing 0xEE unread.
    ASSERT_TRUE(DecodeSnapshotEntry(cursor, none, r));
    EXPECT_EQ(+cursor.pos, 60u);
    EXPECT_EQ(FixedText(r.Code, 6), "000001");
    EXPECT_EQ(+r.Market, 0);
    EXPECT_FLOAT_EQ(+r.Price, 10.25f);
    EXPECT_FLOAT_EQ(+r.PrevClose, 10.00f);
    EXPECT_FLOAT_EQ(+r.Open, 10.25f);
    EXPECT_FLOAT_EQ(+r.High, 10.35f);
    EXPECT_FLOAT_EQ(+r.Low, 10.20f);
    EXPECT_FLOAT_EQ(+r.Number7, 10.25f);
    EXPECT_EQ(+r.Volume, 1000);
    EXPECT_EQ(+r.Number9, 5);
    EXPECT_EQ(+r.Amount, 0.0f);
    EXPECT_EQ(+r.InnerVolume, 400);
    EXPECT_EQ(+r.OuterVolume, 600);
    EXPECT_EQ(+r.Number12, 0.0f);
    EXPECT_EQ(+r.Number13, 0.0f);
    for (int L = 0; L < 5; ++L) {
        EXPECT_FLOAT_EQ(+r.BidPrice[L], 10.24f);
        EXPECT_FLOAT_EQ(+r.AskPrice[L], 10.26f);
        EXPECT_EQ(+r.BidVolume[L], 10);
        EXPECT_EQ(+r.AskVolume[L], 20);
    }
    EXPECT_FLOAT_EQ(+r.TailPrice1, 10.25f);
    EXPECT_FLOAT_EQ(+r.TailPrice3, 10.25f);
    EXPECT_FLOAT_EQ(+r.TailRatio, 1.00f);
}

TEST(Decoders, SnapshotDivisorComesFromTheDirectory) {
    MarketDirectories dirs;
    const TTDX_STOCKINFO fund = stock("000001", 3);
    dirs.assign(0, 0, {&fund, 1});
    BodyCursor cursor{kSnapshot000001};
    TTDX_PKDAT r{};
    ASSERT_TRUE(DecodeSnapshotEntry(cursor, dirs, r));
    // Decimals 3 in the directory give a divisor of 1000, so the same entry reads 1.025.
    EXPECT_FLOAT_EQ(+r.Price, 1.025f);
    EXPECT_FLOAT_EQ(+r.PrevClose, 1.0f);
}

TEST(Decoders, IncompleteBodiesGiveOnlyCompleteRecords) {
    MarketDirectories none;
    // Every cut shorter than the full 60 bytes fails and leaves the cursor at 0: a partial entry
    // consumes nothing.
    for (std::size_t cut = 0; cut < kSnapshot000001.size(); ++cut) {
        const Bytes part(kSnapshot000001.begin(), kSnapshot000001.begin() + static_cast<long>(cut));
        BodyCursor cursor{part};
        TTDX_PKDAT r{};
        ASSERT_FALSE(DecodeSnapshotEntry(cursor, none, r)) << cut;
        EXPECT_EQ(+cursor.pos, 0u);
    }
    const Bytes ticks{0x3A, 0x02, 0x81, 0x10, 0x05, 0x01, 0x00, 0x00, 0x3B, 0x02, 0x41, 0x0A};
    BodyCursor cursor{ticks};
    // Decoding stops after the one whole trade at byte 8. The 4 bytes left over are a partial
    // trade.
    EXPECT_EQ(DecodeDeals(cursor, 500).size(), 1u);  // a count larger than the body
    EXPECT_EQ(+cursor.pos, 8u);
    BodyCursor days{ticks};
    // 12 bytes are fewer than one day entry with its extra fields, so nothing is returned.
    EXPECT_EQ(DecodeDays(days, 3, true).size(), 0u);
}
