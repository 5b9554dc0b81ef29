// SPDX-License-Identifier: GPL-3.0-or-later
// The K-line chart's model: its view over a day file, the commands of its menus and mouse,
// the ranges and local extremes, opening a stock and stepping through the directory.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>

#include "CivilDate.h"
#include "CodeIndex.h"
#include "DayFileWriter.h"
#include "KLineChartPainter.h"
#include "KLineModel.h"
#include "QuoteClient.h"
#include "StockDirectory.h"
#include "TextGrid.h"

namespace {

// n day records, oldest first, with the closes given (or rising by 0.1 from 10).
void writeDayFile(const std::filesystem::path& file, int n, const std::vector<float>& closes = {}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        DayRecord r{};
        r.Date = 46000 + i;
        r.Close = closes.empty() ? 10.0f + 0.1f * static_cast<float>(i) : closes[static_cast<std::size_t>(i)];
        r.Open = r.Close - 0.05f;
        r.High = r.Close + 0.1f;
        r.Low = r.Open - 0.1f;
        r.Volume = static_cast<float>(1000 + i);
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
}

struct KLine : ::testing::Test {
    QTemporaryDir folder;
    KLineChartModel chart;
    std::filesystem::path root() const { return folder.path().toStdString(); }
    void open(int n, int paneWidth = 640, const std::vector<float>& closes = {}) {
        writeDayFile(root() / "data" / "600489.dat", n, closes);
        chart.setPaneWidth(paneWidth);
        chart.OpenFile((root() / "data" / "600489.dat").string());
    }
};

}  // namespace

TEST(KLineLayout, ScaleColumnHeaderAndThreePanes) {
    const KLineLayout l = LayOutKLineChart(800, 600);
    EXPECT_EQ(l.columns[0], 760);
    EXPECT_EQ(l.columns[1], 40);
    EXPECT_EQ(l.rows[0], 24);
    EXPECT_EQ(l.rows[1], 288);
    EXPECT_EQ(l.rows[2], 144);
    EXPECT_EQ(l.rows[3], 144);
    EXPECT_EQ(LayOutKLineChart(300, 600).columns[1], 24) << "at least 24 pixels";
    EXPECT_EQ(l.cell(1, 2), QRect(760, 24 + 288, 40, 144));
}

TEST(KLineLayout, HeaderFiguresShowWholeOrNotAtAll) {
    const QRect header(1, 1, 300, 22);
    const struct {
        std::vector<int> widths;
        std::vector<QRect> boxes;
    } cases[] = {
        {{100, 60, 60}, {QRect(1, 1, 116, 22), QRect(117, 1, 76, 22), QRect(193, 1, 76, 22)}},
        {{100, 60, 60, 40}, {QRect(1, 1, 116, 22), QRect(117, 1, 76, 22), QRect(193, 1, 76, 22)}},  // 269 + 40 > 301
        {{100, 60, 60, 32}, {QRect(1, 1, 116, 22), QRect(117, 1, 76, 22), QRect(193, 1, 76, 22), QRect(269, 1, 32, 22)}},
        {{600, 10}, {QRect(1, 1, 300, 22)}},  // the name is cut at the end, nothing after it
    };
    for (const auto& c : cases) EXPECT_EQ(LayOutKLineHeader(header, c.widths), c.boxes) << c.widths.size();
}

TEST_F(KLine, FirstAndLastRecordOfTheStock) {
    open(100);
    ASSERT_EQ(chart.VisibleCount(), 80);
    ASSERT_EQ(chart.RightOffset, 0);
    chart.FirstRecord();
    EXPECT_EQ(chart.RightOffset, 20);
    EXPECT_EQ(chart.CursorPos, 99);
    chart.LastRecord();
    EXPECT_EQ(chart.RightOffset, 0);
    EXPECT_EQ(chart.CursorPos, 0);
    chart.SetOffset(-50);
    EXPECT_EQ(chart.RightOffset, -10) << "max(1, 80 / 8) of empty space at most";
    EXPECT_FALSE(chart.recordAt(79)) << "the newest candle stands 10 positions left of the edge";
    EXPECT_TRUE(chart.recordAt(69));
}

TEST_F(KLine, ZoomStepsByTwoDownToOneAndUpToForty) {
    open(100);
    std::vector<int> widths;
    for (int i = 0; i < 5; ++i) {
        chart.ZoomOut();
        widths.push_back(chart.BarWidth);
    }
    EXPECT_EQ(widths, (std::vector<int>{6, 4, 2, 1, 1}));
    chart.ZoomIn();
    EXPECT_EQ(chart.BarWidth, 2);
    chart.SetBarWidth(41);
    EXPECT_EQ(chart.BarWidth, 40);
    chart.ZoomIn();
    EXPECT_EQ(chart.BarWidth, 40);
    chart.SetBarWidth(7);
    EXPECT_EQ(chart.BarWidth, 6) << "rounded down to an even width";
    // Zooming centres the cursor.
    chart.SetBarWidth(8);
    chart.SetCursor(50);
    chart.SetBarWidth(16);  // 40 visible
    EXPECT_EQ(chart.RightOffset, 30);
    EXPECT_EQ(chart.CursorPos, 50);
}

TEST_F(KLine, TheMouseMovesTheCursorAndScrollsPastTheLastCandle) {
    open(100);
    EXPECT_EQ(chart.PositionFromX(4), 79) << "the leftmost candle is the 80th newest";
    chart.SetCursor(chart.PositionFromX(4));
    EXPECT_EQ(chart.CursorPos, 79);
    EXPECT_EQ(chart.RightOffset, 0);
    // Right of the last candle (over the scale column): newer than the newest, the view
    // scrolls by the same amount, down to -max(1, 80 / 8).
    chart.SetCursor(chart.PositionFromX(640 + 2 * 8 + 4));  // the centre of position 82
    EXPECT_EQ(chart.CursorPos, -3);
    EXPECT_EQ(chart.RightOffset, -10) << "scrolled by the cursor's move (-82), as far as it goes";
    chart.SetCursor(chart.PositionFromX(640 + 40 * 8));
    EXPECT_EQ(chart.CursorPos, -10);
    EXPECT_GE(chart.RightOffset, -10);
    chart.SetCursor(500);
    EXPECT_EQ(chart.CursorPos, 99) << "not past the oldest record";
}

TEST_F(KLine, PriceRangeAndLocalExtremes) {
    // A single peak at the 40th record and a single trough at the 60th.
    std::vector<float> closes(100, 10.0f);
    closes[40] = 12;
    closes[60] = 8;
    open(100, 640, closes);
    const KLineChartModel::PriceRangeResult r = chart.PriceRange(true);
    ASSERT_TRUE(r.valid);
    EXPECT_FLOAT_EQ(r.top, 12.1f);
    EXPECT_FLOAT_EQ(r.bottom, 8 - 0.05f - 0.1f);
    const int peak = 40 - (100 - 80), trough = 60 - (100 - 80);  // screen positions
    EXPECT_NE(std::find(r.highs.begin(), r.highs.end(), peak), r.highs.end());
    EXPECT_NE(std::find(r.lows.begin(), r.lows.end(), trough), r.lows.end());
    for (const int h : r.highs)
        for (int j = std::max(0, h - 10); j <= std::min(79, h + 10); ++j)
            EXPECT_LE(r.highValues[static_cast<std::size_t>(j)], r.highValues[static_cast<std::size_t>(h)]);
    EXPECT_TRUE(chart.PriceRange(false).highs.empty());
    const KLineChartModel::VolumeRangeResult v = chart.VolumeRange();
    EXPECT_TRUE(v.valid);
    EXPECT_FLOAT_EQ(v.top, 1099);
    EXPECT_FLOAT_EQ(v.bottom, 0) << "volumes from zero: half the volume, half the height";

    KLineChartModel empty;
    empty.setPaneWidth(640);
    empty.OpenFile((root() / "data" / "missing.dat").string());
    EXPECT_FALSE(empty.PriceRange(true).valid) << "a missing file: empty panes";
    empty.SetCursor(5);
    empty.FirstRecord();
}

TEST_F(KLine, IndicatorsFollowTheFile) {
    open(100);
    ASSERT_EQ(chart.closeAverages[0].size(), 100u);
    EXPECT_NEAR(chart.closeAverages[0][99], 10 + 0.1 * 97, 1e-4) << "the mean of the last five closes";
    EXPECT_EQ(chart.volumeAverages[2].size(), 100u);
    ASSERT_EQ(chart.rsi[1].size(), 100u);
    EXPECT_EQ(chart.header, "[]");
}

TEST_F(KLine, OpeningAStockFetchesAMissingDayFile) {
    TTDXManager client;
    chart.processMessages = [] {};
    chart.ChartCode = "900901";
    chart.ChartName = "B股";
    EXPECT_FALSE(chart.btn_XXClick(root(), client, 20));
    EXPECT_TRUE(client.PendingMsgs().empty()) << "a code beginning with 9 is not asked for";
    EXPECT_EQ(chart.header, KLineChartModel::kMissingData);

    chart.ChartCode = "600489";
    chart.ChartName = "中金黄金";
    EXPECT_FALSE(chart.btn_XXClick(root(), client, 20));
    EXPECT_EQ(client.PendingMsgs(), (std::vector<TTDX_MSG>{{CMD_DAYS, "600489SH", 1, 0, 100}}));

    // The reply arrives while the chart waits: the file appears and is opened.
    int pumps = 0;
    chart.processMessages = [&] {
        if (++pumps == 3) writeDayFile(root() / "data" / "600489.dat", 30);
    };
    chart.setPaneWidth(640);
    EXPECT_TRUE(chart.btn_XXClick(root(), client, 5000));
    EXPECT_EQ(chart.header, "中金黄金[600489]");
    EXPECT_EQ(chart.count(), 30);
    EXPECT_EQ(chart.CursorPos, 0);
}

TEST(KLineStepping, StepsThroughTheDirectoryAndStopsPastItsEnd) {
    TextGrid directory(8, 4);
    const char* rows[][8] = {
        {"000001", "深发展A", "SFZA", "5.2", "", "", "", "98000"},
        {"399001", "深证成指", "SZCZ", "", "", "", "", ""},
        {"600489", "中金黄金", "ZJHJ", "3.1", "", "", "", "5000"},
        {"600030", "中信证券", "ZXZQ", "4.2", "", "", "", "0"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) directory.setCell(c, r, rows[r][c]);
    TIntegerHash index;
    indexStockDirectory(directory, index);
    KLineChartModel chart;
    EXPECT_FALSE(StepKLineStock(chart, directory, index, 1)) << "no stock: nothing";
    chart.ChartCode = "000001";
    EXPECT_FALSE(StepKLineStock(chart, directory, index, 1)) << "an index: only the code is taken";
    EXPECT_EQ(chart.ChartCode, "399001");
    EXPECT_TRUE(StepKLineStock(chart, directory, index, 1));
    EXPECT_EQ(chart.ChartCode, "600489");
    EXPECT_EQ(chart.ChartName, "中金黄金");
    EXPECT_FALSE(StepKLineStock(chart, directory, index, 1)) << "no float shares";
    EXPECT_FALSE(StepKLineStock(chart, directory, index, 1)) << "past the last row: the stock is emptied";
    EXPECT_EQ(chart.ChartCode, "");
    EXPECT_FALSE(StepKLineStock(chart, directory, index, 1));
    EXPECT_EQ(chart.ChartCode, "");
    chart.ChartCode = "600489";
    EXPECT_FALSE(StepKLineStock(chart, directory, index, -1));
    EXPECT_EQ(chart.ChartCode, "399001");
}

// Records a damaged file may hold (a date past any calendar, a price that is no number or
// negative, a negative volume) are dropped as the chart opens the file and counted; the
// header of every candle formats (under UBSan: without an overflow).
TEST_F(KLine, ImpossibleRecordsAreSkippedAndCounted) {
    writeDayFile(root() / "data" / "600489.dat", 5);
    std::ofstream out(root() / "data" / "600489.dat", std::ios::binary | std::ios::app);
    const auto append = [&](auto change) {
        DayRecord r{};
        r.Date = 46010;
        r.Open = r.High = r.Low = r.Close = 10;
        r.Volume = 1;
        change(r);
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    };
    append([](DayRecord& r) { r.Date = 1e300; });
    append([](DayRecord& r) { r.Date = std::nan(""); });
    append([](DayRecord& r) { r.Close = std::nanf(""); });
    append([](DayRecord& r) { r.Low = -3; });
    append([](DayRecord& r) { r.Volume = -1; });
    append([](DayRecord& r) { r.Date = 2000000; });  // beyond 2199
    out.close();
    chart.setPaneWidth(640);
    chart.OpenFile((root() / "data" / "600489.dat").string());
    EXPECT_EQ(chart.count(), 5);
    EXPECT_EQ(chart.skippedRecords, 6);
    for (int position = 0; position < chart.VisibleCount(); ++position) {
        chart.SetCursor(position);
        EXPECT_FALSE(KLineHeader(chart, true).empty());
    }
    EXPECT_EQ(DayText(1e300), "----------");
    EXPECT_EQ(DayText(std::nan("")), "----------");
}

// A flat stretch (equal days smooth to equal values) is one peak, labelled once.
TEST_F(KLine, ARunOfEqualHighsIsOnePeak) {
    std::vector<float> closes(100, 10.0f);
    for (int i = 0; i < 30; ++i) closes[static_cast<std::size_t>(i)] = 12;  // the view's left edge
    open(100, 640, closes);
    const KLineChartModel::PriceRangeResult r = chart.PriceRange(true);
    EXPECT_EQ(r.highs.size(), 1u);
}

// Every command works before a stock has opened, and after a failed open the header says
// only that the data is missing.
TEST_F(KLine, CommandsWorkBeforeAnyFileAndTheHeaderDropsTheOldFigures) {
    chart.setPaneWidth(640);
    chart.ZoomIn();
    EXPECT_EQ(chart.BarWidth, 10);
    chart.ZoomOut();
    chart.SetCursor(5);
    chart.FirstRecord();
    chart.LastRecord();
    EXPECT_EQ(chart.BarWidth, 8);

    open(100);
    chart.LastRecord();
    chart.header = "中金黄金[600489]";
    EXPECT_GT(KLineHeader(chart, true).size(), 1u);
    TTDXManager client;
    chart.processMessages = [] {};
    chart.ChartCode = "900901";
    EXPECT_FALSE(chart.btn_XXClick(root(), client, 20));
    EXPECT_EQ(KLineHeader(chart, true), std::vector<std::string>{KLineChartModel::kMissingData});
}

// With fewer records than fit, zooming keeps the newest candle at the right edge.
TEST_F(KLine, ZoomingAShortFileKeepsItsCandlesAtTheRight) {
    open(20);
    for (const int width : {40, 2, 16, 1, 8}) {
        chart.SetBarWidth(width);
        EXPECT_EQ(chart.RightOffset, 0) << width;
        EXPECT_EQ(chart.recordAt(chart.VisibleCount() - 1)->Date, 46019) << width;
    }
}

// "切换股票": the item's file opens under the chart's own code and name; the item is
// ticked while its file is open.
TEST_F(KLine, SwitchingTheFileKeepsTheStock) {
    writeDayFile(root() / "data" / "000002.dat", 30);
    open(100);
    chart.ChartCode = "600489";
    chart.ChartName = "中金黄金";
    EXPECT_FALSE(chart.NamesOpenFile("000002"));
    chart.OpenNamedFile(" 000002 ", root() / "data");
    EXPECT_EQ(chart.count(), 30);
    EXPECT_EQ(chart.ChartCode, "600489");
    EXPECT_EQ(chart.ChartName, "中金黄金");
    EXPECT_TRUE(chart.NamesOpenFile("000002"));
}

// Today's candle follows the snapshot: it replaces the file's newest day when that is
// today, follows it as a new one otherwise, and leaves the file as it is.
TEST_F(KLine, TodaysCandleFollowsTheSnapshot) {
    open(100);  // the newest day is 46099, 2026-03-18
    chart.ChartCode = "600489";
    const auto bytes = std::filesystem::file_size(root() / "data" / "600489.dat");
    TTDX_PKDAT s{};
    std::memcpy(s.Code, "600489", 6);
    s.PrevClose = 19.9f;
    s.Open = 20;
    s.High = 21;
    s.Low = 19.5f;
    s.Price = 20.5f;
    s.Volume = 3000;
    s.Amount = 3000 * 20.2f;  // the file counts as the snapshot does
    const struct {
        const char* what;
        int day;  // of March 2026
        int count;
        bool followed;
    } cases[] = {
        {"a new day follows the file", 19, 101, true},
        {"the same day replaces its record", 18, 100, true},
        {"an older day is no candle of today", 17, 100, false},
    };
    for (const auto& c : cases) {
        KLineChartModel fresh;
        fresh.setPaneWidth(640);
        fresh.OpenFile((root() / "data" / "600489.dat").string());
        fresh.ChartCode = "600489";
        EXPECT_TRUE(fresh.FollowSnapshot(s, 2026, 3, c.day)) << c.what;
        EXPECT_EQ(fresh.count(), c.count) << c.what;
        EXPECT_EQ(fresh.hasLive(), c.followed) << c.what;
        if (!c.followed) continue;
        const std::optional<DayRecord> today = fresh.recordAt(fresh.VisibleCount() - 1);
        ASSERT_TRUE(today) << c.what;
        EXPECT_EQ(today->Date, DayNumber(2026, 3, c.day)) << c.what;
        EXPECT_FLOAT_EQ(today->Close, 20.5f) << c.what;
        EXPECT_FLOAT_EQ(today->Volume, 3000) << c.what;
        EXPECT_FLOAT_EQ(today->ChangePct, 3.02f) << c.what;
        EXPECT_NEAR(fresh.closeAverages[0].back(), (20.5 + 40 + 0.1 * (c.count == 101 ? 99 + 98 + 97 + 96 : 98 + 97 + 96 + 95)) / 5, 1e-4)
            << c.what << ": the averages take it in";
    }
    EXPECT_EQ(std::filesystem::file_size(root() / "data" / "600489.dat"), bytes) << "the file is not written";

    // Day lines in shares against a snapshot in lots: the candle takes the file's unit.
    {
        std::ofstream out(root() / "data" / "000002.dat", std::ios::binary);
        DayRecord r{};
        r.Date = 46099;
        r.Open = r.High = r.Low = r.Close = 20;
        r.Volume = 500000;
        r.Amount = r.Volume * 20;  // money per share
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
    KLineChartModel shares;
    shares.setPaneWidth(640);
    shares.ChartCode = "600489";
    shares.OpenFile((root() / "data" / "000002.dat").string());
    s.Amount = 3000 * 100 * 20.2f;  // money per lot of 100 shares
    ASSERT_TRUE(shares.FollowSnapshot(s, 2026, 3, 19));
    EXPECT_FLOAT_EQ(shares.recordAt(shares.VisibleCount() - 1)->Volume, 300000);

    // Another stock, no price yet, or the newest day of the file again (a holiday): nothing.
    TTDX_PKDAT other = s;
    std::memcpy(other.Code, "600030", 6);
    EXPECT_FALSE(chart.FollowSnapshot(other, 2026, 3, 19));
    TTDX_PKDAT closed = s;
    closed.Open = 0;
    EXPECT_FALSE(chart.FollowSnapshot(closed, 2026, 3, 19));
    const DayRecord newest = *chart.recordAt(chart.VisibleCount() - 1);
    TTDX_PKDAT again = s;
    again.Open = newest.Open;
    again.High = newest.High;
    again.Low = newest.Low;
    again.Price = newest.Close;
    EXPECT_FALSE(chart.FollowSnapshot(again, 2026, 3, 19));
    EXPECT_FALSE(chart.hasLive());
    EXPECT_EQ(chart.count(), 100);
}

TEST(KLineLayout, TheFlowPaneTakesAFifthOfTheChartBelowTheHeader) {
    const KLineLayout l = LayOutKLineChart(800, 624, true);
    EXPECT_EQ(l.paneRows(), 5);
    EXPECT_EQ((std::vector<int>(l.rows, l.rows + 5)), (std::vector<int>{24, 240, 120, 120, 120}));
    EXPECT_EQ(l.cell(0, 4), QRect(0, 504, 760, 120));
    EXPECT_EQ(LayOutKLineChart(800, 624).paneRows(), 4);
    EXPECT_EQ(LayOutKLineChart(800, 624).rows[4], 0);
}

// A pane 100 rows high on a scale of ±100: zero at row 50, a row for every 2 万.
TEST(FlowPane, EachSignStacksInClassOrderFromTheZeroLine) {
    const QRect area(0, 0, 100, 100);
    const FlowRange range{true, 100, 1};
    const double nan = std::nan("");
    const struct {
        double net[4];
        std::array<QRect, 4> boxes;
    } cases[] = {
        {{40, 20, -10, -30}, {QRect(10, 30, 6, 20), QRect(10, 20, 6, 10), QRect(10, 50, 6, 5), QRect(10, 55, 6, 15)}},
        {{0, -20, 30, 0}, {QRect(), QRect(10, 50, 6, 10), QRect(10, 35, 6, 15), QRect()}},
        {{300, nan, 0, -500}, {QRect(10, 0, 6, 50), QRect(), QRect(), QRect(10, 50, 6, 50)}},  // kept in the pane
    };
    for (const auto& c : cases) {
        DayFlow day;
        std::copy(std::begin(c.net), std::end(c.net), day.classNet);
        const std::array<QRect, 4> boxes = FlowBarBoxes(area, range, day, 10, 15);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(boxes[static_cast<std::size_t>(k)].isEmpty() ? QRect() : boxes[static_cast<std::size_t>(k)],
                      c.boxes[static_cast<std::size_t>(k)])
                << c.net[0] << " " << c.net[1] << " " << c.net[2] << " " << c.net[3] << ": class " << k;
    }
    EXPECT_EQ(FlowValueToY(area, 100, 0), 50);
    EXPECT_EQ(FlowValueToY(area, 0.5, -0.25), 75) << "the DDX on its own scale";
}

// The pane finds each candle's day by date, so days missing from the history leave gaps;
// its scale follows the days in view.
TEST_F(KLine, TheFlowPaneShowsEachCandlesDayOnTheScaleOfTheDaysInView) {
    open(100);
    chart.SetBarWidth(8);  // 80 candles in view: records 20..99
    const auto dateOf = [](int record) {
        return static_cast<std::uint32_t>(civil::yyyymmddFromDays(46000 + record + civil::daysFromCivil(1899, 12, 30)));
    };
    std::vector<DayFlow> days;
    for (const int record : {99, 97, 50, 10}) {  // handed in out of order
        DayFlow d{dateOf(record), {100.0 * record, -10, 5, -1}, record / 1000.0};
        days.push_back(d);
    }
    days[3].classNet[0] = 1e6;  // not in view: no part of the scale
    chart.SetFlow(days, "");
    ASSERT_EQ(chart.VisibleCount(), 80);
    ASSERT_EQ(chart.RightOffset, 0);
    const auto positionOf = [&](int record) { return record - 20; };
    ASSERT_TRUE(chart.FlowAt(positionOf(99)));
    EXPECT_EQ(chart.FlowAt(positionOf(99))->date, dateOf(99));
    EXPECT_DOUBLE_EQ(chart.FlowAt(positionOf(50))->classNet[0], 5000);
    EXPECT_FALSE(chart.FlowAt(positionOf(98))) << "a day the history lacks";
    const FlowRange range = chart.VisibleFlowRange();
    EXPECT_TRUE(range.valid);
    EXPECT_DOUBLE_EQ(range.top, 10000) << "9,905 万 rounded up";
    EXPECT_DOUBLE_EQ(range.ddxTop, 0.1) << "0.099 rounded up";

    chart.SetFlow({days[3]}, "");
    EXPECT_FALSE(chart.VisibleFlowRange().valid) << "no day in view";
    chart.FirstRecord();
    EXPECT_TRUE(chart.VisibleFlowRange().valid) << "scrolled to it";
}

// A candle's label stays whole inside its pane, however low the pane (the RSI pane with the
// flow pane under it) or near its edge the candle stands.
TEST(KLineLabels, ALabelStaysWholeInsideItsPane) {
    const QRect pane(0, 100, 400, 60);  // rows 100 .. 159
    const struct Case {
        int centre, row, height;
        bool above;
        QRect expected;
    } cases[] = {
        {200, 130, 24, false, QRect(170, 131, 62, 24)},  // below, room enough
        {200, 150, 24, false, QRect(170, 136, 62, 24)},  // below the lowest row: lifted in
        {200, 105, 24, true, QRect(170, 101, 62, 24)},   // above the top: pushed down
        {5, 130, 24, false, QRect(1, 131, 62, 24)},      // at the left edge
        {398, 130, 24, true, QRect(339, 107, 62, 24)},   // at the right edge
        {200, 130, 80, false, QRect(170, 101, 62, 80)},  // a text taller than the pane: its top shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(KLineLabelBox(pane, c.centre, c.row, 60, c.height, c.above), c.expected) << c.centre << "," << c.row;
}
