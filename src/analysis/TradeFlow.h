// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ReplyRecords.h"

class TextGrid;

// The classification of tick trades and their booking into the flow columns of a row of
// a quote-table-layout grid (the quote table, or the replay table). GUI thread only.

// In the order of the class columns: net 94..97, buy and sell amounts 118.. and 122..,
// buy and sell shares 126.. and 130...
enum class TradeClass { SuperLarge, Large, Medium, Small, Neutral };

// A trade of `amount` yuan: neutral unless the side is "B" or "S", then small up to
// 100,000, medium up to 500,000, large up to 1,000,000, super-large above.
TradeClass classifyTrade(std::string_view side, float amount);
// The class of a buy or sell of an exact amount in thousandths of a yuan (its price in
// thousandths times its shares), by the same limits.
TradeClass ClassOfAmount(std::int64_t thousandths);
// Thousandths rounded to the nearest whole (half away from zero), as the cells show sums.
std::int64_t WholeOfThousandths(std::int64_t thousandths);

// The half-hour bucket 0..7 of a time text of four digits, hours then minutes; nothing
// when the text is no whole number. Trades before 10:00 count to the first bucket, those
// stamped 11:30 (and any in the lunch break) to 11:00~11:30, those from 14:30 on to the last.
std::optional<int> TimeBucket(std::string_view timeText);

// Every sum is exact (docs/behaviour.md, "Sums of money are exact"): a trade's amount is its
// price in thousandths of a yuan times its shares, summed in 64-bit integers; the cells keep
// their formats, whole yuan and whole shares. So a row's net flow is the sum of its class
// nets and of its half hours', and each class net is its buys less its sells, to the yuan.

// Books one trade of `volume` lots at `price` yuan (both rounded to the units of a tick
// record: whole lots, thousandths of a yuan) on side "B", "S" or "M" into the class, bucket
// and big-order columns of `row`, then recomputes DDX, DMD and the net flow in ten-thousand
// yuan. A trade with a negative or no finite share count or price, an amount beyond 64 bits,
// or a time that is no number books nothing.
void AccumulateTrade(std::string_view timeText, std::string_view side, int row, TextGrid& grid, float volume,
                     float price);

// Books a reply's trades into `row`, oldest first: the same cells with the same texts and
// repairs as AccumulateTrade called for each trade in turn (side 0 "B", 1 "S", any other
// "M"; the time in minutes since midnight; the price in 0.001 yuan), at a fraction of the
// cost: the row's cells are read once, when first needed, and DDX, DMD and the flow in
// ten-thousand yuan are computed once at the end.
void AccumulateTrades(TextGrid& grid, int row, std::span<const TTDX_DEALInfo> deals);
