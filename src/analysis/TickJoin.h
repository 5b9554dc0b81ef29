// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ReplyRecords.h"

// One stock's day of ticks booked once each, fetched window by window as the day goes on:
// the first fetch takes the whole day (the newest window of 2,000 trades, then older ones
// while they come back full), each later one only the trades since the last one booked
// (the newest window, and older ones until a window reaches what is booked).
//
// Tick records carry no number of their own: a trade is known by its minute, price, volume
// and side. The last trades booked (the tail) are looked for in the new windows; the
// trades after them are new. A reply that does not join what is booked (no single place
// where the tail fits, time running backwards past it, more windows than a day has) makes
// the stock fetched whole again and booked afresh: a trade is never booked twice, and
// none is left out. GUI thread only; one object per stock.
class TickJoin {
public:
    static constexpr std::uint32_t kWindow = 2000;  // trades a tick reply holds at most
    static constexpr int kMostWindows = 200;        // 400,000 trades: a server that never ends is cut off
    static constexpr std::size_t kTail = 24;        // trades compared where a fetch joins the day

    // What to do with a reply.
    struct Step {
        // The start of the next older window to ask for, if any.
        std::optional<std::uint32_t> older;
        // Once the fetch is over: whether the day is booked afresh (the rows start from zero),
        // and the trades to book, oldest first (none when nothing new came).
        bool done = false;
        bool afresh = false;
        std::vector<TTDX_DEALInfo> trades;
        // Why the day is booked afresh although some of it was booked; empty otherwise.
        const char* rejoined = "";
    };

    // A fetch begins: its first window starts at 0, the newest trades.
    void begin();
    // Whether a fetch is under way (begun, and not yet done or abandoned).
    bool fetching() const { return m_fetching; }
    // A window of the fetch under way, asked for from `start`.
    Step take(std::uint32_t start, std::span<const TTDX_DEALInfo> window);
    // The fetch under way is given up (a damaged or lost reply): what is booked stays, and
    // the next fetch goes on from it.
    void abandon();
    // Nothing booked any more: the next fetch takes the whole day.
    void reset();

    // The trades booked of the day, the last of them (at most kTail, oldest first), and the
    // fetches that had to book the day afresh.
    std::size_t booked() const { return m_booked; }
    const std::vector<TTDX_DEALInfo>& tail() const { return m_tail; }
    int rejoins() const { return m_rejoins; }

private:
    // Where the tail ends in the collected trades; nothing when it fits nowhere or in
    // more than one place.
    std::optional<std::size_t> joinPoint(bool reachesStart) const;
    Step finish(bool afresh, std::size_t from, const char* why);

    bool m_fetching = false;
    int m_windows = 0;
    std::vector<TTDX_DEALInfo> m_collected;  // the fetch's windows, oldest first
    std::vector<TTDX_DEALInfo> m_tail;       // the last trades booked, oldest first
    std::size_t m_booked = 0;
    int m_rejoins = 0;
};
