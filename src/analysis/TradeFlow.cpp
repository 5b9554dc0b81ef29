// SPDX-License-Identifier: GPL-3.0-or-later
#include "TradeFlow.h"

#include <algorithm>
#include <array>
#include <climits>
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

namespace {

// The sums of one row while trades are booked, exactly: amounts in thousandths of a yuan
// (a trade's is its price in thousandths times its shares), shares and counts as whole
// numbers, each in 64 bits. A cell is read once, when first needed, as the whole number its
// text holds (an empty or damaged cell is repaired as CellFloat repairs it, and reads as 0;
// a fraction is rounded),
// and written back once, rounded to the whole yuan or share its format shows. A stock's
// prices are whole fen, so its amounts are whole yuan and every sum is exact; a fund's
// prices in thousandths give tenths of a yuan, rounded once in each cell written.
class RowSums {
public:
    RowSums(TextGrid& grid, int row) : m_grid(grid), m_row(row) {}

    // In thousandths of the cell's unit.
    std::int64_t sum(int column) {
        Sum& s = m_sums[static_cast<std::size_t>(column)];
        if (!s.loaded) {
            // A cell holds whole units; a damaged one's number may hold a fraction, or be
            // beyond what 64 bits of thousandths hold.
            s.value = std::llround(std::clamp(CellDouble(m_grid, column, m_row), -9e15, 9e15)) * 1000;
            s.loaded = true;
        }
        return s.value;
    }
    void add(int column, std::int64_t thousandths) {
        sum(column);
        Sum& s = m_sums[static_cast<std::size_t>(column)];
        // Sums no market reaches stop at the largest 64-bit number rather than wrap.
        if (__builtin_add_overflow(s.value, thousandths, &s.value))
            s.value = thousandths > 0 ? INT64_MAX : INT64_MIN;
        s.dirty = true;
    }
    std::int64_t count(int column) {
        Count& c = m_counts[static_cast<std::size_t>(column)];
        if (!c.loaded) {
            c.value = CellInt(m_grid, column, m_row);
            c.loaded = true;
        }
        return c.value;
    }
    void countOne(int column) {
        count(column);
        Count& c = m_counts[static_cast<std::size_t>(column)];
        ++c.value;
        c.dirty = true;
    }
    void writeBack() {
        for (int c = 0; c < kQuoteColumnCount; ++c) {
            const Sum& s = m_sums[static_cast<std::size_t>(c)];
            if (s.dirty) m_grid.setCell(c, m_row, std::to_string(WholeOfThousandths(s.value)));
            const Count& n = m_counts[static_cast<std::size_t>(c)];
            if (n.dirty) m_grid.setCell(c, m_row, std::to_string(n.value));
        }
    }

private:
    struct Sum {
        bool loaded = false, dirty = false;
        std::int64_t value = 0;
    };
    struct Count {
        bool loaded = false, dirty = false;
        std::int64_t value = 0;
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

// One trade of `lots` at `priceThousandths` on side 0 (buy), 1 (sell) or another (neutral);
// false, booking nothing, for an amount beyond 64 bits (no real trade's).
bool bookTrade(RowSums& cells, int bucket, int side, std::int64_t lots, std::int64_t priceThousandths) {
    const std::int64_t shares = lots * 100;
    std::int64_t amount = 0;  // thousandths of a yuan
    if (__builtin_mul_overflow(shares, priceThousandths, &amount) || amount > INT64_MAX / 1000) return false;
    const TradeClass tradeClass = side == 0 || side == 1 ? ClassOfAmount(amount) : TradeClass::Neutral;
    if (tradeClass == TradeClass::Neutral) {
        cells.add(kNeutralAmountColumn, amount);
    } else {
        const bool buy = side == 0;
        const std::int64_t signedAmount = buy ? amount : -amount;
        const std::int64_t signedShares = (buy ? shares : -shares) * 1000;
        const int base = kQuoteBucketFirstColumn + kQuoteBucketWidth * bucket;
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
        cells.add((buy ? kBuySharesColumn : kSellSharesColumn) + k, shares * 1000);
    }
    cells.countOne(kTradeCountColumn);
    return true;
}

// DDX, DMD and the net flow in 万 from the row's sums, after its last trade.
void writeDerived(RowSums& cells, TextGrid& grid, int row) {
    const double floatShares = CellDouble(grid, kFloatSharesColumn, row);
    const double bigNetShares =
        static_cast<double>(cells.sum(kBuySharesColumn) + cells.sum(kBuySharesColumn + 1) - cells.sum(kSellSharesColumn) -
                            cells.sum(kSellSharesColumn + 1)) /
        1000.0;
    std::int64_t bigCount = 0;
    for (int b = 0; b < kQuoteBucketCount; ++b)
        bigCount += cells.count(kQuoteBucketFirstColumn + kQuoteBucketWidth * b + kBigCountOffset);
    const std::int64_t tradeCount = cells.count(kTradeCountColumn);
    const std::int64_t netFlow = WholeOfThousandths(cells.sum(kNetFlowColumn));
    cells.writeBack();
    // DDX: net big-order buying in shares per 10,000 float shares. A stock without float-share
    // data has no base for it; "0.00" keeps the column a number for the sorts that read it.
    const std::string ddx = floatShares > 0 ? numbers::formatFloat("0.00", bigNetShares / floatShares) : "0.00";
    grid.setCell(kDdxColumn, row, ddx);
    grid.setCell(kDdxShownColumn, row, ddx);
    // DMD: the share of big orders among all trades, in percent; 100 when every trade was big.
    const std::string dmd =
        tradeCount > 0 ? numbers::formatFloat("0.00", static_cast<double>(bigCount) * 100.0 / static_cast<double>(tradeCount))
                       : "0.00";
    grid.setCell(kDmdColumn, row, dmd);
    grid.setCell(kDmdShownColumn, row, dmd);
    grid.setCell(kFlowWanColumn, row, numbers::formatFloat("0", static_cast<double>(netFlow) / 10000.0));
}

}  // namespace

std::int64_t WholeOfThousandths(std::int64_t thousandths) {
    return thousandths >= 0 ? (thousandths + 500) / 1000 : -((-thousandths + 500) / 1000);
}

TradeClass ClassOfAmount(std::int64_t thousandths) {
    if (thousandths <= 100'000'000) return TradeClass::Small;
    if (thousandths <= 500'000'000) return TradeClass::Medium;
    if (thousandths <= 1'000'000'000) return TradeClass::Large;
    return TradeClass::SuperLarge;
}

void AccumulateTrade(std::string_view timeText, std::string_view side, int row, TextGrid& grid, float volume,
                     float price) {
    const double lots = std::round(static_cast<double>(volume));
    const double thousandths = std::round(static_cast<double>(price) * 1000.0);
    if (!std::isfinite(lots) || !std::isfinite(thousandths) || lots < 0 || thousandths < 0 || lots > 1e12 ||
        thousandths > 1e9)
        return;
    const std::optional<int> bucket = TimeBucket(timeText);
    if (!bucket) return;
    RowSums cells(grid, row);
    if (bookTrade(cells, *bucket, side == "B" ? 0 : side == "S" ? 1 : 2, static_cast<std::int64_t>(lots),
                  static_cast<std::int64_t>(thousandths)))
        writeDerived(cells, grid, row);
}

void AccumulateTrades(TextGrid& grid, int row, std::span<const TTDX_DEALInfo> deals) {
    RowSums cells(grid, row);
    bool booked = false;
    for (const TTDX_DEALInfo& d : deals) {
        // The record's fields are read as the unsigned numbers the decoder made of them.
        booked |= bookTrade(cells, bucketOfMinute(d.Time), d.Side, static_cast<std::uint32_t>(d.Volume),
                            static_cast<std::uint32_t>(d.Price));
    }
    if (booked) writeDerived(cells, grid, row);
}
