// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ReplyRecords.h"

// Whether a stock's ticks of a past day are that day's, told by its bar of the day. A tick
// reply names neither the stock nor the date it holds, so a server that answers with
// another day's or another stock's trades, with windows that never end or with half the
// records, is caught only here: the trades' lots and amount add up to the bar's volume and
// amount, no trade lies outside the bar's low-high, and the last trade is at the close.
// A server may count the opening auction or odd lots a little differently from its ticks,
// so the sums need only agree within kBarTolerance (and a few lots, for a thin day).
namespace daybar {

inline constexpr double kBarTolerance = 0.01;
inline constexpr std::int64_t kBarSlackLots = 10;
// A bar's prices are single floats: a trade's price (in 0.001 yuan) may stand that far off.
inline constexpr double kPriceSlack = 0.0005;

// The most lots the ticks of the bar's day may add up to: more, and more windows of ticks
// are not worth asking for.
std::int64_t MostLots(const TTDX_DAYInfo& bar);

// Empty when the trades (oldest first) agree with the bar; else why not, in one line
// ("lots 50,132 against the bar's 195,120").
std::string Disagreement(std::span<const TTDX_DEALInfo> trades, const TTDX_DAYInfo& bar);

}  // namespace daybar
