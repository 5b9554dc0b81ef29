// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QuoteProtocol.h"
#include "ReplyRecords.h"
#include "StockDraw.h"

class MainModel;

// The two intraday minute charts without their windows: the series stores that the
// minute-line replies fill (the current stock's, and its market index's), and the
// geometry of the panes, pure so that tests and the painters share it.

// One store: the minutes of the day so far, index 0 = 09:30, and the ranges to draw them in.
struct MinuteSeries {
    std::vector<float> prices, volumes;
    float priceHigh = 1.1f, priceLow = 0.9f;
    float volumeHigh = 10, volumeLow = 0;
    float prevClose = 1;
    // Raised whenever the chart has something new to draw.
    int version = 0;

    // The values a window starts with.
    void reset();
    // The price range made symmetric around the previous close (stored, as the charts do);
    // false, with the store reset, when there is no previous close yet (below 0.0001).
    bool symmetricPriceRange();
};

// The indices whose minute lines go to the index chart.
bool IsMinuteIndexCode(std::string_view code6);

// The stores and the main window's minute-line handler.
class MinuteCharts {
public:
    MinuteSeries stock;  // TfrmF050
    MinuteSeries index;  // TfrmF051
    std::string labName;

    // Hands a reply over to its store: an index code to the index chart, any other to the
    // stock chart. The store's ranges are first set to 1 and 0; a reply of fewer than two
    // minutes (after the trailing minutes without volume, not yet traded, are dropped), or one while the current row has no previous close, changes nothing more.
    // Otherwise the store takes the reply's prices and volumes, their extremes and the
    // previous close (the stock's from its quote-table row, an index's as recorded when the
    // market was initialised), and its version rises. Returns the store it went to.
    MinuteSeries& TDXDecodePacket_MINS(MainModel& model, const TCallBackStockInfo& info,
                                       std::span<const TTDX_MIN> data);
    // A past day's minute lines into the stock store, around that day's previous close
    // (from its day line) and under the given name; false, with the store's ranges reset,
    // for a reply of fewer than two minutes or without a previous close.
    bool TakePastDay(std::span<const TTDX_MIN> data, float prevClose, const std::string& name);
};

// The trading day's 240 minutes over a width W: eight half-hour blocks of W / 8 each.
int MinuteX(int minute, int width);

// TfrmF050's parts at a size: two 50-pixel label columns, a 24-pixel title strip and a
// 24-pixel time strip, and between them the chart grid, whose price pane is 16/24 and
// volume pane 8/24 of its height.
struct MinuteChartLayout {
    static constexpr int kLabelWidth = 50;
    static constexpr int kStripHeight = 24;
    QRect title, times, leftLabels, rightLabels, grid, pricePane, volumePane;
};
MinuteChartLayout LayOutMinuteChart(int width, int height);

// What the price pane shows for a store (after symmetricPriceRange), in a pane rectangle
// already shrunk by two pixels at top and bottom: the 14 horizontal lines' rows (line 7
// is the previous close, drawn twice as wide), and the left and right labels, label k at
// the row of line 15 - k.
struct PricePaneLabels {
    std::vector<int> lineRows;               // lines 1..14
    std::vector<std::string> left, right;    // labels 1..14, top to bottom
    std::vector<int> labelRows;              // the row of each label's line
};
PricePaneLabels LayOutPricePane(const QRect& pane, const MinuteSeries& s);

// The volume pane's scale top (its high plus a tenth of the range, for this drawing only),
// its 8 lines' rows and their labels (the line's volume, whole).
struct VolumePaneLabels {
    float top = 0;
    bool drawn = false;  // false when the top exceeds 10,000,000
    std::vector<int> lineRows;
    std::vector<std::string> labels;
};
VolumePaneLabels LayOutVolumePane(const QRect& pane, const MinuteSeries& s);

// The minute drawn nearest to column x of a chart of that width, if any is stored.
std::optional<int> MinuteAtX(int x, int width, int stored);
// "09:30" for minute 0 ... "11:29", then "13:00" ... "14:59".
std::string MinuteTime(int minute);

// The running mean of the prices up to each minute.
std::vector<float> RunningAverage(const std::vector<float>& prices);
