// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayBarCheck.h"

#include <cmath>

#include "Numbers.h"

namespace daybar {

namespace {

// Divides a price in 0.001 yuan by 1000 and formats it to three places for the messages below.
std::string yuan(double thousandths) { return numbers::formatFixed(thousandths / 1000.0, 3); }

// A sum agrees with the bar's within the tolerance, and slack for a thin day.
bool near(double booked, double bar, double slack) { return std::abs(booked - bar) <= kBarTolerance * std::abs(bar) + slack; }

}  // namespace

// Bar volume plus 1 % rounded up, plus the slack lots; for example 1000 gives ceil(1010) + 10 =
// 1020, and a negative volume counts as 0, giving 10.
std::int64_t MostLots(const TTDX_DAYInfo& bar) {
    return static_cast<std::int64_t>(std::ceil(std::max(0, bar.Volume) * (1 + kBarTolerance))) + kBarSlackLots;
}

std::string Disagreement(std::span<const TTDX_DEALInfo> trades, const TTDX_DAYInfo& bar) {
    // The bar's prices are scaled to the ticks' 0.001 yuan, so the price slack becomes 0.5 of
    // those units.
    const double high = bar.High * 1000.0, low = bar.Low * 1000.0, slack = kPriceSlack * 1000.0;
    std::int64_t lots = 0;
    double amount = 0;  // yuan; exact in a double for any day's sum
    for (const TTDX_DEALInfo& t : trades) {
        const auto price = static_cast<std::uint32_t>(t.Price);
        if (price > high + slack || price < low - slack)
            return "a trade at " + yuan(price) + " lies outside the bar's " + yuan(low) + "-" + yuan(high);
        lots += static_cast<std::uint32_t>(t.Volume);
        // Lots times a price in 0.001 yuan over 10 is yuan at 100 shares a lot: 5 lots at 12345
        // add 6172.5.
        amount += static_cast<double>(static_cast<std::uint32_t>(t.Volume)) * price / 10.0;
    }
    if (!near(static_cast<double>(lots), bar.Volume, kBarSlackLots))
        return "lots " + numbers::groupThousands(lots) + " against the bar's " + numbers::groupThousands(bar.Volume);
    // The amount's slack is the money of the slack lots (100 shares each) at the day's high.
    if (!near(amount, bar.Amount, kBarSlackLots * 100.0 * bar.High))
        return "amount " + numbers::groupThousands(std::llround(amount)) + " yuan against the bar's " +
               numbers::groupThousands(std::llround(bar.Amount));
    // No trades skip this check, so an empty list passes only when the bar's volume and amount are
    // within their slack of zero.
    if (!trades.empty() && std::abs(static_cast<std::uint32_t>(trades.back().Price) - bar.Close * 1000.0) > slack)
        return "the last trade at " + yuan(static_cast<std::uint32_t>(trades.back().Price)) + " is not the bar's close " +
               yuan(bar.Close * 1000.0);
    return {};
}

}  // namespace daybar
