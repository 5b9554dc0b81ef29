// SPDX-License-Identifier: GPL-3.0-or-later
// A past day's ticks against the stock's bar of that day: what agrees, and each way a
// false day shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DayBarCheck.h"

namespace {

TTDX_DEALInfo trade(int priceThousandths, int lots) {
    TTDX_DEALInfo t{};
    t.Time = 10 * 60;
    t.Price = priceThousandths;
    t.Volume = lots;
    return t;
}

// A day of three trades: 10.00 x 5,000 lots, 11.00 x 3,000, 10.50 x 2,000 (10,000 lots,
// 10,400,000 yuan), and its bar as a server keeps it (single floats).
const std::vector<TTDX_DEALInfo> kDay = {trade(10000, 5000), trade(11000, 3000), trade(10500, 2000)};

TTDX_DAYInfo barOf(const std::vector<TTDX_DEALInfo>& trades) {
    TTDX_DAYInfo b{};
    b.Open = trades.front().Price / 1000.0f;
    b.Close = trades.back().Price / 1000.0f;
    b.High = b.Low = b.Open;
    double amount = 0;
    for (const TTDX_DEALInfo& t : trades) {
        b.High = std::max(b.High, t.Price / 1000.0f);
        b.Low = std::min(b.Low, t.Price / 1000.0f);
        b.Volume += t.Volume;
        amount += t.Volume * 100.0 * t.Price / 1000.0;
    }
    b.Amount = static_cast<float>(amount);
    return b;
}

}  // namespace

TEST(DayBarCheck, TicksAgreeWithTheirBarAndEveryFalseDayIsNamed) {
    const TTDX_DAYInfo bar = barOf(kDay);
    struct Case {
        const char* what;
        std::vector<TTDX_DEALInfo> trades;
        const char* says;  // nullptr: agrees
    };
    std::vector<TTDX_DEALInfo> auction = kDay;
    auction[0].Volume += 50;  // within what a server's auction may count apart
    std::vector<TTDX_DEALInfo> twice = kDay;
    twice.insert(twice.begin(), kDay.begin(), kDay.end());
    std::vector<TTDX_DEALInfo> dearer = kDay;
    dearer[0].Volume = 1000, dearer[1].Volume = 7000;  // the same lots, 400,000 yuan more
    const Case cases[] = {
        {"the day itself", kDay, nullptr},
        {"a few lots of the auction apart", auction, nullptr},
        {"no trade at all", {}, "lots 0 against the bar's 10,000"},
        {"half the records", {kDay.begin(), kDay.begin() + 1}, "lots 5,000 against the bar's 10,000"},
        {"every trade twice", twice, "lots 20,000 against the bar's 10,000"},
        {"the same lots at other prices", dearer, "amount 10,800,000 yuan against the bar's 10,400,000"},
        {"a trade above the high", {trade(10000, 5000), trade(11300, 3000), trade(10500, 2000)},
         "a trade at 11.300 lies outside the bar's 10.000-11.000"},
        {"a trade below the low", {trade(10000, 5000), trade(9900, 3000), trade(10500, 2000)}, "9.900 lies outside"},
        {"the last trade not at the close", {trade(10000, 5000), trade(10500, 2000), trade(11000, 3000)},
         "the last trade at 11.000 is not the bar's close 10.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string why = daybar::Disagreement(c.trades, bar);
        if (!c.says) EXPECT_EQ(why, "");
        else EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    EXPECT_EQ(daybar::MostLots(bar), 10000 + 100 + 10) << "1 % and ten lots over the bar's volume";
}

// A real day's sums do not fit a single float: the bar's amount is near, never exact.
TEST(DayBarCheck, ABusyDaysSumsAgreeDespiteTheBarsSingleFloats) {
    std::vector<TTDX_DEALInfo> day;
    for (int i = 0; i < 200000; ++i) day.push_back(trade(23457 + i % 7, 1 + i % 997));
    day.push_back(trade(23460, 3));
    EXPECT_EQ(daybar::Disagreement(day, barOf(day)), "");
}
