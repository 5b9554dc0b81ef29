// SPDX-License-Identifier: GPL-3.0-or-later
#include "TradeFlow.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "Numbers.h"
#include "QuoteTable.h"
#include "TextGrid.h"

namespace {

constexpr int kFlowWanColumn = 5;
constexpr int kDdxShownColumn = 6;
constexpr int kDmdShownColumn = 7;
constexpr int kFloatSharesColumn = 15;
constexpr int kNetFlowColumn = 42;
constexpr int kDdxColumn = 43;
constexpr int kDmdColumn = 44;
constexpr int kClassNetColumn = 94;
constexpr int kBuyAmountColumn = 118;
constexpr int kSellAmountColumn = 122;
constexpr int kBuySharesColumn = 126;
constexpr int kSellSharesColumn = 130;
constexpr int kNeutralAmountColumn = 134;
constexpr int kTradeCountColumn = 135;
constexpr int kBigCountOffset = 5;  // within a bucket

// The sum is formed before it is written; only the read-back is single precision, as the
// stored texts are.
void addTo(TextGrid& grid, int column, int row, float delta) {
    grid.setCell(column, row,
                 numbers::formatFloat("0", static_cast<double>(CellFloat(grid, column, row)) + delta));
}

void countOne(TextGrid& grid, int column, int row) {
    grid.setCell(column, row, numbers::formatInt("%d", std::int64_t{CellInt(grid, column, row)} + 1));
}

}  // namespace

TradeClass classifyTrade(std::string_view side, float amount) {
    if (side != "B" && side != "S") return TradeClass::Neutral;
    if (amount <= 100000.0f) return TradeClass::Small;
    if (amount <= 500000.0f) return TradeClass::Medium;
    if (amount <= 1000000.0f) return TradeClass::Large;
    return TradeClass::SuperLarge;
}

std::optional<int> TimeBucket(std::string_view timeText) {
    const std::optional<std::int32_t> hhmm = numbers::parseInt(timeText);
    if (!hhmm) return std::nullopt;
    const std::int64_t t = std::int64_t{*hhmm} * 100;
    // The morning's last trades are stamped 11:30, so the bucket 11:00~11:30 runs to the
    // afternoon's opening; they do not belong to 14:30~15:00.
    constexpr std::int64_t kBucketEnds[kQuoteBucketCount - 1] = {100000, 103000, 110000, 130000,
                                                                 133000, 140000, 143000};
    int bucket = 0;
    while (bucket < kQuoteBucketCount - 1 && t >= kBucketEnds[bucket]) ++bucket;
    return bucket;
}

void AccumulateTrade(std::string_view timeText, std::string_view side, int row, TextGrid& grid, float volume,
                     float price) {
    const float shares = volume * 100.0f;
    const float amount = shares * price;
    if (shares < 0.0f || amount < 0.0f || !std::isfinite(amount)) return;
    const std::optional<int> bucket = TimeBucket(timeText);
    if (!bucket) return;

    const TradeClass tradeClass = classifyTrade(side, amount);
    if (tradeClass == TradeClass::Neutral) {
        addTo(grid, kNeutralAmountColumn, row, amount);
    } else {
        const bool buy = side == "B";
        const float signedAmount = buy ? amount : -amount;
        const float signedShares = buy ? shares : -shares;
        const int base = kQuoteBucketFirstColumn + kQuoteBucketWidth * *bucket;
        const int k = static_cast<int>(tradeClass);
        addTo(grid, kNetFlowColumn, row, signedAmount);
        addTo(grid, base, row, signedAmount);
        if (tradeClass == TradeClass::SuperLarge || tradeClass == TradeClass::Large) {
            addTo(grid, base + 1, row, signedShares);
            addTo(grid, base + 2, row, signedShares);
            addTo(grid, base + 3, row, signedAmount);
            addTo(grid, base + 4, row, signedAmount);
            countOne(grid, base + kBigCountOffset, row);
        }
        addTo(grid, kClassNetColumn + k, row, signedAmount);
        addTo(grid, (buy ? kBuyAmountColumn : kSellAmountColumn) + k, row, amount);
        addTo(grid, (buy ? kBuySharesColumn : kSellSharesColumn) + k, row, shares);
    }
    countOne(grid, kTradeCountColumn, row);

    // DDX: net big-order buying in shares per 10,000 float shares. A stock without float-share
    // data has no base for it; "0.00" keeps the column a number for the sorts that read it.
    const float floatShares = CellFloat(grid, kFloatSharesColumn, row);
    const double bigNetShares = static_cast<double>(CellFloat(grid, kBuySharesColumn, row)) +
                                CellFloat(grid, kBuySharesColumn + 1, row) -
                                CellFloat(grid, kSellSharesColumn, row) -
                                CellFloat(grid, kSellSharesColumn + 1, row);
    const std::string ddx =
        floatShares > 0.0f ? numbers::formatFloat("0.00", bigNetShares / floatShares) : "0.00";
    grid.setCell(kDdxColumn, row, ddx);
    grid.setCell(kDdxShownColumn, row, ddx);

    // DMD: the share of big orders among all trades, in percent; 100 when every trade was big.
    std::int64_t bigCount = 0;
    for (int b = 0; b < kQuoteBucketCount; ++b)
        bigCount += CellInt(grid, kQuoteBucketFirstColumn + kQuoteBucketWidth * b + kBigCountOffset, row);
    const std::int32_t tradeCount = CellInt(grid, kTradeCountColumn, row);
    const std::string dmd =
        tradeCount > 0 ? numbers::formatFloat("0.00", static_cast<double>(bigCount) * 100.0 / tradeCount)
                       : "0.00";
    grid.setCell(kDmdColumn, row, dmd);
    grid.setCell(kDmdShownColumn, row, dmd);

    grid.setCell(kFlowWanColumn, row,
                 numbers::formatFloat("0", CellFloat(grid, kNetFlowColumn, row) / 10000.0));
}

namespace {

// The flow cells of one row while a reply is booked: each sum as its text holds it (a
// whole number) and as the next read gets it back (single precision); each count as its
// text holds it and as CellInt reads it. Cells are read when first needed, as the booking
// one trade at a time reads them, so the same empty or damaged cells are repaired.
class RowCache {
public:
    RowCache(TextGrid& grid, int row) : m_grid(grid), m_row(row) {}

    float sum(int column) {
        Sum& s = m_sums[static_cast<std::size_t>(column)];
        if (!s.loaded) {
            s.value = CellFloat(m_grid, column, m_row);
            s.loaded = true;
        }
        return s.value;
    }
    void add(int column, float delta) {
        const double text = std::round(static_cast<double>(sum(column)) + delta);
        Sum& s = m_sums[static_cast<std::size_t>(column)];
        s.text = text;
        s.value = static_cast<float>(text);
        s.dirty = true;
    }
    std::int32_t count(int column) {
        Count& c = m_counts[static_cast<std::size_t>(column)];
        if (!c.loaded) {
            c.value = CellInt(m_grid, column, m_row);
            c.loaded = true;
        }
        return c.value;
    }
    void countOne(int column) {
        const std::int64_t text = std::int64_t{count(column)} + 1;
        Count& c = m_counts[static_cast<std::size_t>(column)];
        c.text = text;
        // A count past 32 bits reads as a damaged cell: 0, and repaired before it is raised.
        c.value = text <= INT32_MAX ? static_cast<std::int32_t>(text) : 0;
        c.dirty = true;
    }
    void writeBack() {
        for (int c = 0; c < kQuoteColumnCount; ++c) {
            const Sum& s = m_sums[static_cast<std::size_t>(c)];
            if (s.dirty) m_grid.setCell(c, m_row, numbers::formatFixed(s.text, 0));
            const Count& n = m_counts[static_cast<std::size_t>(c)];
            if (n.dirty) m_grid.setCell(c, m_row, std::to_string(n.text));
        }
    }

private:
    struct Sum {
        bool loaded = false, dirty = false;
        double text = 0;
        float value = 0;
    };
    struct Count {
        bool loaded = false, dirty = false;
        std::int64_t text = 0;
        std::int32_t value = 0;
    };
    TextGrid& m_grid;
    const int m_row;
    std::array<Sum, kQuoteColumnCount> m_sums{};
    std::array<Count, kQuoteColumnCount> m_counts{};
};

int bucketOfMinute(int minuteOfDay) {
    const std::int64_t t = (std::int64_t{minuteOfDay / 60} * 100 + minuteOfDay % 60) * 100;
    constexpr std::int64_t kBucketEnds[kQuoteBucketCount - 1] = {100000, 103000, 110000, 130000,
                                                                 133000, 140000, 143000};
    int bucket = 0;
    while (bucket < kQuoteBucketCount - 1 && t >= kBucketEnds[bucket]) ++bucket;
    return bucket;
}

}  // namespace

void AccumulateTrades(TextGrid& grid, int row, std::span<const TTDX_DEALInfo> deals) {
    RowCache cells(grid, row);
    bool booked = false;
    for (const TTDX_DEALInfo& d : deals) {
        const float shares = static_cast<float>(static_cast<std::uint32_t>(d.Volume)) * 100.0f;
        const float price = static_cast<float>(static_cast<std::uint32_t>(d.Price)) / 1000.0f;
        const float amount = shares * price;
        if (shares < 0.0f || amount < 0.0f || !std::isfinite(amount)) continue;
        booked = true;
        const std::string_view side = d.Side == 0 ? "B" : d.Side == 1 ? "S" : "M";
        const TradeClass tradeClass = classifyTrade(side, amount);
        if (tradeClass == TradeClass::Neutral) {
            cells.add(kNeutralAmountColumn, amount);
        } else {
            const bool buy = d.Side == 0;
            const float signedAmount = buy ? amount : -amount;
            const float signedShares = buy ? shares : -shares;
            const int base = kQuoteBucketFirstColumn + kQuoteBucketWidth * bucketOfMinute(d.Time);
            const int k = static_cast<int>(tradeClass);
            cells.add(kNetFlowColumn, signedAmount);
            cells.add(base, signedAmount);
            if (tradeClass == TradeClass::SuperLarge || tradeClass == TradeClass::Large) {
                cells.add(base + 1, signedShares);
                cells.add(base + 2, signedShares);
                cells.add(base + 3, signedAmount);
                cells.add(base + 4, signedAmount);
                cells.countOne(base + kBigCountOffset);
            }
            cells.add(kClassNetColumn + k, signedAmount);
            cells.add((buy ? kBuyAmountColumn : kSellAmountColumn) + k, amount);
            cells.add((buy ? kBuySharesColumn : kSellSharesColumn) + k, shares);
        }
        cells.countOne(kTradeCountColumn);
    }
    if (!booked) return;

    // What the last trade's booking leaves in DDX, DMD and the flow in 万.
    const float floatShares = cells.sum(kFloatSharesColumn);
    const double bigNetShares = static_cast<double>(cells.sum(kBuySharesColumn)) + cells.sum(kBuySharesColumn + 1) -
                                cells.sum(kSellSharesColumn) - cells.sum(kSellSharesColumn + 1);
    std::int64_t bigCount = 0;
    for (int b = 0; b < kQuoteBucketCount; ++b)
        bigCount += cells.count(kQuoteBucketFirstColumn + kQuoteBucketWidth * b + kBigCountOffset);
    const std::int32_t tradeCount = cells.count(kTradeCountColumn);
    const float netFlow = cells.sum(kNetFlowColumn);
    cells.writeBack();
    const std::string ddx = floatShares > 0.0f ? numbers::formatFloat("0.00", bigNetShares / floatShares) : "0.00";
    grid.setCell(kDdxColumn, row, ddx);
    grid.setCell(kDdxShownColumn, row, ddx);
    const std::string dmd =
        tradeCount > 0 ? numbers::formatFloat("0.00", static_cast<double>(bigCount) * 100.0 / tradeCount) : "0.00";
    grid.setCell(kDmdColumn, row, dmd);
    grid.setCell(kDmdShownColumn, row, dmd);
    grid.setCell(kFlowWanColumn, row, numbers::formatFloat("0", netFlow / 10000.0));
}
