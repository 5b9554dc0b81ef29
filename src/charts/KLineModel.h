// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DayFile.h"
#include "StockDraw.h"
#include "TextGrid.h"

class TIntegerHash;
class TTDXManager;
struct TTDX_PKDAT;

// The settings of the "设置" menu, shared by every chart.
struct ChartSettings {
    bool ShowAverages = true;
    bool ShowTimeAxis = true;
    bool ShowGridLines = true;
    bool SplitDecimals = false;  // numbers in the split style of StockDraw
    bool HighLowLabels = true;   // price labels at local highs and lows, and the B/S markers
};
ChartSettings& SharedChartSettings();

// The K-line chart's grid at a size: the scale column (at least 24 pixels, a twentieth of
// the width) right of the panes, the 24-pixel header row, then the price pane (12/24 of
// the rest), the volume and the indicator panes (6/24 each). With the flow pane the rest
// is shared 12:6:6:6 and the flow pane is row 4; without it row 4 is 0 pixels high.
struct KLineLayout {
    int columns[2];
    int rows[5];
    int paneRows() const { return rows[4] > 0 ? 5 : 4; }
    QRect cell(int column, int row) const;
};
KLineLayout LayOutKLineChart(int width, int height, bool flowPane = false);

// One day of a stock's fund-flow history as the flow pane under the K-line chart shows it.
struct DayFlow {
    std::uint32_t date = 0;   // yyyymmdd
    double classNet[4] = {};  // net flow of super-large, large, medium and small orders, 万 yuan
    double ddx = 0;
    double close = 0, changePct = 0;
};
// The stock's days of the history as the table beside the chart shows them, newest first,
// under a row of titles and one of units: the row number, the date (yyyymmdd), close,
// change %, 主力 (特大单 and 大单), the four class nets (万, two decimals), DDX, and 主力
// over its last 3, 5 and 10 days in the history (empty while it has fewer). It sorts as the
// post-market tables do (SortTableByColumn).
TextGrid FlowDaysTable(const std::vector<DayFlow>& days);
// The flow pane's value range: the bars from -top to top 万 yuan, the DDX line from
// -ddxTop to ddxTop, so that both share the zero line in the pane's middle. Each top is
// the largest visible stack (or DDX) rounded up to 1, 2 or 5 times a power of ten.
struct FlowRange {
    bool valid = false;
    double top = 0, ddxTop = 0;
};
// The stacked bar of a day between the columns x0 and x1 of `area`: one rectangle per
// class, in class order; the positive nets stacked upwards from the zero line, the
// negative ones downwards, an empty rectangle for a class of no net flow.
std::array<QRect, 4> FlowBarBoxes(const QRect& area, const FlowRange& range, const DayFlow& day, int x0, int x1);
// The row of a value on a scale from -top to top in `area`.
int FlowValueToY(const QRect& area, double top, double value);
// A label by a candle (centred on its column `centre` of the pane): above its row (`above`)
// or below it, kept whole inside the pane, the top first when the pane is lower than the text.
QRect KLineLabelBox(const QRect& pane, int centre, int row, int textWidth, int textHeight, bool above);

// The K-line chart ("K线") without its window: the open day file, the view over it (bar
// width, scroll offset, cursor), the indicators, and every operation of its menus and
// mouse. Positions count screen candles from the left; records are counted back from
// the newest (0 = newest) as the day file's Lookup does; indicator arrays from the oldest.
class KLineChartModel {
public:
    static constexpr const char* kMissingData = "缺少离线数据,请补充盘后数据!";

    std::string ChartCode, ChartName;
    int BarWidth = 8;
    int RightOffset = 0;
    int CursorPos = 0;
    TArrayOfSingle closeAverages[4];   // 5, 10, 20, 60 days
    TArrayOfSingle volumeAverages[3];  // 5, 10, 30 days
    TArrayOfSingle rsi[2];             // 5, 10 days
    std::string header;                // the header's cell (1, 0)
    int version = 0;                   // raised whenever the chart must repaint

    // The width of the price pane (cell (0, 1)), which the layout sets.
    void setPaneWidth(int width);
    int paneWidth() const { return m_paneWidth; }

    const std::string& fileName() const { return m_fileName; }
    // The records of the open file that were dropped as implausible (damaged).
    int skippedRecords = 0;
    int count() const;
    int VisibleCount() const;
    // The record shown at a screen position; none in the empty space or beyond the oldest.
    std::optional<DayRecord> recordAt(int position) const;
    // The index (from the oldest) of the record at a screen position, possibly outside the file.
    int indexAt(int position) const;
    int PositionFromX(int x) const;
    // The day of the candle at a screen position (or under the mouse at x), as the past
    // minute chart asks for it:
    // the code, its market (1 for codes beginning 5, 6 or 9), the date and that day's
    // previous close. None in the empty space.
    struct PastDay {
        std::string code;
        std::uint32_t market = 0;
        std::uint32_t date = 0;  // yyyymmdd
        float prevClose = 0;
    };
    std::optional<PastDay> PastDayAt(int position) const;
    std::optional<PastDay> PastDayAtX(int x) const { return PastDayAt(VisibleCount() + RightOffset - PositionFromX(x) - 1); }
    // The centre column of a candle, and the first and last of its columns.
    int candleCentre(int position) const { return position * BarWidth + BarWidth / 2; }

    void OpenFile(const std::string& name);
    void ComputeIndicators();
    // "切换股票": the item opens the day file its caption names (trimmed) and keeps the
    // chart's code and name; opening the menu ticks the items whose caption contains the
    // name of the open file.
    void OpenNamedFile(std::string_view caption, const std::filesystem::path& dataFolder);
    bool NamesOpenFile(std::string_view caption) const;

    // Today's candle while the market trades: the day the quote gives replaces the file's
    // newest record when that is the same day, or follows it as a new one; the file itself
    // is not written (the day-data download does that). Nothing for an older day.
    void SetLive(const DayRecord& today);
    // Today's candle from the chart's stock's newest snapshot, on the given day; false when
    // the snapshot is another stock's or has no price yet (before the open, suspended).
    bool FollowSnapshot(const TTDX_PKDAT& snapshot, int year, int month, int day);
    void ClearLive();
    bool hasLive() const { return m_live.has_value(); }
    void SetOffset(int n);
    void SetCursor(int n);
    void SetBarWidth(int n);

    // The fund-flow pane under the chart (the menu's "资金历史"): the stock's days, oldest
    // first, and what the pane says when none of them is in view (the reason there are
    // none, or that the database lacks the shown days).
    bool ShowFlow = false;
    std::string flowMessage;
    void SetFlow(std::vector<DayFlow> days, std::string message);
    const std::vector<DayFlow>& flowDays() const { return m_flow; }
    // The day's flow of the candle at a screen position; none without a candle or a row.
    std::optional<DayFlow> FlowAt(int position) const;
    FlowRange VisibleFlowRange() const;

    // The commands of the menus "缩放", "移动" and "快速移动".
    void ZoomIn() { SetBarWidth(BarWidth + 2); }
    void ZoomOut() { SetBarWidth(BarWidth - 2); }
    void StepLeft() { SetCursor(CursorPos + 1); }
    void StepRight() { SetCursor(CursorPos - 1); }
    void FirstOfPage() { SetCursor(VisibleCount() + RightOffset - 1); }
    void LastOfPage() { SetCursor(std::max(0, RightOffset)); }
    void PageLeft() { SetCursor(CursorPos + VisibleCount() / 8); }
    void PageRight() { SetCursor(CursorPos - VisibleCount() / 8); }
    void FirstRecord();
    void LastRecord();

    // The top and bottom over the visible candles, and the positions of the local highs
    // and lows of the smoothed highs and lows (with their smoothed values), when the
    // high/low labels are on. Valid only when top > bottom.
    struct PriceRangeResult {
        bool valid = false;
        float top = 0, bottom = 0;
        std::vector<int> highs, lows;
        std::vector<float> highValues, lowValues;  // per visible position
    };
    PriceRangeResult PriceRange(bool highLowLabels) const;
    // The volume pane runs from zero to the largest visible volume.
    struct VolumeRangeResult {
        bool valid = false;
        float top = 0, bottom = 0;
    };
    VolumeRangeResult VolumeRange() const;

    // Opens ChartCode's day file from folder/data, asking the quote server for it first
    // when it is missing (codes beginning 0 or 3 in Shenzhen, 6 in Shanghai; others are
    // not asked for) and waiting up to waitMs while messages run. Without a file the
    // header says kMissingData and the previous chart stays. True when a file was opened.
    bool btn_XXClick(const std::filesystem::path& folder, TTDXManager& client, int waitMs = 5000);
    std::function<void()> processMessages;

private:
    std::optional<DayRecord> fileRecord(int back) const;

    std::string m_fileName;
    // A chart starts on a file that is no day file (no records), so every command works
    // on a count of 0 before the first stock is opened.
    std::unique_ptr<TDataFile> m_file = std::make_unique<TDataFile>("");
    std::optional<DayRecord> m_live;
    bool m_liveAppends = false;
    std::vector<DayFlow> m_flow;  // by date
    int m_paneWidth = 0;
};

// The main window's stepping through the stock directory (F3 and F4): the row before
// (delta -1) or after (+1) the chart's stock. A row with a band value, float shares and
// a code becomes the chart's stock and the answer is true (open it); any other row, also
// one past either end, only gives the chart its code and name, so that the next step goes
// on from there. Nothing happens while the chart has no stock.
bool StepKLineStock(KLineChartModel& chart, const TextGrid& directory, const TIntegerHash& index, int delta);
