// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a past day's bar among a stock's day lines: one request for a day of any age when
// only holidays lie between, a few when the stock missed many days, and a plain "none" for a
// day it did not trade or before it was listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "CivilDate.h"
#include "DayBarSeek.h"

namespace {

std::uint32_t dateOf(int days) { return static_cast<std::uint32_t>(civil::yyyymmddFromDays(days)); }
int daysOf(std::uint32_t d) {
    return civil::daysFromCivil(static_cast<int>(d / 10000), static_cast<int>(d / 100 % 100), static_cast<int>(d % 100));
}

// A stock's day lines: every weekday from `first` to `last`, but for the market's holidays
// (New Year, a week for the spring festival, the first week of October: some eleven
// weekdays a year) and the days it did not trade; its close is its day number.
std::vector<TTDX_DAYInfo> dayLines(std::uint32_t first, std::uint32_t last, const std::set<std::uint32_t>& missed = {}) {
    std::vector<TTDX_DAYInfo> out;
    for (int d = daysOf(first); d <= daysOf(last); ++d) {
        const std::uint32_t date = dateOf(d);
        const int month = static_cast<int>(date / 100 % 100), day = static_cast<int>(date % 100);
        const bool holiday = (month == 1 && day <= 2) || (month == 2 && day >= 10 && day <= 16) ||
                             (month == 10 && day <= 7);
        if (civil::weekdayFromDays(d) >= 5 || holiday || missed.contains(date)) continue;
        TTDX_DAYInfo bar{};
        bar.Date = date;
        bar.Close = static_cast<float>(out.size());
        out.push_back(bar);
    }
    return out;
}

struct Outcome {
    std::optional<TTDX_DAYInfo> bar;
    std::optional<float> prevClose;
    int requests = 0;
};

// The search against a server holding these day lines, newest at offset 0.
Outcome seek(const std::vector<TTDX_DAYInfo>& lines, std::uint32_t date, std::uint32_t today) {
    DayBarSeek s(date, today);
    std::optional<DayBarSeek::Window> w = s.first();
    int asked = 0;
    while (w) {
        ++asked;
        const std::size_t n = lines.size();
        const std::size_t end = n - std::min<std::size_t>(n, w->start);
        const std::size_t begin = end - std::min<std::size_t>(end, w->count);
        w = s.next(*w, std::span(lines).subspan(begin, end - begin));
        if (asked > 20) break;
    }
    EXPECT_EQ(asked, s.requests());
    return {s.bar(), s.prevClose(), asked};
}

}  // namespace

TEST(DayBarSeek, ADayOfAnyAgeIsFoundInOneRequestWhenOnlyHolidaysLieBetween) {
    const std::vector<TTDX_DAYInfo> lines = dayLines(20100104, 20261211);
    for (const std::uint32_t date : {20261211u, 20261210u, 20261120u, 20231120u, 20211110u, 20161206u, 20100106u}) {
        SCOPED_TRACE(date);
        const Outcome o = seek(lines, date, 20261211);
        ASSERT_TRUE(o.bar);
        EXPECT_EQ(o.bar->Date, date);
        ASSERT_TRUE(o.prevClose);
        EXPECT_EQ(*o.prevClose, o.bar->Close - 1) << "the close of the trading day before";
        EXPECT_EQ(o.requests, 1);
    }
    // Before the open, today has no bar yet; on a weekend neither has the day before.
    for (const std::uint32_t today : {20261212u, 20261213u, 20261214u}) {
        const Outcome o = seek(dayLines(20100104, 20261211), 20211110, today);
        ASSERT_TRUE(o.bar) << today;
        EXPECT_EQ(o.requests, 1);
    }
    // The stock's very first day: no close before it.
    const Outcome first = seek(lines, 20100104, 20261211);
    ASSERT_TRUE(first.bar);
    EXPECT_FALSE(first.prevClose);
}

TEST(DayBarSeek, AStockThatMissedManyDaysIsFoundInAFewRequests) {
    // A year's suspension between the day and now, and a stock halted for half of every month.
    std::set<std::uint32_t> year, halves;
    for (int d = daysOf(20240101); d < daysOf(20250101); ++d) year.insert(dateOf(d));
    for (int d = daysOf(20100101); d < daysOf(20261211); ++d)
        if (dateOf(d) % 100 > 15 && dateOf(d) != 20191120) halves.insert(dateOf(d));
    struct Case {
        const char* what;
        std::set<std::uint32_t> missed;
        std::uint32_t date;
    };
    for (const Case& c : {Case{"a year suspended", year, 20211110}, Case{"half of every month", halves, 20191120}}) {
        SCOPED_TRACE(c.what);
        const Outcome o = seek(dayLines(20100104, 20261211, c.missed), c.date, 20261211);
        ASSERT_TRUE(o.bar);
        EXPECT_EQ(o.bar->Date, c.date);
        EXPECT_TRUE(o.prevClose);
        EXPECT_LE(o.requests, 4);
    }
}

TEST(DayBarSeek, NoBarForADayTheStockDidNotTradeOrBeforeItWasListed) {
    struct Case {
        const char* what;
        std::vector<TTDX_DAYInfo> lines;
        std::uint32_t date;
    };
    const Case cases[] = {
        {"suspended that day", dayLines(20100104, 20261211, {20211110}), 20211110},
        {"a holiday", dayLines(20100104, 20261211), 20211005},
        {"listed later", dayLines(20230601, 20261211), 20211110},
        {"listed ten years later", dayLines(20200601, 20261211), 20100106},
        {"no day lines at all", {}, 20211110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = seek(c.lines, c.date, 20261211);
        EXPECT_FALSE(o.bar);
        EXPECT_LE(o.requests, 4);
    }
    // Day lines out of order are no answer.
    std::vector<TTDX_DAYInfo> shuffled = dayLines(20211101, 20211130);
    const auto at = std::ranges::find_if(shuffled, [](const TTDX_DAYInfo& d) { return d.Date == 20211110; });
    std::iter_swap(at, at + 1);
    EXPECT_FALSE(seek(shuffled, 20211110, 20211130).bar);
}
