// SPDX-License-Identifier: GPL-3.0-or-later
// A stock's day booked fetch by fetch against a server whose day grows: every trade once,
// the first fetch whole, the later ones only what is new, and anything that does not join
// what is booked fetched whole again, never booked twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TickJoin.h"

namespace {

using Trades = std::vector<TTDX_DEALInfo>;

// A day of `n` trades from 09:30 on, some minutes holding many alike.
Trades day(std::size_t n, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    Trades out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].Time = static_cast<std::uint16_t>(9 * 60 + 30 + i * 240 / std::max<std::size_t>(n, 1));
        out[i].Price = static_cast<std::int32_t>(10000 + 10 * (random() % 50));
        out[i].Volume = static_cast<std::int32_t>(1 + random() % (i % 3 ? 5 : 500));
        out[i].Side = static_cast<std::uint16_t>(random() % 3);
        out[i].Num = 1;
    }
    return out;
}

// The server's reply to a window: `count` trades ending `start` trades before the newest.
Trades window(const Trades& day, std::uint32_t start) {
    const std::size_t end = day.size() - std::min<std::size_t>(day.size(), start);
    return Trades(day.begin() + static_cast<long>(end - std::min<std::size_t>(end, TickJoin::kWindow)),
                  day.begin() + static_cast<long>(end));
}

// One fetch against the server's day as it is now; the booked trades follow the steps.
struct Fetched {
    int requests = 0;
    bool afresh = false;
    std::string rejoined;
};
Fetched fetch(TickJoin& join, const Trades& server, Trades& booked) {
    Fetched f;
    join.begin();
    std::optional<std::uint32_t> start = 0;
    while (start) {
        ++f.requests;
        const TickJoin::Step step = join.take(*start, window(server, *start));
        start = step.older;
        if (!step.done) continue;
        if (step.afresh) booked.clear();
        booked.insert(booked.end(), step.trades.begin(), step.trades.end());
        f.afresh = step.afresh;
        f.rejoined = step.rejoined;
    }
    return f;
}

bool same(const Trades& a, const Trades& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return std::memcmp(&x, &y, sizeof x) == 0;
           });
}

}  // namespace

TEST(TickJoin, TheFirstFetchTakesTheWholeDayTheLaterOnesWhatIsNew) {
    const Trades full = day(9000);
    TickJoin join;
    Trades booked;
    struct Step {
        std::size_t traded;  // the server's day so far
        int requests;
    };
    // The whole day so far in three windows; then 300 new trades, 2,500, none, 1,999 and 2,000.
    for (const Step s : {Step{4500, 3}, Step{4800, 1}, Step{7300, 2}, Step{7300, 1}, Step{9000, 1}}) {
        const Trades server(full.begin(), full.begin() + static_cast<long>(s.traded));
        const Fetched f = fetch(join, server, booked);
        SCOPED_TRACE(s.traded);
        EXPECT_EQ(f.requests, s.requests);
        EXPECT_EQ(f.afresh, s.traded == 4500);
        EXPECT_TRUE(same(booked, server)) << booked.size() << " booked";
        EXPECT_EQ(join.booked(), s.traded);
    }
    EXPECT_EQ(join.rejoins(), 0);
    // A day that is a whole window, and an empty one, are whole after one more request.
    for (const std::size_t n : {std::size_t{2000}, std::size_t{0}, std::size_t{5}}) {
        TickJoin fresh;
        Trades got;
        const Fetched f = fetch(fresh, day(n), got);
        EXPECT_EQ(f.requests, n == 2000 ? 2 : 1) << n;
        EXPECT_TRUE(same(got, day(n))) << n;
    }
}

TEST(TickJoin, WhatDoesNotJoinIsFetchedWholeAndNeverBookedTwice) {
    const Trades full = day(6000);
    const Trades first(full.begin(), full.begin() + 3000);
    struct Case {
        const char* what;
        Trades later;  // the server's day at the second fetch
        bool afresh;
        std::string rejoined;
        bool bookedIsTheServersDay;
    };
    Trades alike(3100, first.back());  // a day of identical trades: no single place fits
    Trades otherStock = day(3200, 99);
    Trades backwards = full;
    backwards.resize(3500);
    backwards[3300].Time = 9 * 60 + 31;
    const Case cases[] = {
        {"another stock's ticks", otherStock, true, "the ticks do not join those booked", true},
        {"the next day's ticks", day(900, 5), true, "the ticks do not join those booked", true},
        {"time runs backwards", backwards, false, "time runs backwards in the ticks", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TickJoin join;
        Trades booked;
        fetch(join, first, booked);
        const Fetched f = fetch(join, c.later, booked);
        EXPECT_EQ(f.afresh, c.afresh);
        EXPECT_EQ(f.rejoined, c.rejoined);
        EXPECT_EQ(join.rejoins(), 1);
        if (c.bookedIsTheServersDay) EXPECT_TRUE(same(booked, c.later));
        else EXPECT_TRUE(same(booked, first)) << "the rows stay as they were";
        // The next fetch takes the whole day as it then is.
        const Fetched again = fetch(join, full, booked);
        EXPECT_TRUE(again.afresh || c.bookedIsTheServersDay);
        EXPECT_TRUE(same(booked, full) || c.bookedIsTheServersDay);
    }
    // A tail that fits in two places.
    TickJoin join;
    Trades booked;
    fetch(join, Trades(alike.begin(), alike.begin() + 3000), booked);
    const Fetched f = fetch(join, alike, booked);
    EXPECT_TRUE(f.afresh);
    EXPECT_TRUE(same(booked, alike));
    // A window of more than a reply holds is no answer.
    TickJoin big;
    big.begin();
    const TickJoin::Step step = big.take(0, day(2001));
    EXPECT_TRUE(step.done && step.trades.empty());
    EXPECT_EQ(std::string(step.rejoined), "more ticks than a reply or a day holds");
}

TEST(TickJoin, AnAbandonedFetchLeavesWhatIsBooked) {
    const Trades full = day(7000);  // 3,000 new: the newest window does not reach the last booked
    TickJoin join;
    Trades booked;
    fetch(join, Trades(full.begin(), full.begin() + 4000), booked);
    join.begin();
    join.take(0, window(full, 0));
    join.abandon();  // the reply to the next window never came
    EXPECT_FALSE(join.fetching());
    EXPECT_EQ(join.booked(), 4000u);
    const Fetched f = fetch(join, full, booked);
    EXPECT_FALSE(f.afresh);
    EXPECT_TRUE(same(booked, full));
}
