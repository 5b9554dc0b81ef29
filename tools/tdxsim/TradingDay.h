// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "MarketTypes.h"

// The day of one stock or fund, drawn from its own seed so that any one security can be
// generated without the others.

// The highest and lowest price the day allows: previous close +-10 %, on the 0.01 grid.
std::int32_t upperLimit(std::int32_t prevClose);
std::int32_t lowerLimit(std::int32_t prevClose);

// A day's opening price: around the previous close, inside the limits.
std::int32_t drawOpen(std::int32_t prevClose, std::uint64_t seed);

// Fills s.trades: the opening call at 09:25 at `open`, continuous trading in both
// sessions with more trades near the opens and the close, a trade at 11:30:00 and the
// closing call at 15:00 at `close`; open and close lie inside the limits of s.prevClose.
// Amounts cover all four order classes.
void generateTrades(Security& s, std::uint64_t seed, std::int32_t open, std::int32_t close);

// The bar of a day's trades (time order).
DayBar barOfTrades(std::uint32_t date, std::span<const Trade> trades);
// Fits a day's trades (time order, at least four) to a bar with the same open and close:
// prices into the bar's range with its high and its low traded, volumes scaled to its
// volume, then lots moved between trades of different prices until the amount is the
// bar's to the yuan (the bar's amount a whole number). The first and last trades keep
// their prices; every trade keeps at least one lot. False when the amount could not be
// reached exactly.
bool fitTradesToBar(std::vector<Trade>& trades, const DayBar& bar);
// The 240 minute lines of a day's trades (time order): each minute's last price (the one
// before it when it has no trade, the previous close before the first), its volume and
// the volume-weighted price since the open.
std::array<MinuteBar, session::kMinutes> minuteBarsOf(std::span<const Trade> trades, std::int32_t prevClose);

// The bar a day's trades are fitted to, drawn from the start of the same draw as the
// trades (tradeSeed: the count and the minute mids, a few hundred numbers): its high and
// low where the mids reach, a volume of some 260,000 yuan a trade, and an amount at the
// mids' time-weighted mean (a whole number).
DayBar barOfPath(std::uint32_t date, std::int32_t prevClose, std::int32_t open, std::int32_t close, bool liquid,
                 std::uint64_t tradeSeed, std::uint64_t seed);
// The bar of a day whose trades are not drawn: its open and close, a high and a low
// around them inside the limits of the previous close, and a volume of the size the
// trades of such a stock add up to.
DayBar quietBar(std::uint32_t date, std::int32_t prevClose, std::int32_t open, std::int32_t close, bool liquid,
                std::uint64_t seed);

// The weekdays before a yyyymmdd date, oldest first.
std::vector<std::uint32_t> tradingDaysBefore(int date, int count);
// The number of weekdays from a Monday of 1980 to a weekday: consecutive trading days
// have consecutive numbers.
int tradingDayNumber(std::uint32_t date);
