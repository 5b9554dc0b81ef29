// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <vector>
#include <string>
#include <utility>

#include "Numbers.h"
#include "QuoteTable.h"
#include "TradeFlow.h"

namespace {

// Every helper below reads and writes this one row; no other row of the grid is ever checked.
constexpr int kRow = 2;

// Row 2 holds a stock of 50,000 × 10,000 float shares with its flow columns reset, as at the
// start of a refresh cycle.
TextGrid resetRow(const char* floatShares = "50000") {
    TextGrid grid(kQuoteColumnCount, kQuoteRowCount);
    grid.setCell(1, kRow, "600489");
    grid.setCell(15, kRow, floatShares);
    // Only the cells at 5 to 7 and those from 42 on start at zero; every cell other than these,
    // the code and the float shares stays empty.
    for (int c : {5, 6, 7}) grid.setCell(c, kRow, "0");
    for (int c = 42; c < kQuoteColumnCount; ++c) grid.setCell(c, kRow, "0");
    return grid;
}

// The cells of row 2 whose text differs, by column.
std::map<int, std::string> changes(const TextGrid& before, const TextGrid& after) {
    std::map<int, std::string> out;
    // Only row kRow is compared, and the map keeps the new text, so an expected map lists each
    // written cell with its final string.
    for (int c = 0; c < kQuoteColumnCount; ++c)
        if (before.cell(c, kRow) != after.cell(c, kRow)) out[c] = after.cell(c, kRow);
    return out;
}

double value(const TextGrid& grid, int column) {
    // The cell must parse as a number; an unparsable cell fails the test instead of reading as
    // zero.
    return numbers::parseFloat(grid.cell(column, kRow)).value();
}

// Buckets are consecutive runs of kQuoteBucketWidth columns; by the bases the sell test expects,
// bucket 0 starts at 46 and bucket 1 at 52.
int bucketColumn(int bucket) { return kQuoteBucketFirstColumn + kQuoteBucketWidth * bucket; }

}  // namespace

TEST(TradeFlow, ClassLimitsCompareExactAmounts) {
    // The class is decided on the exact amount, volume × 100 × price, while the cell shows it in
    // whole yuan: 3 lots at 333.333 is 99,999.9 and stays small though its cell reads 100000, and
    // 1 lot at 1000.001 is 100,000.1, medium under the same text. The limits are inclusive, so
    // exactly 100,000, 500,000 and 1,000,000 stay in the lower class.
    const struct Case {
        float volume, price;
        const char* side;
        TradeClass expected;
        const char* amount;  // the cell's text: the whole yuan
    } cases[] = {
        {10, 100.0f, "B", TradeClass::Small, "100000"},            // 100,000 exactly
        {3, 333.333f, "S", TradeClass::Small, "100000"},           // 99,999.9: a fund's price in thousandths
        {1, 1000.001f, "B", TradeClass::Medium, "100000"},         // 100,000.1
        {50, 100.0f, "S", TradeClass::Medium, "500000"},           // 500,000 exactly
        {50, 100.001f, "S", TradeClass::Large, "500005"},          // 500,005
        {100, 100.0f, "B", TradeClass::Large, "1000000"},          // 1,000,000 exactly
        {100, 100.001f, "S", TradeClass::SuperLarge, "1000010"},   // 1,000,010
        {1000, 100.0f, "B", TradeClass::SuperLarge, "10000000"},   // 10,000,000
        {1000, 100.0f, "M", TradeClass::Neutral, "10000000"},      // any amount
        {99999, 999.99f, "B", TradeClass::SuperLarge, "9999800001"},  // past single precision's whole numbers
    };
    for (const Case& c : cases) {
        TextGrid grid = resetRow();
        AccumulateTrade("0945", c.side, kRow, grid, c.volume, c.price);
        const int k = static_cast<int>(c.expected);
        // Neutral trades have one amount cell, 134; buys and sells sit in the runs from 118 and
        // from 122, offset by the class's enum value.
        const int amountColumn = c.expected == TradeClass::Neutral ? 134 : (*c.side == 'B' ? 118 : 122) + k;
        EXPECT_EQ(grid.cell(amountColumn, kRow), c.amount) << c.volume << " at " << c.price;
        const bool big = c.expected == TradeClass::Large || c.expected == TradeClass::SuperLarge;
        // Column 51 is the big-trade count of bucket 0, the bucket 0945 falls in; it becomes 1
        // only for large and super-large trades.
        EXPECT_EQ(grid.cell(51, kRow), big ? "1" : "0") << c.volume << " at " << c.price;
    }
    // ClassOfAmount takes thousandths of a yuan: 100,000,000 is 100,000 yuan, the top of small,
    // and one thousandth more is medium; 1,000,000,001 is just past a million yuan.
    EXPECT_EQ(ClassOfAmount(100'000'000), TradeClass::Small);
    EXPECT_EQ(ClassOfAmount(100'000'001), TradeClass::Medium);
    EXPECT_EQ(ClassOfAmount(1'000'000'001), TradeClass::SuperLarge);
}

TEST(TradeFlow, SellOfHundredLotsAtSixtyTouchesExactlyItsColumns) {
    // A sell of 100 lots at 60 is 10,000 shares worth 600,000 yuan, a large trade; 0945 books it
    // into the bucket at 46 and 1015 into the one at 52.
    for (const auto& [time, base] : {std::pair{"0945", 46}, std::pair{"1015", 52}}) {
        const TextGrid before = resetRow();
        TextGrid grid = before;
        AccumulateTrade(time, "S", kRow, grid, 100, 60.0f);
        // The net amount goes to -600,000 in 42, in the bucket and in class net 95, and to -60
        // ten-thousands in 5. Sell amount 123 and sell shares 131 grow. DDX in 6 and 43 is -10,000
        // shares over the 50,000 float cell, -0.20. DMD in 7 and 44 is one big trade of one,
        // 100.00, and 135 counts the trade. No other cell may change.
        const std::map<int, std::string> expected = {
            {5, "-60"},           {6, "-0.20"},          {7, "100.00"},         {42, "-600000"},
            {43, "-0.20"},        {44, "100.00"},        {base, "-600000"},     {base + 1, "-10000"},
            {base + 2, "-10000"}, {base + 3, "-600000"}, {base + 4, "-600000"}, {base + 5, "1"},
            {95, "-600000"},      {123, "600000"},       {131, "10000"},        {135, "1"},
        };
        EXPECT_EQ(changes(before, grid), expected) << time;
    }
}

TEST(TradeFlow, NeutralTradeChangesOnlyItsAmountCountAndDerivedColumns) {
    const TextGrid before = resetRow();
    TextGrid grid = before;
    // A neutral trade adds to no net, class or bucket, and the ratio cells change only from "0" to
    // their formatted "0.00".
    AccumulateTrade("1400", "M", kRow, grid, 1000, 10.0f);
    const std::map<int, std::string> expected = {{6, "0.00"},  {7, "0.00"},      {43, "0.00"},
                                                 {44, "0.00"}, {134, "1000000"}, {135, "1"}};
    EXPECT_EQ(changes(before, grid), expected);
}

TEST(TradeFlow, TimeBuckets) {
    const struct Case {
        const char* time;
        std::optional<int> bucket;
    } cases[] = {
        {"0925", 0},        {"0959", 0}, {"1000", 1}, {"1029", 1},
        {"1030", 2},        {"1100", 3}, {"1130", 3},  // the morning's last trades
        {"1259", 3},        {"1300", 4}, {"1330", 5}, {"1400", 6},
        {"1429", 6},        {"1430", 7}, {"1500", 7}, {"9:45", std::nullopt},
        {"", std::nullopt},
    };
    // Buckets are half hours from 09:25, except that 11:00 to 12:59 share bucket 3, so the
    // morning's last trades land there, and 14:30 to 15:00 share bucket 7; malformed times such as
    // 9:45 or empty text get no bucket.
    for (const Case& c : cases) EXPECT_EQ(TimeBucket(c.time), c.bucket) << c.time;
}

TEST(TradeFlow, DmdIsTheShareOfBigOrders) {
    TextGrid grid = resetRow();
    // DMD counts trades, not amounts: one large buy gives 1 of 1, 100.00; a small sell makes it 1
    // of 2, 50.00; and a neutral trade still counts, so 1 of 3 gives 33.33.
    AccumulateTrade("0945", "B", kRow, grid, 1000, 10.0f);
    EXPECT_EQ(grid.cell(44, kRow), "100.00");
    AccumulateTrade("1330", "S", kRow, grid, 1, 10.0f);
    EXPECT_EQ(grid.cell(44, kRow), "50.00");
    EXPECT_EQ(grid.cell(7, kRow), "50.00");
    AccumulateTrade("1331", "M", kRow, grid, 1, 10.0f);
    EXPECT_EQ(grid.cell(44, kRow), "33.33");
}

TEST(TradeFlow, TradesThatCannotBeBookedChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* time;
        float volume, price;
    } cases[] = {{"0945", -1, 10.0f}, {"0945", 10, -0.01f}, {"0945", nan, 10.0f},
                 {"0945", 10, nan},   {"0945", inf, 10.0f}, {"9:45", 10, 10.0f}};
    // Negative, NaN or infinite volume or price, and an unreadable time, must leave every cell as
    // it was, the trade count included.
    for (const Case& c : cases) {
        const TextGrid before = resetRow();
        TextGrid grid = before;
        AccumulateTrade(c.time, "B", kRow, grid, c.volume, c.price);
        EXPECT_TRUE(changes(before, grid).empty()) << c.time << " " << c.volume << " at " << c.price;
    }
}

TEST(TradeFlow, WithoutFloatSharesDdxIsZeroAndTheBookingGoesOn) {
    // Empty, zero and non-numeric float shares make DDX 0.00 while everything else accumulates:
    // two 1,000,000-yuan buys give 200 ten-thousands in 5 and 200,000 shares in 127.
    for (const char* floatShares : {"", "0", "n/a"}) {
        TextGrid grid = resetRow(floatShares);
        AccumulateTrade("0945", "B", kRow, grid, 1000, 10.0f);
        AccumulateTrade("0946", "B", kRow, grid, 1000, 10.0f);
        EXPECT_EQ(grid.cell(43, kRow), "0.00") << floatShares;
        EXPECT_EQ(grid.cell(6, kRow), "0.00") << floatShares;
        EXPECT_EQ(grid.cell(44, kRow), "100.00") << floatShares;
        EXPECT_EQ(grid.cell(5, kRow), "200") << floatShares;
        EXPECT_EQ(grid.cell(127, kRow), "200000") << floatShares;  // large buys, in shares
        EXPECT_EQ(grid.cell(135, kRow), "2") << floatShares;
    }
}

TEST(TradeFlow, FlowColumnsKeepTheirInvariantsOverADay) {
    const struct Trade {
        const char* time;
        const char* side;
        float volume, price;
    } day[] = {
        {"0930", "B", 1000, 12.5f}, {"0931", "S", 300, 20.0f}, {"1005", "B", 80, 25.0f},
        {"1045", "S", 8, 12.25f},   {"1120", "S", 2000, 8.0f}, {"1130", "B", 150, 40.0f},
        {"1301", "M", 400, 10.0f},  {"1335", "S", 60, 50.0f},  {"1410", "B", 5, 3.75f},
        {"1445", "B", 700, 10.0f},  {"1500", "S", 1, 99.75f},  {"1455", "B", 0, 9.5f},
    };
    TextGrid grid = resetRow();
    // The day mixes every class, a neutral trade, a trade at 15:00 and one of zero volume, with
    // the last two out of time order.
    for (const Trade& t : day) AccumulateTrade(t.time, t.side, kRow, grid, t.volume, t.price);

    EXPECT_EQ(grid.cell(42, kRow), "232100");
    EXPECT_EQ(grid.cell(5, kRow), numbers::formatFloat("0", value(grid, 42) / 10000));
    EXPECT_EQ(grid.cell(6, kRow), grid.cell(43, kRow));
    EXPECT_EQ(grid.cell(7, kRow), grid.cell(44, kRow));
    double buckets = 0, classes = 0;
    int bigOrders = 0;
    // In each bucket two column pairs must agree, and the bucket nets and the four class nets each
    // sum to the day's net; neutral trades enter neither.
    for (int b = 0; b < kQuoteBucketCount; ++b) {
        const int base = bucketColumn(b);
        buckets += value(grid, base);
        EXPECT_EQ(grid.cell(base + 1, kRow), grid.cell(base + 2, kRow)) << "bucket " << b;
        EXPECT_EQ(grid.cell(base + 3, kRow), grid.cell(base + 4, kRow)) << "bucket " << b;
        bigOrders += numbers::parseInt(grid.cell(base + 5, kRow)).value();
    }
    for (int k = 0; k < 4; ++k) {
        classes += value(grid, 94 + k);
        // Each class's net is its buy amount less its sell amount.
        EXPECT_EQ(value(grid, 94 + k), value(grid, 118 + k) - value(grid, 122 + k)) << "class " << k;
    }
    EXPECT_EQ(buckets, value(grid, 42));
    EXPECT_EQ(classes, value(grid, 42));
    // Five trades pass 500,000 yuan: 1,000 at 12.5, 300 at 20, 2,000 at 8, 150 at 40 and 700 at
    // 10. With 12 trades counted, the zero-volume one included, DMD is 5/12 = 41.67.
    EXPECT_EQ(bigOrders, 5);
    EXPECT_EQ(grid.cell(135, kRow), "12");
    EXPECT_EQ(grid.cell(44, kRow), "41.67");
    EXPECT_EQ(grid.cell(43, kRow), "-0.90");  // (100,000 + 85,000 − 200,000 − 30,000) / 50,000
    // Only the 400 neutral lots at 10 reach column 134: 400 × 100 × 10 = 400,000.
    EXPECT_EQ(grid.cell(134, kRow), "400000");
}

TEST(AccumulateTrades, BooksARepliesTradesExactlyAsOneAtATime) {
    // Random days through both bookings, into rows that start reset, empty or damaged:
    // every one of the 136 cells must hold the same text.
    std::mt19937 random(20261212);
    for (int round = 0; round < 60; ++round) {
        // Each round builds up to 3,000 trades: volumes are mostly small with some huge, prices
        // are in whole fen, and about one trade in seven has a side code of 2 to 4, which the
        // per-trade path books as neutral.
        std::vector<TTDX_DEALInfo> deals(1 + random() % 3000);
        for (TTDX_DEALInfo& d : deals) {
            d.Time = static_cast<std::uint16_t>(9 * 60 + 25 + random() % 340);
            d.Price = static_cast<std::int32_t>(10 * (100 + random() % 40000));  // 1 to 400 yuan, whole fen
            const int kind = static_cast<int>(random() % 10);
            d.Volume = static_cast<std::int32_t>(kind < 6 ? random() % 100 : kind < 9 ? random() % 5000 : random() % 300000);
            d.Side = static_cast<std::uint16_t>(random() % 7 == 0 ? 2 + random() % 3 : random() % 2);
            d.Num = 1;
        }
        TextGrid slow(kQuoteColumnCount, kQuoteRowCount), fast(kQuoteColumnCount, kQuoteRowCount);
        for (TextGrid* g : {&slow, &fast}) {
            // Rows start all zero, all empty, or mixed with 12.5 and unparsable text, and every
            // fourth round has no float shares, so both paths must treat bad prior cells alike.
            g->setCell(15, 2, round % 4 == 3 ? "" : "52000");
            for (int c = 42; c < kQuoteColumnCount; ++c)
                g->setCell(c, 2, round % 3 == 0 ? "0" : round % 3 == 1 ? "" : (c % 5 ? "12.5" : "abc"));
        }
        for (const TTDX_DEALInfo& d : deals) {
            const char* side = d.Side == 0 ? "B" : d.Side == 1 ? "S" : "M";
            // The per-trade path gets the minutes as four-digit HHMM text, the volume in lots and
            // the price turned from thousandths into yuan in single precision.
            const std::string time = numbers::formatInt("%.02d", d.Time / 60) + numbers::formatInt("%.02d", d.Time % 60);
            AccumulateTrade(time, side, 2, slow, static_cast<float>(static_cast<std::uint32_t>(d.Volume)),
                            static_cast<float>(static_cast<std::uint32_t>(d.Price)) / 1000.0f);
        }
        // The batch call must reproduce the per-trade text in every cell of the row; ASSERT stops
        // at the first difference.
        AccumulateTrades(fast, 2, deals);
        for (int c = 0; c < kQuoteColumnCount; ++c)
            ASSERT_EQ(fast.cell(c, 2), slow.cell(c, 2)) << "round " << round << ", column " << c;
    }
    TextGrid untouched(kQuoteColumnCount, kQuoteRowCount);
    // An empty batch writes nothing, not even zeros, so every cell of a fresh grid stays empty.
    AccumulateTrades(untouched, 2, {});
    for (int c = 0; c < kQuoteColumnCount; ++c) EXPECT_EQ(untouched.cell(c, 2), "") << "no trade, no cell";
}

// A busy day booked window by window, as the real-time loop and the replay book it: every
// identity of the sums holds to the yuan, where single precision once lost up to a thousand.
TEST(AccumulateTrades, ADaysSumsAreExactWhateverTheWindows) {
    std::mt19937 random(20261213);
    std::vector<TTDX_DEALInfo> day(20000);
    std::int64_t net = 0, classNet[4] = {}, buys[4] = {}, sells[4] = {};
    for (TTDX_DEALInfo& d : day) {
        d.Time = static_cast<std::uint16_t>(9 * 60 + 30 + random() % 330);
        // Prices are multiples of 10 thousandths, so volume × 100 × price always divides by 1,000
        // and each reference amount below is exact whole yuan.
        d.Price = static_cast<std::int32_t>(10 * (500 + random() % 30000));  // 5 to 305 yuan
        d.Volume = static_cast<std::int32_t>(random() % 10 ? random() % 300 : random() % 200000);
        d.Side = static_cast<std::uint16_t>(random() % 3);
        const std::int64_t amount = std::int64_t{d.Volume} * 100 * d.Price / 1000;  // whole yuan
        // Neutral trades leave the references untouched, though their amount is still computed.
        if (d.Side > 1) continue;
        // The class is judged on thousandths of a yuan, the unit in which ClassOfAmount was
        // checked above.
        const int k = static_cast<int>(ClassOfAmount(std::int64_t{d.Volume} * 100 * d.Price));
        (d.Side == 0 ? buys : sells)[k] += amount;
        classNet[k] += d.Side == 0 ? amount : -amount;
        net += d.Side == 0 ? amount : -amount;
    }
    // The day is booked in one call, in calls of 2,000 and in calls of 7; 20,000 is not a multiple
    // of 7, so the min clips the last span to a single trade.
    for (const std::size_t window : {std::size_t{20000}, std::size_t{2000}, std::size_t{7}}) {
        TextGrid grid = resetRow();
        for (std::size_t at = 0; at < day.size(); at += window)
            AccumulateTrades(grid, kRow, std::span(day).subspan(at, std::min(window, day.size() - at)));
        SCOPED_TRACE(window);
        EXPECT_EQ(grid.cell(42, kRow), std::to_string(net));
        std::int64_t buckets = 0;
        // Bucket nets are read as 64-bit integers so that their sum is compared to the yuan.
        for (int b = 0; b < kQuoteBucketCount; ++b) buckets += std::stoll(std::string(grid.cell(bucketColumn(b), kRow)));
        EXPECT_EQ(buckets, net);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(grid.cell(94 + k, kRow), std::to_string(classNet[k])) << "class " << k;
            EXPECT_EQ(grid.cell(118 + k, kRow), std::to_string(buys[k])) << "class " << k;
            EXPECT_EQ(grid.cell(122 + k, kRow), std::to_string(sells[k])) << "class " << k;
        }
    }
    // A fund's prices in thousandths: tenths of a yuan, rounded once in each cell.
    TextGrid fund = resetRow();
    // Both trades land in cell 121, which keeps the fractions across trades and rounds their 470.6
    // sum once to 471, where cutting each trade to whole yuan would give 470.
    const TTDX_DEALInfo a{600, 1235, 3, 1, 0}, b{601, 1001, 1, 1, 0};  // 370.5 and 100.1 yuan
    AccumulateTrades(fund, kRow, std::vector{a, b});
    EXPECT_EQ(fund.cell(121, kRow), "471");  // 470.6
}
