// SPDX-License-Identifier: GPL-3.0-or-later
// The minute charts' stores, the hand-over of a minute-line reply and the panes' geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "MainModel.h"
#include "MinuteChartModel.h"

namespace {

// Exactly six bytes are copied, so every code passed must have at least six characters; the rest
// of the info stays zero from the value-initialisation.
TCallBackStockInfo stock(const char* code) {
    TCallBackStockInfo info{};
    std::memcpy(info.Code, code, 6);
    return info;
}

// Each (price, volume) pair becomes one zeroed minute record, in the same order, with only Price
// and Volume set.
std::vector<TTDX_MIN> minutes(const std::vector<std::pair<float, int>>& values) {
    std::vector<TTDX_MIN> out;
    for (const auto& [price, volume] : values) {
        TTDX_MIN m{};
        m.Price = price;
        m.Volume = volume;
        out.push_back(m);
    }
    return out;
}

struct MinuteCharts_ : ::testing::Test {
    MainModel model;
    MinuteCharts charts;
    MinuteCharts_() {
        // Column 1 holds a row's code and column 12 its previous close; rows 2 and 3 are the
        // stocks the replies name, and the current row is 600489's.
        TextGrid& grid = model.quote.SGStock;
        grid.setCell(1, 2, "600489");
        grid.setCell(12, 2, "10.00");
        grid.setCell(1, 3, "000630");
        grid.setCell(12, 3, "5.00");
        model.quote.CurrentRow = 2;
        model.quote.CurrentName = "中金黄金";
        model.IndexPrevClose[1] = 3000;  // 399001
    }
};

}  // namespace

// The first stock reply gives version 1, the least and largest price and volume (9.9 .. 10.5, 100
// .. 800), the close 10.00 from row 2 and the current name as label; the index store stays at
// version 0.
TEST_F(MinuteCharts_, AReplyGoesToTheStoreOfItsCode) {
    const auto reply = minutes({{10.2f, 300}, {9.9f, 100}, {10.5f, 800}});
    MinuteSeries& s = charts.TDXDecodePacket_MINS(model, stock("600489"), reply);
    EXPECT_EQ(&s, &charts.stock);
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.prices, (std::vector<float>{10.2f, 9.9f, 10.5f}));
    EXPECT_EQ(s.volumes, (std::vector<float>{300, 100, 800}));
    EXPECT_FLOAT_EQ(s.priceHigh, 10.5f);
    EXPECT_FLOAT_EQ(s.priceLow, 9.9f);
    EXPECT_FLOAT_EQ(s.volumeHigh, 800);
    EXPECT_FLOAT_EQ(s.volumeLow, 100);
    EXPECT_FLOAT_EQ(s.prevClose, 10.0f);
    EXPECT_EQ(charts.labName, "中金黄金");
    EXPECT_EQ(charts.index.version, 0);

    // The previous close comes from the row of the reply's code, not the current row.
    charts.TDXDecodePacket_MINS(model, stock("000630"), minutes({{5.1f, 1}, {5.2f, 2}}));
    EXPECT_FLOAT_EQ(charts.stock.prevClose, 5.0f);

    // A code found through IndexPrevClose goes to the index store with 3000 as its close; the two
    // stock replies before it made the stock's version 2.
    MinuteSeries& index = charts.TDXDecodePacket_MINS(model, stock("399001"), minutes({{3010, 5}, {2990, 7}}));
    EXPECT_EQ(&index, &charts.index);
    EXPECT_FLOAT_EQ(index.prevClose, 3000);
    EXPECT_EQ(charts.stock.version, 2) << "an index reply leaves the stock chart";

    // All 240 minutes while the day is at its fourth: the lines end at the last that traded.
    std::vector<std::pair<float, int>> day(240, {10.5f, 0});
    // Volume is 0 everywhere but minutes 0 and 3, so the lines stop at minute 3 and the 236 quiet
    // minutes after it are dropped; the high 10.5 comes from minute 2, which is kept.
    day[0] = {10.1f, 50};
    day[1] = {10.2f, 0};  // a quiet minute inside the day stays
    day[3] = {10.4f, 70};
    charts.TDXDecodePacket_MINS(model, stock("600489"), minutes(day));
    EXPECT_EQ(charts.stock.prices, (std::vector<float>{10.1f, 10.2f, 10.5f, 10.4f}));
    EXPECT_FLOAT_EQ(charts.stock.priceHigh, 10.5f);
}

TEST_F(MinuteCharts_, AReplyOfOneMinuteOrWithoutAPreviousCloseChangesNoSeries) {
    charts.TDXDecodePacket_MINS(model, stock("600489"), minutes({{10.2f, 300}, {9.9f, 100}}));
    charts.TDXDecodePacket_MINS(model, stock("600489"), minutes({{11.0f, 1}}));
    EXPECT_EQ(charts.stock.version, 1);
    EXPECT_EQ(charts.stock.prices.size(), 2u);
    EXPECT_FLOAT_EQ(charts.stock.priceHigh, 1) << "the ranges are set to 1 and 0 all the same";
    EXPECT_FLOAT_EQ(charts.stock.priceLow, 0);
    // The next paint: previous close 10 +- the larger of |1 - 10| and 10.
    ASSERT_TRUE(charts.stock.symmetricPriceRange());
    EXPECT_FLOAT_EQ(charts.stock.priceHigh, 20);
    EXPECT_FLOAT_EQ(charts.stock.priceLow, 0);

    model.quote.SGStock.setCell(12, 2, "");
    charts.TDXDecodePacket_MINS(model, stock("600489"), minutes({{10.2f, 300}, {9.9f, 100}, {9.8f, 1}}));
    EXPECT_EQ(charts.stock.version, 1) << "the current row has no previous close";

    // With no previous close there is nothing to centre the range on, so the call answers false.
    MinuteSeries none;
    none.prevClose = 0;
    none.priceHigh = 5;
    EXPECT_FALSE(none.symmetricPriceRange());
    EXPECT_FLOAT_EQ(none.priceHigh, 1.1f) << "reset to the first values";
    EXPECT_FLOAT_EQ(none.prevClose, 1);
}

TEST(MinuteChartGeometry, BlocksLabelsAndLines) {
    // 480 pixels hold eight 30-minute blocks of 60 pixels, so minute 30 starts the second block at
    // x 60.
    EXPECT_EQ(MinuteX(0, 480), 0);
    EXPECT_EQ(MinuteX(30, 480), 60) << "10:00 opens the second block";
    // Minute 239 is minute 29 of the eighth block: 7 * 480 / 8 = 420 for the block plus 29 * 480 /
    // 240 = 58 inside it.
    EXPECT_EQ(MinuteX(239, 480), 58 + 420);
    // At width 500 the two parts round on their own: 60.42 to 60 and 437.5 to 438, giving 498.
    EXPECT_EQ(MinuteX(239, 500), RoundEven(29 * 500 / 240.0) + RoundEven(7 * 500 / 8.0));

    const MinuteChartLayout l = LayOutMinuteChart(800, 400);
    // The grid keeps 50-pixel margins left and right and 24 at top and bottom of 800 x 400; the
    // right labels start where it ends, at 750.
    EXPECT_EQ(l.grid, QRect(50, 24, 700, 352));
    EXPECT_EQ(l.pricePane.height(), 235);  // 352 * 16 / 24 = 234.67
    // The volume pane takes what the rounded price pane leaves, 352 - 235 = 117, and starts under
    // it.
    EXPECT_EQ(l.volumePane.height(), 117);
    EXPECT_EQ(l.volumePane.top(), 24 + 235);
    EXPECT_EQ(l.rightLabels.left(), 750);

    // Previous close 10.00, high 10.50, low 9.80: the scale runs 9.50 .. 10.50.
    MinuteSeries s;
    s.prevClose = 10;
    s.priceHigh = 10.5f;
    s.priceLow = 9.8f;
    ASSERT_TRUE(s.symmetricPriceRange());
    EXPECT_FLOAT_EQ(s.priceLow, 9.5f);
    const PricePaneLabels p = LayOutPricePane(QRect(0, 0, 400, 280), s);
    // On 280 rows for 9.50 .. 10.50, labels 20 rows apart from the top step down by 1 / 14 =
    // 0.0714: label 14 at row 260 reads 9.57, label 8 at row 140 reads 10.00; the right column is
    // the change against 10, so 9.5714 gives -4.29%.
    ASSERT_EQ(p.left.size(), 14u);
    EXPECT_EQ(p.left.front(), "10.50");
    EXPECT_EQ(p.left.back(), "9.57");
    EXPECT_EQ(p.right.front(), "5.00%");
    EXPECT_EQ(p.right.back(), "-4.29%");
    EXPECT_EQ(p.left[7], "10.00");
    EXPECT_EQ(p.right[7], "0.00%");
    EXPECT_EQ(p.lineRows[6], 140) << "line 7 is the previous close";
    EXPECT_EQ(p.labelRows[0], p.lineRows[13]) << "label 1 stands at line 14";
    // Painting again changes nothing.
    ASSERT_TRUE(s.symmetricPriceRange());
    EXPECT_EQ(LayOutPricePane(QRect(0, 0, 400, 280), s).left, p.left);

    s.volumeHigh = 800;
    s.volumeLow = 0;
    const VolumePaneLabels v = LayOutVolumePane(QRect(0, 0, 400, 80), s);
    EXPECT_TRUE(v.drawn);
    // The top is the high plus a tenth, 800 * 1.1 = 880, and the first label is an eighth of it,
    // 110.
    EXPECT_FLOAT_EQ(v.top, 880);
    EXPECT_EQ(v.labels.front(), "110");
    EXPECT_EQ(v.labels.back(), "880");
    s.volumeHigh = 9500000;
    // 9,500,000 * 1.1 = 10,450,000 passes the limit.
    EXPECT_FALSE(LayOutVolumePane(QRect(0, 0, 400, 80), s).drawn) << "a top above 10,000,000 draws nothing";
    // Each value is the mean of everything up to it: 12 / 4 = 3 for the last.
    EXPECT_EQ(RunningAverage({1, 2, 3, 6}), (std::vector<float>{1, 1.5f, 2, 3}));
}

TEST(MinuteChartGeometry, TheMinuteUnderTheMouse) {
    // x 61 falls in the 60-pixel block that minute 30 starts, the inverse of MinuteX.
    EXPECT_EQ(MinuteAtX(61, 480, 240), 30);
    EXPECT_EQ(MinuteAtX(479, 480, 240), 239);
    EXPECT_EQ(MinuteAtX(479, 480, 100), 99) << "only the minutes stored";
    EXPECT_EQ(MinuteAtX(-1, 480, 240), std::nullopt);
    EXPECT_EQ(MinuteAtX(10, 480, 0), std::nullopt);
    EXPECT_EQ(MinuteTime(0), "09:30");
    EXPECT_EQ(MinuteTime(119), "11:29");
    // The minutes skip the midday break: minute 119 is 11:29 and minute 120 is 13:00.
    EXPECT_EQ(MinuteTime(120), "13:00");
    EXPECT_EQ(MinuteTime(239), "14:59");
}
