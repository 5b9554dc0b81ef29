// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary tick windows to the booking of a stock's day: the live fetches' joining
// of windows (TickJoin) over several fetches, the booking of what they hand over into a
// table row, and the check of a past day's trades against a bar. The input is a list of
// windows: a byte of flags (bit 0: a new fetch begins, bit 1: abandon it), a byte of
// records, then that many 16-byte trade records; the first 32 bytes are the bar.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DayBarCheck.h"
#include "QuoteTable.h"
#include "TextGrid.h"
#include "TickJoin.h"
#include "TradeFlow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(TTDX_DAYInfo)) return 0;
    TTDX_DAYInfo bar;
    std::memcpy(&bar, data, sizeof bar);
    std::size_t at = sizeof bar;
    TextGrid row(kQuoteColumnCount, 3);
    TickJoin join;
    join.begin();
    std::uint32_t start = 0;
    std::size_t booked = 0;
    std::vector<TTDX_DEALInfo> day;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at], count = data[at + 1];
        at += 2;
        std::vector<TTDX_DEALInfo> window(std::min<std::size_t>(count, (size - at) / sizeof(TTDX_DEALInfo)));
        if (!window.empty()) std::memcpy(window.data(), data + at, window.size() * sizeof(TTDX_DEALInfo));
        at += window.size() * sizeof(TTDX_DEALInfo);
        if (flags & 2) join.abandon();
        if ((flags & 1) || !join.fetching()) {
            join.begin();
            start = 0;
        }
        const TickJoin::Step step = join.take(start, window);
        if (step.older) start = *step.older;
        if (!step.done) continue;
        if (*step.rejoined && !step.afresh) {
            // Refused whole: nothing is booked, and the next fetch books the day afresh.
            booked = 0;
            day.clear();
            continue;
        }
        if (step.afresh) {
            row.setRowCount(3);
            for (int c = 0; c < kQuoteColumnCount; ++c) row.setCell(c, 2, "0");
            booked = 0;
            day.clear();
        }
        AccumulateTrades(row, 2, step.trades);
        booked += step.trades.size();
        day.insert(day.end(), step.trades.begin(), step.trades.end());
        // Every trade is booked once: the join counts what the row got.
        if (join.booked() != booked) std::abort();
    }
    (void)daybar::Disagreement(day, bar);
    (void)daybar::MostLots(bar);
    return 0;
}
