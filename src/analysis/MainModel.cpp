// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainModel.h"

#include <cmath>
#include <set>

#include "GuiThread.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "ScopeExit.h"
#include "TradeFlow.h"

namespace {

// Row titles of the flow grids; setClassGrid writes the first 4 into sg_11 and sg_22 and all 5
// into sg_33.
const char* const kClassTitles[] = {"    超大", "    大户", "    中户", "    散户", "    平盘"};
// Column-0 titles of sg_44's 16 rows: the ratio in row 0, asks 5 down to 1 in rows 1 to 5, bids 1
// to 5 in rows 6 to 10, then price, change, change percent, volume and outer volume.
const char* const kBookTitles[16] = {"委比", "卖⑤", "卖④", "卖③", "卖②", "卖①", "买①", "买②",
                                     "买③", "买④", "买⑤", "现价", "涨跌", "涨幅", "总量", "外盘"};
struct RowTitle {
    int row;
    const char* title;
};
// Column-2 titles for the rows that have one; snapshotOfCurrentStock fills column 3 beside them.
const RowTitle kBookTitlesRight[] = {{0, "委差"}, {11, "今开"}, {12, "最高"}, {13, "最低"}, {14, "振幅"}, {15, "内盘"}};
// Labels of the Chart_1 bars, read by bucket index in DrawSidePanels.
const char* const kBucketTitles[] = {"09:30~10:00", "10:00~10:30", "10:30~11:00", "11:00~11:30",
                                     "13:00~13:30", "13:30~14:00", "14:00~14:30", "14:30~15:00"};
// Labels of the Chart_0 slices, whose values DrawSidePanels gives in units of 10000.
const char* const kSliceLabels[] = {"万.超大", "万.大户", "万.中户", "万.散户"};

std::string percent(double v) { return numbers::formatFixed(v, 2) + "%"; }
std::string price2(double v) { return numbers::formatFloat("%.02f", v); }

void setClassGrid(TextGrid& grid, int rows, int height) {
    // lround rounds half away from zero: a grid 90 pixels high with 4 rows gets rows of 23.
    grid.setDefaultRowHeight(static_cast<int>(std::lround(height / static_cast<double>(rows))));
    // Column 0 takes whatever of kFlowGridWidth the value and percent columns leave.
    grid.setColumnWidth(0, kFlowGridWidth - kFlowValueWidth - kFlowPercentWidth);
    grid.setColumnWidth(1, kFlowValueWidth);
    grid.setColumnWidth(2, kFlowPercentWidth);
    for (int r = 0; r < rows; ++r) grid.setCell(0, r, kClassTitles[r]);
}

// The status-bar group of an index code, and the label it shows there.
struct IndexGroup {
    const char* code;
    int group;
    const char* label;
};
// group picks a row of status-bar panels, 1 to 3; 000300 and 399001 both write group 2, so of the
// two the one later in a packet is shown.
const IndexGroup kIndexGroups[] = {{"999999", 1, "上证 "}, {"000300", 2, "沪深 "}, {"399001", 2, "深证 "},
                                   {"399005", 3, "中小 "}, {"399006", 3, "创业 "}};

// Which cells of rows 1 and 2 of the network indicator each animation step sets.
struct NetCell {
    int column;
    const char* row1;
    const char* row2;
};
// One list per NetAnimationStep value 0 to 11; steps 0 and 11 set nothing and leave the previous
// step's cells. SGNETDrawCell shows "1" red and "3" black, while "2" shows nothing.
const std::vector<NetCell> kNetSteps[12] = {
    {},
    {{1, "1", "1"}, {5, "2", "2"}, {11, "3", "3"}, {7, "2", "2"}},
    {{2, "1", "1"}, {1, "2", "2"}, {10, "3", "3"}, {11, "2", "2"}},
    {{3, "1", "1"}, {2, "2", "2"}, {9, "3", "3"}, {10, "2", "2"}},
    {{4, "1", "1"}, {3, "2", "2"}, {8, "3", "3"}, {9, "2", "2"}},
    {{5, "1", "1"}, {4, "2", "2"}, {7, "3", "3"}, {8, "2", "2"}},
    {{5, "3", "3"}, {7, "1", "1"}, {6, "1", "3"}},
    {{4, "3", "3"}, {5, "2", "2"}, {8, "1", "1"}, {7, "2", "2"}, {6, "2", "2"}},
    {{3, "3", "3"}, {4, "2", "2"}, {9, "1", "1"}, {8, "2", "2"}},
    {{2, "3", "3"}, {3, "2", "2"}, {10, "1", "1"}, {9, "2", "2"}},
    {{1, "3", "3"}, {2, "2", "2"}, {11, "1", "1"}, {10, "2", "2"}},
    {},
};

// Codes starting "0" or "3" trade in Shenzhen, "6" in Shanghai; others have no suffix.
const char* marketSuffix(const std::string& code) {
    // Null means no suffix; DPTimerTimer skips such codes.
    if (code.empty()) return nullptr;
    if (code[0] == '0' || code[0] == '3') return "SZ";
    if (code[0] == '6') return "SH";
    return nullptr;
}

}  // namespace

// Up to 90000 lots the figure is whole; above, it is in ten-thousands with one decimal: 123456
// becomes "12.3万".
std::string VolumeText(double lots) {
    return lots <= 90000 ? numbers::formatFixed(lots, 0) : numbers::formatFixed(lots / 10000, 1) + "万";
}

void SetPriceCells(TextGrid& grid, int row, double price, double prevClose, double open, double high, double low,
                   double lots) {
    // Example: price 10.50 on a previous close of 10.00 gives "5.00"; TDXDecodePacket_PKDAT skips
    // snapshots with a zero previous close before calling this.
    grid.setCell(3, row, numbers::formatFixed((price - prevClose) * 100 / prevClose, 2));
    grid.setCell(4, row, numbers::formatFixed(price, 2));
    grid.setCell(9, row, numbers::formatFixed(open, 2));
    grid.setCell(10, row, numbers::formatFixed(high, 2));
    grid.setCell(11, row, numbers::formatFixed(low, 2));
    grid.setCell(12, row, numbers::formatFixed(prevClose, 2));
    grid.setCell(13, row, VolumeText(lots));
    // Column 14 is the day's range as a percent of the previous close.
    grid.setCell(14, row, percent((high - low) * 100 / prevClose));
}

std::optional<int> SignalNumber(float prevClose, float open, float price, float bandValue) {
    // The band is bandValue percent of the previous close on each side of the open, held so its
    // top is at least half the close and its bottom at most one and a half times it.
    const float d = bandValue * prevClose / 100;
    float top = open + d, bottom = open - d;
    if (top < 0.5f * prevClose) top = 0.5f * prevClose;
    if (bottom > 1.5f * prevClose) bottom = 1.5f * prevClose;
    if (top == bottom) return std::nullopt;  // no band to stand in
    // g counts twentieths of the band from bottom to price. Example: close 10, open 10, band 5:
    // top 10.5, bottom 9.5, step -0.05; price 10.2 gives g 14 and the result 15. A price at the
    // bottom gives 1, at the top 21; one outside the band falls outside 1 to 21.
    const float g = (bottom - price) / ((bottom - top) / 20);
    // Rounding goes through the formatted text; a text that does not parse back as an integer
    // gives no signal.
    const auto rounded = numbers::parseInt(numbers::formatFixed(g, 0));
    if (!rounded) return std::nullopt;
    return *rounded + 1;
}

std::string TrendComment(float s, float r) {
    // s is compared in double precision: a cell showing 0.40 counts as above 0.4.
    const double sd = s;
    // Either reading negative gives no comment.
    if (s < 0 || r < 0) return {};
    // s picks one of three groups at 0.4 and 0.8, then r, the price's place in the day's range
    // from 0 to 100, picks the text with thresholds that differ per group. Example: s 1.2 and r 45
    // give the second text of the last group.
    if (sd <= 0.4) {
        if (r <= 40) return "走势不明,当前价格中位下,留意下行风险";
        if (r <= 60) return "走势不明,当前价格中位,关注操作机会";
        return "走势不明,当前价格中位上,期待向上突破";
    }
    if (sd <= 0.8) {
        if (r <= 35) return "静观其变,当前价格中位下,抄小底者多关注";
        if (r <= 70) return "静观其变,当前价格中位,多看少动";
        return "静观其变,当前价格较高位,做差时留意风险";
    }
    if (r <= 20) return "走势明朗,当前价格较低位,买入风险较小";
    if (r <= 50) return "走势明朗,当前价格中位下,防杀跌,可关注";
    if (r <= 80) return "走势明朗,当前价格中位上,防追高,多留意";
    return "走势明朗,当前价格较高位,买入风险较大";
}

// The two message hooks start as the GUI thread's functions; the decoders, the timer and the
// animation call them through these members.
MainModel::MainModel() : processMessages(&ProcessMessages), waitProcessingMessages(&WaitProcessingMessages) {}

void MainModel::InitTables(int tableHeight, const TextWidthFn& textWidth, int sg11Height, int sg22Height,
                           int sg33Height) {
    // Kept for FitQuoteColumns, which measures nothing until this has run.
    m_textWidth = textWidth;
    InitQuoteTable(quote, tableHeight, textWidth);
    setClassGrid(sg_11, 4, sg11Height);
    setClassGrid(sg_22, 4, sg22Height);
    setClassGrid(sg_33, 5, sg33Height);
    sg_44.setDefaultRowHeight(18);
    // Title columns 0 and 2 are 35 wide, value columns 1 and 3 are 60.
    for (int c = 0; c < 4; ++c) sg_44.setColumnWidth(c, c % 2 ? 60 : 35);
    for (int r = 0; r < 16; ++r) sg_44.setCell(0, r, kBookTitles[r]);
    for (const RowTitle& t : kBookTitlesRight) sg_44.setCell(2, t.row, t.title);
    // Row 0 of SGBS is hidden, so only row 1, which ShowSignalStrip fills, shows.
    SGBS.setRowHeight(0, 0);
    MinuteRequestCounter = TickRefreshCounter = NetAnimationStep = 0;
    ReplayRouting = false;
}

bool MainModel::FitQuoteColumns() { return m_textWidth && GrowColumnsToFit(quote.SGStock, m_textWidth); }

void MainModel::TDXDecodePacket_INITMARKET(std::span<const TTDX_STOCKINFO> data, std::uint8_t market, int count) {
    // Market 0 is Shenzhen and 1 Shanghai; others are ignored without touching progress.
    if (market > 1) return;
    const std::string progress = market == 0 ? "正在初始化深圳数据..." : "正在初始化上海数据...";
    start.InitProgress = 0;
    // The count is held to the span's size, and to 0 at least.
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view code = FixedText(data[i].Code, sizeof data[i].Code);
        for (int slot = 0; slot < 5; ++slot)
            if (code == kIndexPrevCloseCodes[slot]) IndexPrevClose[slot] = data[i].PrevClose;
        // Example: with n of 4 the progress reads 0, 25, 50 and 75; n is above 0 inside the loop,
        // so the division is defined.
        const std::string p = numbers::formatFixed(static_cast<double>(i) * 100 / static_cast<double>(n), 0);
        start.InitProgress = numbers::parseInt(p).value_or(0);
        start.pnl_1 = progress + p + "%";
        // Messages are handled after each entry so the progress repaints during a long list.
        processMessages();
    }
    // The counter rises even for an empty list.
    ++MarketInitCounter;
}

void MainModel::TDXDecodePacket_PKDAT(std::span<const TTDX_PKDAT> data, int count) {
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(std::max(count, 0)));
    TextGrid& grid = quote.SGStock;
    for (std::size_t i = 0; i < n; ++i) {
        const TTDX_PKDAT& r = data[i];
        const double pc = r.PrevClose, o = r.Open, h = r.High, l = r.Low, p = r.Price;
        if (h == 0 || l == 0 || p == 0 || pc == 0) continue;  // suspended, or an empty slot
        const std::string code(FixedText(r.Code, sizeof r.Code));
        // A later entry for the same code replaces the stored snapshot.
        snapshots[code] = r;
        // Volume is read as an unsigned 32-bit figure before widening.
        const double v = static_cast<std::uint32_t>(r.Volume);

        for (const IndexGroup& g : kIndexGroups) {
            if (code != g.code) continue;
            Panel* panels[3][3] = {{&pnlSTBar_10, &pnlSTBar_11, &pnlSTBar_12},
                                   {&pnlSTBar_20, &pnlSTBar_21, &pnlSTBar_22},
                                   {&pnlSTBar_30, &pnlSTBar_31, &pnlSTBar_32}};
            // group 1 to 3 picks panel rows 0 to 2: label, then price, change and percent, then
            // amount.
            Panel** group = panels[g.group - 1];
            group[0]->caption = g.label;
            group[1]->caption = numbers::formatFixed(p, 2) + "  " + numbers::formatFixed(p - pc, 2) + "  " +
                                percent((p - pc) * 100 / pc);
            // Red only above the previous close; unchanged counts as green.
            group[1]->color = p > pc ? palette::kRed : palette::kGreen;
            // Amount over 10^8: 123456789012 shows as "1234.6亿".
            group[2]->caption = numbers::formatFixed(r.Amount / 10000.0 / 10000.0, 1) + "亿";
        }

        // Every row holding the code is updated, since one stock can fill several slots.
        for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row) {
            if (grid.cell(1, row) != code) continue;
            SetPriceCells(grid, row, p, pc, o, h, l, v);
            // Without float shares there is no turnover: 0.00, as an empty cell draws.
            const float floatShares = CellFloat(grid, 15, row);
            grid.setCell(8, row, numbers::formatFixed(floatShares != 0 ? v / floatShares : 0.0, 2));
        }

        // The order book and signal follow only the stock selected in the quote table.
        if (code == quote.CurrentCode) snapshotOfCurrentStock(r);
    }
}

void MainModel::snapshotOfCurrentStock(const TTDX_PKDAT& r) {
    TextGrid& grid = quote.SGStock;
    const int row = quote.CurrentRow;
    const double pc = r.PrevClose, o = r.Open, h = r.High, l = r.Low, p = r.Price;

    // Risk and space need a range and a band value; without them the three steps stop.
    if (h != l) {
        // Column 32, the price's place in the day's range: low 10, high 12, price 11.5 give
        // "75.00".
        grid.setCell(32, row, numbers::formatFloat("%0.2f", (p - l) * 100 / (h - l)));
        const float band = CellFloat(grid, 35, row);
        if (band != 0 && l != 0) {
            // Column 33, the range as a percent of the low over the band: (12 - 10) * 100 / 10 =
            // 20, over a band of 5, gives "4.00".
            grid.setCell(33, row, numbers::formatFloat("%0.2f", ((h - l) * 100 / l) / band));
            // UpdateTrendComment reads the columns 32 and 33 just written, so it must follow them.
            UpdateTrendComment();
        }
    }

    // Without a band the strip and the signal number would show another stock's reading.
    const std::optional<int> signal = SignalNumber(r.PrevClose, r.Open, r.Price, CellFloat(grid, 35, row));
    if (signal) {
        ShowSignalStrip(*signal, p > pc);
        grid.setCell(34, row, std::to_string(*signal));
    } else {
        // "0" paints dark olive, blanking the strip.
        for (int c = 0; c < 10; ++c) SGBS.setCell(c, 1, "0");
        grid.setCell(34, row, "");
    }

    pnl_1_0_0.caption = quote.CurrentCode + " ";
    pnl_1_0_1.caption = " " + quote.CurrentName;

    double bids = 0, asks = 0;
    for (int k = 0; k < 5; ++k) {
        bids += static_cast<std::uint32_t>(r.BidVolume[k]);
        asks += static_cast<std::uint32_t>(r.AskVolume[k]);
    }
    // An empty book has no ratio: 0.00%.
    sg_44.setCell(1, 0, percent(bids + asks != 0 ? (bids - asks) * 100 / (bids + asks) : 0.0));
    sg_44.setCell(3, 0, numbers::formatFixed(bids - asks, 0));
    // Ask k goes to row 6-k and bid k to row 5+k, so ask 5 heads the book in row 1 and bid 1
    // follows ask 1 in row 6, matching kBookTitles.
    for (int k = 1; k <= 5; ++k) {
        sg_44.setCell(1, 6 - k, price2(r.AskPrice[k - 1]));
        sg_44.setCell(3, 6 - k, numbers::formatInt("%d", static_cast<std::uint32_t>(r.AskVolume[k - 1])));
        sg_44.setCell(1, 5 + k, price2(r.BidPrice[k - 1]));
        sg_44.setCell(3, 5 + k, numbers::formatInt("%d", static_cast<std::uint32_t>(r.BidVolume[k - 1])));
    }
    sg_44.setCell(1, 11, price2(p));
    sg_44.setCell(3, 11, price2(o));
    sg_44.setCell(1, 12, numbers::formatFixed(p - pc, 2));
    sg_44.setCell(3, 12, price2(h));
    sg_44.setCell(1, 13, percent((p - pc) * 100 / pc));
    sg_44.setCell(3, 13, price2(l));
    sg_44.setCell(1, 14, VolumeText(static_cast<std::uint32_t>(r.Volume)));
    sg_44.setCell(3, 14, percent((h - l) * 100 / pc));
    sg_44.setCell(1, 15, VolumeText(static_cast<std::uint32_t>(r.OuterVolume)));
    sg_44.setCell(3, 15, VolumeText(static_cast<std::uint32_t>(r.InnerVolume)));
}

// Outside replay a DEALS reply continues the tick fetch beginTickFetch started for its code:
// take() books the window, an older window is asked for while step.older is set, and when the
// fetch is done its trades are added to the quote rows.
void MainModel::TDXDecodePacket_DEALS(const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data, int start,
                                      int) {
    if (ReplayRouting) {  // a replay books into its own table
        if (ReplayDeals) ReplayDeals(info, data);
        return;
    }
    const std::string code(numbers::trim(FixedText(info.Code, sizeof info.Code)));
    const auto join = tickJoins.find(code);
    // Replies for codes with no fetch under way, or without a start position, are dropped.
    if (join == tickJoins.end() || !join->second.fetching() || start < 0) return;  // no fetch asked for it
    const TickJoin::Step step = join->second.take(static_cast<std::uint32_t>(start), data);
    if (step.older) {
        // The client is the one beginTickFetch recorded; without it or its connection the fetch is
        // abandoned. code[0] == '6' selects Shanghai, as marketSuffix does.
        if (TTDXManager* client = m_tickClients[code]; client && client->Connected())
            client->Request_DEALS(code, code[0] == '6', *step.older, TickJoin::kWindow);
        else join->second.abandon();
        return;
    }
    if (!step.done) return;
    if (*step.rejoined) {
        ++TickRejoins;
        LastRejoin = code + ": " + step.rejoined;
    }
    // Every row of the stock (it may stand in two slots) books the fetch's new trades.
    TextGrid& grid = quote.SGStock;
    bool booked = false;
    for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row) {
        if (numbers::trim(grid.cell(1, row)) != code) continue;
        // A fetch taken afresh zeroes columns 5 to 7 and 42 onward first, so whole-day totals are
        // not added onto earlier ones.
        if (step.afresh) {
            for (int c = 42; c < kQuoteColumnCount; ++c) grid.setCell(c, row, "0");
            for (int c = 5; c <= 7; ++c) grid.setCell(c, row, "0");
        }
        // Column 41 marks the row as booked.
        grid.setCell(41, row, "1");
        AccumulateTrades(grid, row, step.trades);
        booked = true;
    }
    // The trade list is refreshed only for the selected stock, from the join's tail.
    if (booked && code == numbers::trim(quote.CurrentCode)) latestTrades(code, join->second.tail());
}

bool MainModel::beginTickFetch(const std::string& code, TTDXManager& client) {
    // operator[] creates an idle join for a code seen first.
    TickJoin& join = tickJoins[code];
    if (join.fetching()) {
        // Still under way from the last cycle (a slow server): it goes on, unless its
        // request was lost (the queue cleared for a replay, a lost reply) two cycles ago.
        if (++m_tickCycles[code] <= 2) return false;
        // Example: counted 0 when a fetch starts, the next two cycles raise it to 1 and 2 and
        // return false; the third reaches 3 and restarts the fetch here.
        join.abandon();
    }
    m_tickCycles[code] = 0;
    // The rows hold what the fetches booked, unless a row was changed (a new slot): then
    // the day is taken whole again.
    TextGrid& grid = quote.SGStock;
    // Column 135 holds the count the join booked; a cell that is no number reads -1 and never
    // matches, so the join is reset.
    for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row)
        if (numbers::trim(grid.cell(1, row)) == code &&
            numbers::parseInt(grid.cell(135, row)).value_or(-1) != static_cast<std::int64_t>(join.booked()))
            join.reset();
    // Recorded for TDXDecodePacket_DEALS, which asks this client for the older windows.
    m_tickClients[code] = &client;
    join.begin();
    // The first window starts at position 0.
    client.Request_DEALS(code, code[0] == '6', 0, TickJoin::kWindow);
    return true;
}

void MainModel::latestTrades(const std::string& code, std::span<const TTDX_DEALInfo> data) {
    for (auto* lines : {&redit1, &redit2, &redit3, &redit4}) lines->clear();
    TextGrid& grid = quote.SGStock;
    float pc = 0;
    // The previous close comes from the last row holding the code; with none it stays 0, so every
    // price above zero shows red.
    for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row)
        if (grid.cell(1, row) == code) pc = CellFloat(grid, 12, row);
    for (std::size_t n = 0; n < data.size() && n < 20; ++n) {
        // Read from the end of the span, at most 20 trades, the newest first.
        const TTDX_DEALInfo& d = data[data.size() - 1 - n];
        // Prices come in thousandths: 10500 shows as 10.50.
        const float price = static_cast<float>(static_cast<std::uint32_t>(d.Price)) / 1000.0f;
        const auto volume = static_cast<std::uint32_t>(d.Volume);
        // Time is minutes since midnight: 570 shows as "09:30".
        redit1.push_back({numbers::formatInt("%.02d", d.Time / 60) + ":" + numbers::formatInt("%.02d", d.Time % 60),
                          palette::kSilver});
        redit2.push_back({price2(price), price > pc ? palette::kRed : palette::kLime});
        // Volumes under 500 are olive, others purple.
        redit3.push_back({numbers::formatInt("%d", volume), volume < 500 ? palette::kOlive : palette::kPurple});
        // Neutral trades show as sells here.
        redit4.push_back(d.Side == 0 ? ColoredLine{"B", palette::kRed} : ColoredLine{"S", palette::kLime});
    }
}

void MainModel::ShowSignalStrip(int n, bool up) {
    for (int c = 0; c < 10; ++c) {
        const char* text;
        // Example: n 3 paints columns 0 to 7 red; n 15 paints columns 0 to 4 lime; n outside 1 to
        // 20 paints all ten red when up, lime when not.
        if (n >= 1 && n <= 10) text = c < 11 - n ? "1" : "0";
        else if (n >= 11 && n <= 20) text = c < n - 10 ? "-1" : "0";
        else text = up ? "1" : "-1";
        SGBS.setCell(c, 1, text);
    }
}

void MainModel::UpdateTrendComment() {
    const int row = quote.CurrentRow;
    // Before a row is selected the caption is left as it is; a row without a code clears it.
    if (row < 1) return;
    std::string text;
    TextGrid& grid = quote.SGStock;
    if (!grid.cell(1, row).empty()) text = TrendComment(CellFloat(grid, 33, row), CellFloat(grid, 32, row));
    pnlSTBar_40.caption = text;
}

void MainModel::SGStockSelectCell(int, int row) {
    TextGrid& grid = quote.SGStock;
    const std::string code(numbers::trim(grid.cell(1, row)));
    // A row without a code keeps the previous stock and clears no lists, but still becomes the
    // current row.
    if (!code.empty()) {
        for (auto* lines : {&redit1, &redit2, &redit3, &redit4}) lines->clear();
        quote.CurrentCode = code;
        quote.CurrentName = std::string(numbers::trim(grid.cell(2, row)));
    }
    quote.CurrentRow = row;
    SGStockClick();
}

void MainModel::SGStockClick() {
    // Set to 100 so the next DPTimerTimer tick asks for minute data and starts a tick cycle at
    // once rather than waiting.
    MinuteRequestCounter = TickRefreshCounter = 100;
    TextGrid& grid = quote.SGStock;
    const int row = quote.CurrentRow;
    // The strip is redrawn from the cached signal in column 34, up when the price (column 4) is
    // above the previous close (column 12).
    ShowSignalStrip(CellInt(grid, 34, row), CellFloat(grid, 4, row) > CellFloat(grid, 12, row));
}

void MainModel::TDXConnected() { pnlSTBar_40.caption = std::string("【 ") + kWebAddress + " 】"; }

void MainModel::TDXDisConnected() {
    pnlSTBar_40.caption = kDisconnectedText;
    // On disconnect every tick fetch is abandoned.
    for (auto& [code, join] : tickJoins) join.abandon();
}

void MainModel::ReplyHandled(const TTDX_MSG& request, bool whole) {
    const bool ticks = request.MsgType == CMD_DEALS || request.MsgType == CMD_HISTORY_DEALS;
    // During replay, replies to deals, history deals and day requests go to the replay hook; day
    // replies also go to DayReplyHandled.
    if ((ticks || request.MsgType == CMD_DAYS) && ReplayRouting && ReplayReplyHandled) ReplayReplyHandled(request, whole);
    if (request.MsgType == CMD_DAYS && DayReplyHandled) DayReplyHandled(request, whole);
    // An incomplete DEALS reply outside replay abandons that code's fetch; the code is the
    // request's first six characters, trimmed.
    if (request.MsgType == CMD_DEALS && !whole && !ReplayRouting)
        if (const auto join = tickJoins.find(numbers::trim(request.Code.substr(0, 6))); join != tickJoins.end())
            join->second.abandon();
}

// Offered only while the status panel shows the disconnect text that TDXDisConnected writes.
bool MainModel::pnlSTBar_40OffersReconnect() const { return numbers::trim(pnlSTBar_40.caption) == kDisconnectedText; }

void MainModel::DPTimerTimer(TTDXManager& client) {
    // Nothing is asked for while a day download or a replay runs, or before login.
    if (DayDownloadRunning || ReplayActive || !LoginFlag) return;
    TextGrid& grid = quote.SGStock;
    try {
        // The counter is reset to 0 and checked for 1 or more, so minute data is asked for on
        // every tick.
        if (++MinuteRequestCounter >= 1) {
            MinuteRequestCounter = 0;
            const std::string code(numbers::trim(quote.CurrentCode));
            const char* suffix = marketSuffix(code);
            if (client.Connected() && suffix) {
                // market is 1 for Shanghai, 0 for Shenzhen; the matching index's minutes are asked
                // for too.
                const std::uint32_t market = suffix[1] == 'H';
                client.Request_MINS(code + suffix, market, 0);
                client.Request_MINS(market ? "999999SH" : "399001SZ", market, 0);
            }
        }

        if (client.Connected()) {
            // Index snapshots and one snapshot per quote row are asked for on every connected
            // tick; rows without a market suffix are skipped.
            client.Request_PKDAT("999999SH,000300SH,399001SZ,399005SZ,399006SZ");
            for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row) {
                const std::string code(numbers::trim(grid.cell(1, row)));
                if (const char* suffix = marketSuffix(code)) client.Request_PKDAT(code + suffix);
            }
        }

        // Reset to 0 and checked for above 15, the cycle runs every 16th tick, or on the next tick
        // after SGStockClick set 100.
        if (++TickRefreshCounter > 15) {
            TickRefreshCounter = 0;
            RefreshCycleRunning = true;
            // ScopeExit clears the flag however the block is left, the catch below included.
            const ScopeExit running([this] { RefreshCycleRunning = false; });
            const bool connected = client.Connected();
            std::set<std::string> asked;
            for (int row = kQuoteFirstDataRow; connected && row < grid.rowCount(); ++row) {
                // Checked per row because messages handled during the wait can start a replay in
                // mid-cycle.
                if (ReplayRouting) continue;
                const std::string code(numbers::trim(grid.cell(1, row)));
                // A stock in a second slot is booked from the first slot's replies.
                if (code.empty() || !asked.insert(code).second) continue;
                // The whole day at first, then the trades since the last one booked.
                if (!beginTickFetch(code, client)) continue;
                // Replies are handled meanwhile; the stocks go out a second apart.
                waitProcessingMessages(1001);
            }
        }

        // The indicator and side panels redraw last, after the requests are out.
        animateNetwork(client.Connected());
        DrawSidePanels();
    } catch (...) {
        // An error ends this tick only; the next one runs as usual.
    }
}

void MainModel::animateNetwork(bool connected) {
    // A step out of range is brought back before messages are handled, and again after the
    // increment, so kNetSteps is indexed 0 to 11.
    if (NetAnimationStep > 11) NetAnimationStep = 0;
    processMessages();
    if (++NetAnimationStep > 11) NetAnimationStep = 0;
    // Rows 3 and 4: column 6 gets "2", drawn as nothing; the rest "1" (red) when connected and "0"
    // (lime) when not.
    for (int row = 3; row <= 4; ++row)
        for (int c = 1; c <= 11; ++c) SGNET.setCell(c, row, c == 6 ? "2" : connected ? "1" : "0");
    // Rows 1 and 2 move only while connected; disconnected, they keep their last step.
    if (!connected) return;
    for (const NetCell& cell : kNetSteps[NetAnimationStep]) {
        SGNET.setCell(cell.column, 1, cell.row1);
        SGNET.setCell(cell.column, 2, cell.row2);
    }
}

void MainModel::DrawSidePanels() {
    TextGrid& grid = quote.SGStock;
    const int row = quote.CurrentRow;
    // Nothing is drawn without a current row holding a code.
    if (row < 1 || numbers::trim(grid.cell(1, row)).empty()) return;
    const auto value = [&](int column) { return static_cast<double>(CellFloat(grid, column, row)); };
    const auto whole = [](double v) { return RoundDecimals(0, v); };

    // Example: columns 118 to 125 summing 99 after rounding and 134 at 0 give a total of 100, so a
    // value of 25 shows 25.00%.
    double total = 1 + whole(value(134));  // the 1 keeps the total above 0
    for (int c = 118; c <= 125; ++c) total += whole(value(c));
    const auto fill = [&](TextGrid& g, int k, double v, double share) {
        g.setCell(1, k, numbers::formatFixed(v / 10000, 0) + " ");
        // Column 1 shows the value in ten-thousands, column 2 its share of the total.
        g.setCell(2, k, percent(share * 100 / total));
    };

    Chart_0.clear();
    const Rgb buyColors[] = {{255, 10, 10}, {190, 10, 10}, {130, 10, 10}, {70, 10, 10}};
    const Rgb sellColors[] = {{10, 255, 10}, {10, 190, 10}, {10, 130, 10}, {10, 70, 10}};
    for (int k = 0; k < 4; ++k) {
        fill(sg_11, k, value(118 + k), value(118 + k));
        Chart_0.push_back({whole(value(118 + k) / 10000), kSliceLabels[k], buyColors[k]});
    }
    for (int k = 0; k < 4; ++k) {
        fill(sg_22, k, value(122 + k), value(122 + k));
        Chart_0.push_back({whole(value(122 + k) / 10000), kSliceLabels[k], sellColors[k]});
    }
    const int netColumns[] = {94, 95, 96, 97, 134};
    // sg_33 takes its shares from absolute values, so a negative net flow shows a positive percent
    // beside a negative figure.
    for (int k = 0; k < 5; ++k) fill(sg_33, k, value(netColumns[k]), std::fabs(value(netColumns[k])));

    Chart_1.clear();
    for (int b = 0; b < kQuoteBucketCount; ++b) {
        // Bucket b sits kQuoteBucketWidth columns after bucket b-1; its bar is red above 0 and
        // green at or below.
        const double v = whole(value(kQuoteBucketFirstColumn + kQuoteBucketWidth * b) / 10000);
        Chart_1.push_back({v, kBucketTitles[b], v > 0 ? palette::kRed : palette::kGreen});
    }
}
