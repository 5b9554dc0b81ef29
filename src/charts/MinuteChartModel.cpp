// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinuteChartModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "MainModel.h"
#include "Numbers.h"
#include "QuoteTable.h"

void MinuteSeries::reset() {
    // The default ranges are price 0.9 to 1.1 around a previous close of 1 and volume 0 to 10.
    volumeHigh = 10;
    volumeLow = 0;
    priceHigh = 1.1f;
    priceLow = 0.9f;
    prevClose = 1;
}

bool MinuteSeries::symmetricPriceRange() {
    // A zero or negative previous close cannot centre a range; the defaults are restored and false
    // returned.
    if (prevClose < 0.0001f) {
        reset();
        return false;
    }
    // The wider side sets both sides. Example: prevClose 10, high 10.5, low 9.8 gives a span of
    // 0.5, so the range becomes 9.5 to 10.5.
    const float span = std::max(std::fabs(priceHigh - prevClose), std::fabs(prevClose - priceLow));
    priceHigh = prevClose + span;
    priceLow = prevClose - span;
    return true;
}

bool IsMinuteIndexCode(std::string_view code6) {
    return std::ranges::any_of(kIndexPrevCloseCodes, [&](const char* c) { return code6 == c; });
}

namespace {

// Minutes past the last that traded are the rest of the day (a server may send all 240
// with nothing in them): the lines end where trading is.
std::span<const TTDX_MIN> tradedMinutes(std::span<const TTDX_MIN> data) {
    std::size_t traded = data.size();
    while (traded > 0 && data[traded - 1].Volume == 0) --traded;
    return data.first(traded);
}

// The store takes the minutes' prices and volumes and their extremes; its version rises.
void takeMinutes(MinuteSeries& s, std::span<const TTDX_MIN> data) {
    s.prices.resize(data.size());
    s.volumes.resize(data.size());
    // With no minutes these start values would remain; both callers return before that when fewer
    // than two minutes traded.
    float priceHigh = 0, priceLow = 1e9f, volumeHigh = 0, volumeLow = 1e9f;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const float price = data[i].Price, volume = static_cast<float>(data[i].Volume);
        s.prices[i] = price;
        s.volumes[i] = volume;
        priceHigh = std::max(priceHigh, price);
        priceLow = std::min(priceLow, price);
        volumeHigh = std::max(volumeHigh, volume);
        volumeLow = std::min(volumeLow, volume);
    }
    s.priceHigh = priceHigh;
    s.priceLow = priceLow;
    s.volumeHigh = volumeHigh;
    s.volumeLow = volumeLow;
    // The version rise tells views that the series changed.
    ++s.version;
}

}  // namespace

bool MinuteCharts::TakePastDay(std::span<const TTDX_MIN> data, float prevClose, const std::string& name) {
    // The ranges are reset before the checks, so a rejected day leaves the old prices under a 0 to
    // 1 range.
    stock.volumeHigh = stock.priceHigh = 1;
    stock.volumeLow = stock.priceLow = 0;
    data = tradedMinutes(data);
    // The negated comparison also rejects a NaN previous close.
    if (data.size() < 2 || !(prevClose > 0.0001f)) return false;
    stock.prevClose = prevClose;
    labName = name;
    takeMinutes(stock, data);
    return true;
}

MinuteSeries& MinuteCharts::TDXDecodePacket_MINS(MainModel& model, const TCallBackStockInfo& info,
                                                 std::span<const TTDX_MIN> data) {
    const std::string code(FixedText(info.Code, sizeof info.Code));
    const bool isIndex = IsMinuteIndexCode(code);
    // Index codes fill the index series and every other code fills the stock series; the same
    // reference is returned for the caller to draw.
    MinuteSeries& s = isIndex ? index : stock;
    s.volumeHigh = s.priceHigh = 1;
    s.volumeLow = s.priceLow = 0;
    data = tradedMinutes(data);
    TextGrid& grid = model.quote.SGStock;
    // Nothing is taken when fewer than two minutes traded or the current quote row's column 12 is
    // zero; the series keeps the 0 to 1 ranges just set.
    if (data.size() < 2 || CellFloat(grid, 12, model.quote.CurrentRow) == 0) return s;

    if (isIndex) {
        // The previous close comes from IndexPrevClose at the same slot as the code in
        // kIndexPrevCloseCodes.
        for (std::size_t slot = 0; slot < std::size(kIndexPrevCloseCodes); ++slot)
            if (code == kIndexPrevCloseCodes[slot]) s.prevClose = model.IndexPrevClose[slot];
    } else {
        // The last quote row whose column 1 matches wins; with no match prevClose keeps its
        // earlier value.
        for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row)
            if (grid.cell(1, row) == code) s.prevClose = CellFloat(grid, 12, row);
        labName = model.quote.CurrentName;
    }
    takeMinutes(s, data);
    return s;
}

int MinuteX(int minute, int width) {
    // Each 30-minute block is width/8 wide and is rounded on its own, so blocks start on their
    // eighth. Example: width 480, minute 45 gives 30 + 60 = 90.
    return RoundEven((minute % 30) * width / 240.0) + RoundEven((minute / 30) * (width / 8.0));
}

MinuteChartLayout LayOutMinuteChart(int width, int height) {
    MinuteChartLayout l;
    // Both sizes are clamped at zero so that a tiny window yields empty rectangles rather than
    // negative ones.
    const int inner = std::max(0, width - 2 * MinuteChartLayout::kLabelWidth);
    const int gridHeight = std::max(0, height - 2 * MinuteChartLayout::kStripHeight);
    l.title = QRect(0, 0, width, MinuteChartLayout::kStripHeight);
    l.times = QRect(0, height - MinuteChartLayout::kStripHeight, width, MinuteChartLayout::kStripHeight);
    l.leftLabels = QRect(0, MinuteChartLayout::kStripHeight, MinuteChartLayout::kLabelWidth, gridHeight);
    l.rightLabels = QRect(width - MinuteChartLayout::kLabelWidth, MinuteChartLayout::kStripHeight,
                          MinuteChartLayout::kLabelWidth, gridHeight);
    l.grid = QRect(MinuteChartLayout::kLabelWidth, MinuteChartLayout::kStripHeight, inner, gridHeight);
    // The grid is split 16:8 between prices and volumes, and the two roundings always sum to
    // gridHeight, so the volume pane ends at the grid's bottom.
    const int priceHeight = RoundEven(gridHeight * 16 / 24.0);
    const int volumeHeight = RoundEven(gridHeight * 8 / 24.0);
    l.pricePane = QRect(l.grid.left(), l.grid.top(), inner, priceHeight);
    l.volumePane = QRect(l.grid.left(), l.grid.top() + priceHeight, inner, volumeHeight);
    return l;
}

PricePaneLabels LayOutPricePane(const QRect& pane, const MinuteSeries& s) {
    PricePaneLabels out;
    const float high = s.priceHigh, low = s.priceLow;
    for (int i = 1; i <= 14; ++i)
        out.lineRows.push_back(ValueToY(pane, low, high, low + (high - low) * static_cast<float>(i) / 14));
    for (int k = 1; k <= 14; ++k) {
        const double value = high - (static_cast<double>(high) - low) * (k - 1) / 14;
        out.left.push_back(numbers::formatFloat("0.00", value));
        // The right label is the change from the previous close. Example: prevClose 10 and value
        // 10.5 give "5.00%".
        out.right.push_back(numbers::formatFloat("0.00", (value - s.prevClose) * 100 / s.prevClose) + "%");
        out.labelRows.push_back(out.lineRows[static_cast<std::size_t>(14 - k)]);
    }
    return out;
}

VolumePaneLabels LayOutVolumePane(const QRect& pane, const MinuteSeries& s) {
    VolumePaneLabels out;
    // A tenth of the volume span is added as headroom. Example: high 5000, low 1000 gives a top of
    // 5400.
    out.top = s.volumeHigh + (s.volumeHigh - s.volumeLow) / 10;
    // Above 10,000,000 the pane gets neither lines nor labels.
    out.drawn = out.top <= 10000000;
    if (!out.drawn) return out;
    for (int i = 1; i <= 8; ++i) {
        const float v = s.volumeLow + (out.top - s.volumeLow) * static_cast<float>(i) / 8;
        out.lineRows.push_back(ValueToY(pane, s.volumeLow, out.top, v));
        out.labels.push_back(numbers::formatFixed(v, 0));
    }
    return out;
}

std::vector<float> RunningAverage(const std::vector<float>& prices) {
    std::vector<float> out(prices.size());
    // The running sum is kept in double to limit rounding over a full day. Example: [10, 12, 14]
    // gives [10, 11, 12].
    double sum = 0;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        sum += prices[i];
        out[i] = static_cast<float>(sum / static_cast<double>(i + 1));
    }
    return out;
}

std::optional<int> MinuteAtX(int x, int width, int stored) {
    // Nothing is found with no stored minutes or with x outside the width.
    if (stored <= 0 || width <= 0 || x < 0 || x >= width) return std::nullopt;
    int best = 0;
    for (int i = 1; i < stored; ++i)
        if (std::abs(MinuteX(i, width) + 1 - x) <= std::abs(MinuteX(best, width) + 1 - x)) best = i;
    return best;
}

std::string MinuteTime(int minute) {
    // Minutes 0 to 119 count from 9:30 and later ones from 13:00. Example: 119 gives 11:29, and
    // 120 gives 13:00.
    const int m = minute < 120 ? 9 * 60 + 30 + minute : 13 * 60 + (minute - 120);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", m / 60 % 24, m % 60);
    return text;
}
