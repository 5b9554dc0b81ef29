// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <span>
#include <string_view>
#include <vector>

#include "MarketDirectory.h"
#include "MarketTypes.h"

// One market across days: the directory depends on the seed alone; each security has one
// price path over the trading days (seed and code), so a day's close is the next day's
// previous close; a day's trades (seed, date and code) run from that day's open to its
// close. A stock's or fund's bar of a day (open, high, low, close, volume, amount) is
// drawn first, cheaply, and the day's trades are then fitted to it (fitTradesToBar), so
// ten years of day lines cost no trades, and a day's ticks, minutes and day line agree
// on every day: what one date serves as today is the history any later date serves. An index
// is the float-weighted level of its members: its closes and opens agree from day to
// day, its older highs, lows and volumes are estimates.
class SyntheticMarket {
public:
    SyntheticMarket(std::uint64_t seed, int date);

    const std::vector<Security>& securities(int market) const { return m_securities[market & 1]; }
    // The directory records of a market in the order the server sends them.
    const std::vector<TTDX_STOCKINFO>& directory(int market) const { return m_directory[market & 1]; }
    int date() const { return m_date; }
    std::uint64_t seed() const { return m_baseSeed; }
    // The trading days before today, oldest first.
    const std::vector<std::uint32_t>& historyDates() const { return m_historyDates; }

    const Security* find(int market, std::string_view code) const;

    // The trades done by this second of the day.
    std::span<const Trade> tradesUntil(const Security& s, int second) const;
    TapeState stateAt(const Security& s, int second) const;
    std::array<MinuteBar, session::kMinutes> minutesAt(const Security& s, int second) const;
    // The history and, once traded, today's line; oldest first: all of them, or the
    // window [from, to) of them (dayCount in all).
    std::vector<DayBar> daysAt(const Security& s, int second) const;
    std::size_t dayCount(const Security& s, int second) const;
    std::vector<DayBar> daysAt(const Security& s, int second, std::size_t from, std::size_t to) const;
    // Whether the market traded on this date: today, or a day of the history (whose ticks
    // and minutes the server serves).
    bool tradedOn(std::uint32_t date) const;
    // A stock's or fund's trades of a date (today's by the second given, a past day's
    // all), none for an index or a day without trading; and their 240 minute lines.
    std::vector<Trade> tradesOfDate(const Security& s, std::uint32_t date, int second) const;
    std::array<MinuteBar, session::kMinutes> minutesOfDate(const Security& s, std::uint32_t date, int second) const;

    // A trading day's close on the security's price path; an index's level.
    std::int32_t closeOn(const Security& s, std::uint32_t date) const;
    // A stock's or fund's opening price of a trading day.
    std::int32_t openOn(const Security& s, std::uint32_t date) const;
    // A stock's or fund's trades of a trading day up to today (today's: s.trades).
    std::vector<Trade> tradesOn(const Security& s, std::uint32_t date) const;

private:
    std::uint64_t daySeed(std::uint32_t date) const { return m_baseSeed * 1000003ULL + date; }
    // A stock's or fund's bar of a date, which that day's trades are fitted to.
    DayBar barOn(const Security& s, std::uint32_t date) const;
    // The quiet bars of the history dates.
    std::vector<DayBar> quietHistory(const Security& s) const;
    // An index's history bars, the float-weighted sums of its members' quiet bars: made
    // when first asked for (a market of ten years of days is not summed at every start).
    const std::vector<DayBar>& indexHistory(const Security& index) const;
    void buildIndices();

    std::vector<Security> m_securities[2];
    std::vector<TTDX_STOCKINFO> m_directory[2];
    std::vector<std::uint32_t> m_historyDates;
    mutable std::mutex m_indexLock;  // the server answers each client on a thread of its own
    mutable std::unordered_map<std::string, std::vector<DayBar>> m_indexHistories;
    std::uint64_t m_baseSeed;
    std::uint64_t m_seed;  // today's
    int m_date;
};
