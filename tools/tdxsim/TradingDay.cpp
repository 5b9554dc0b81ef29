// SPDX-License-Identifier: GPL-3.0-or-later
#include "TradingDay.h"

#include <algorithm>
#include <cmath>

#include "CivilDate.h"

namespace session {

int minuteOf(int second) {
    if (second < kMorningOpen) return 0;
    if (second <= kMorningClose) return std::min((second - kMorningOpen) / 60, 119);
    if (second < kAfternoonOpen) return 119;
    return std::min(120 + (second - kAfternoonOpen) / 60, 239);
}

int minuteEnd(int i) {
    if (i < 119) return kMorningOpen + 60 * (i + 1);
    if (i == 119) return kMorningClose + 1;
    if (i < 239) return kAfternoonOpen + 60 * (i - 119);
    return kClose + 1;
}

}  // namespace session

namespace {

std::int32_t clampPrice(double cents, std::int32_t low, std::int32_t high) {
    // floor(x + 0.5) is exact IEEE arithmetic, the same on every machine.
    const auto rounded = static_cast<std::int32_t>(std::floor(cents + 0.5));
    return std::clamp(rounded, low, high);
}

// More trades just after each open and before each close.
double minuteWeight(int minute) {
    const int j = minute % 120;
    const double shape = 1.0 + 6.0 / (j + 3) + 4.0 / (122 - j);
    return minute < 120 ? 1.2 * shape : shape;
}

// A volume in lots whose amount (lots x price in 0.01 yuan = yuan) falls into one of the
// four order classes: mostly small, some medium, fewer large and super-large.
std::int32_t drawVolume(SplitMix64& r, std::int32_t price) {
    const std::uint32_t u = r.below(100);
    const std::int64_t p = price;
    std::int64_t lo = 1, hi = 100000 / p;
    if (u >= 68 || hi < 1) {
        if (u < 88) lo = 100000 / p + 1, hi = 500000 / p;
        else if (u < 95) lo = 500000 / p + 1, hi = 1000000 / p;
        else lo = 1000000 / p + 1, hi = 4 * lo;
        if (hi < lo) hi = lo;
        return static_cast<std::int32_t>(lo + r.below(static_cast<std::uint32_t>(hi - lo + 1)));
    }
    // Skewed towards small lots, as retail trades are.
    const auto span = static_cast<std::uint32_t>(hi);
    return static_cast<std::int32_t>(1 + (static_cast<std::uint64_t>(r.below(span)) * r.below(span)) / span);
}

std::uint16_t drawNum(SplitMix64& r, std::int32_t volume) {
    return static_cast<std::uint16_t>(std::min<std::int64_t>(1 + r.below(1 + volume / 30), 65535));
}

}  // namespace

std::int32_t upperLimit(std::int32_t prevClose) { return static_cast<std::int32_t>((prevClose * 11LL + 5) / 10); }
std::int32_t lowerLimit(std::int32_t prevClose) { return static_cast<std::int32_t>((prevClose * 9LL + 5) / 10); }

std::int32_t drawOpen(std::int32_t prevClose, std::uint64_t seed) {
    SplitMix64 r(seed);
    return clampPrice(prevClose * (1.0 + r.normal() * 0.008), lowerLimit(prevClose), upperLimit(prevClose));
}

namespace {

// The start of a day's draw: how many continuous trades, and the minute mids, a bridge
// from the open to the close with random wander between.
struct DayPath {
    int continuous = 0;
    double mid[session::kMinutes];
};

DayPath drawPath(SplitMix64& r, std::int32_t pc, bool liquid, std::int32_t open, std::int32_t close) {
    using namespace session;
    DayPath path;
    path.continuous = liquid ? 5500 + static_cast<int>(r.below(3500)) : 150 + static_cast<int>(r.below(1100));
    double walk = 0;
    const double sigma = pc * 0.0015;
    for (int i = 0; i < kMinutes; ++i) path.mid[i] = (walk += r.normal() * sigma);
    for (int i = 0; i < kMinutes; ++i) {
        const double f = (i + 1) / static_cast<double>(kMinutes);
        path.mid[i] = open + (close - open) * f + path.mid[i] - walk * f;
    }
    return path;
}

}  // namespace

void generateTrades(Security& s, std::uint64_t seed, std::int32_t open, std::int32_t close) {
    using namespace session;
    SplitMix64 r(seed);
    const std::int32_t pc = s.prevClose;
    const std::int32_t up = upperLimit(pc), down = lowerLimit(pc);
    const DayPath path = drawPath(r, pc, s.liquid, open, close);
    const int continuous = path.continuous;
    const double* mid = path.mid;
    double totalWeight = 0;
    for (int i = 0; i < kMinutes; ++i) totalWeight += minuteWeight(i);
    const double tick = std::max(1.0, std::floor(pc / 2000.0 + 0.5));

    s.trades.clear();
    s.trades.reserve(static_cast<std::size_t>(continuous) + 3);
    const auto auctionVolume = [&] {
        return static_cast<std::int32_t>((20 + r.below(200)) * (s.liquid ? 20 : 3) * 1000 / std::max(pc, 100));
    };
    const auto call = [&](int second, std::int32_t price) {
        const std::int32_t v = std::max(1, auctionVolume());
        s.trades.push_back({second, price, v, drawNum(r, v), 2});
    };
    call(kAuction, open);

    std::int32_t last = open;
    double cumulative = 0;
    int placed = 0;
    std::vector<int> seconds;
    for (int i = 0; i < kMinutes; ++i) {
        cumulative += minuteWeight(i);
        const int target = static_cast<int>(std::floor(continuous * cumulative / totalWeight + 0.5));
        const int k = target - placed;
        placed = target;
        const int start = i < 120 ? kMorningOpen + 60 * i : kAfternoonOpen + 60 * (i - 120);
        seconds.resize(static_cast<std::size_t>(k));
        for (int& sec : seconds) sec = start + static_cast<int>(r.below(60));
        std::sort(seconds.begin(), seconds.end());
        const double from = i == 0 ? open : mid[i - 1];
        for (const int sec : seconds) {
            const double f = (sec - start) / 60.0;
            const double jitter = (static_cast<int>(r.below(3)) - 1) * tick;
            const std::int32_t price = clampPrice(from + (mid[i] - from) * f + jitter, down, up);
            std::uint8_t side = price > last ? 0 : price < last ? 1 : static_cast<std::uint8_t>(r.below(2));
            if (r.below(50) == 0) side = 2;
            const std::int32_t volume = drawVolume(r, price);
            s.trades.push_back({sec, price, volume, drawNum(r, volume), side});
            last = price;
        }
        if (i == 119) {
            const std::int32_t volume = drawVolume(r, last);
            s.trades.push_back({kMorningClose, last, volume, drawNum(r, volume), static_cast<std::uint8_t>(r.below(2))});
        }
    }
    call(kClose, close);
}

namespace {

std::int64_t amountOf(std::span<const Trade> trades) {
    std::int64_t a = 0;
    for (const Trade& t : trades) a += static_cast<std::int64_t>(t.volume) * t.price;
    return a;
}

}  // namespace

bool fitTradesToBar(std::vector<Trade>& trades, const DayBar& bar) {
    const std::size_t n = trades.size();
    if (n < 4 || bar.low > bar.high) return false;
    // Prices: the path above the higher of open and close stretched to reach the high, the
    // path below the lower one to reach the low; in between it stays as drawn.
    const std::int32_t upper = std::max(trades.front().price, trades.back().price);
    const std::int32_t lower = std::min(trades.front().price, trades.back().price);
    std::int32_t most = upper, least = lower;
    for (const Trade& t : trades) most = std::max(most, t.price), least = std::min(least, t.price);
    std::size_t top = 1, bottom = 1;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        std::int32_t& p = trades[i].price;
        if (p > upper) p = upper + static_cast<std::int32_t>(std::floor((p - upper) * double(bar.high - upper) / (most - upper) + 0.5));
        else if (p < lower) p = lower - static_cast<std::int32_t>(std::floor((lower - p) * double(lower - bar.low) / (lower - least) + 0.5));
        if (p > trades[top].price) top = i;
        if (p < trades[bottom].price) bottom = i;
    }
    if (top == bottom) bottom = top + 1 < n - 1 ? top + 1 : top - 1;
    trades[top].price = bar.high;  // already there unless nothing was drawn above
    trades[bottom].price = bar.low;
    // Volumes: scaled to the bar's, what rounding leaves on the largest trade.
    std::int64_t total = 0;
    for (const Trade& t : trades) total += t.volume;
    std::int64_t scaled = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Trade& t = trades[i];
        t.volume = static_cast<std::int32_t>(std::max<std::int64_t>(1, t.volume * bar.volume / std::max<std::int64_t>(1, total)));
        scaled += t.volume;
        if (t.volume > trades[largest].volume) largest = i;
    }
    trades[largest].volume =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, trades[largest].volume + bar.volume - scaled));
    // The amount: each lot moved from a trade at price p to one at price q changes it by
    // q - p. The cheapest trades give lots to the dearest (or back), pair by pair from the
    // ends inwards, at most half of a trade's lots in a first pass, so that the shift is
    // spread over the day; the last moves are a lot each between prices a cent apart.
    std::int64_t left = static_cast<std::int64_t>(bar.amount) - amountOf(trades);
    std::vector<std::size_t> byPrice(n);  // a counting sort over the bar's cents
    {
        std::vector<std::size_t> at(static_cast<std::size_t>(bar.high - bar.low) + 2, 0);
        for (const Trade& t : trades) ++at[static_cast<std::size_t>(t.price - bar.low) + 1];
        for (std::size_t c = 1; c < at.size(); ++c) at[c] += at[c - 1];
        for (std::size_t i = 0; i < n; ++i) byPrice[at[static_cast<std::size_t>(trades[i].price - bar.low)]++] = i;
    }
    const auto move = [&](std::size_t from, std::size_t to, std::int64_t lots) {
        trades[from].volume -= static_cast<std::int32_t>(lots);
        trades[to].volume += static_cast<std::int32_t>(lots);
        left -= lots * (trades[to].price - trades[from].price);
    };
    for (const bool half : {true, false})
        for (std::size_t k = 0; k < n / 2 && left != 0; ++k) {
            const std::size_t cheap = byPrice[k], dear = byPrice[n - 1 - k];
            const std::int64_t gap = trades[dear].price - trades[cheap].price;
            if (gap <= 0) break;
            const std::size_t from = left > 0 ? cheap : dear, to = left > 0 ? dear : cheap;
            const std::int64_t spare = half ? trades[from].volume / 2 : trades[from].volume - 1;
            move(from, to, std::min<std::int64_t>(spare, std::abs(left) / gap));
        }
    // Less than a lot's move to the high (or low) is left: single lots from a trade a cent
    // below another to it (or back).
    for (std::size_t k = 0; k + 1 < n && left != 0; ++k) {
        const std::size_t cheap = byPrice[k], dear = byPrice[k + 1];
        if (trades[dear].price - trades[cheap].price != 1) continue;
        const std::size_t from = left > 0 ? cheap : dear, to = left > 0 ? dear : cheap;
        move(from, to, std::min<std::int64_t>(trades[from].volume - 1, std::abs(left)));
    }
    return left == 0;
}

std::array<MinuteBar, session::kMinutes> minuteBarsOf(std::span<const Trade> trades, std::int32_t prevClose) {
    std::array<MinuteBar, session::kMinutes> bars{};
    std::int32_t last = prevClose;
    std::int64_t volume = 0;
    double amount = 0;
    std::size_t t = 0;
    for (int i = 0; i < session::kMinutes; ++i) {
        std::int64_t minuteVolume = 0;
        for (; t < trades.size() && session::minuteOf(trades[t].second) == i; ++t) {
            minuteVolume += trades[t].volume;
            amount += static_cast<double>(trades[t].volume) * trades[t].price;
            last = trades[t].price;
        }
        volume += minuteVolume;
        bars[static_cast<std::size_t>(i)] = {last, minuteVolume, volume ? amount / volume : last};
    }
    return bars;
}

DayBar barOfTrades(std::uint32_t date, std::span<const Trade> trades) {
    DayBar b{date, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Trade& t : trades) {
        if (b.open == 0) b.open = b.high = b.low = t.price;
        b.high = std::max(b.high, t.price);
        b.low = std::min(b.low, t.price);
        b.close = t.price;
        b.volume += t.volume;
        b.amount += static_cast<double>(t.volume) * t.price;
    }
    return b;
}

DayBar barOfPath(std::uint32_t date, std::int32_t prevClose, std::int32_t open, std::int32_t close, bool liquid,
                 std::uint64_t tradeSeed, std::uint64_t seed) {
    SplitMix64 path(tradeSeed);
    const DayPath p = drawPath(path, prevClose, liquid, open, close);
    const std::int32_t up = upperLimit(prevClose), down = lowerLimit(prevClose);
    const double tick = std::max(1.0, std::floor(prevClose / 2000.0 + 0.5));
    double most = std::max(open, close), least = std::min(open, close), weighted = 0, weights = 0;
    for (int i = 0; i < session::kMinutes; ++i) {
        most = std::max(most, p.mid[i] + tick);
        least = std::min(least, p.mid[i] - tick);
        weighted += minuteWeight(i) * p.mid[i];
        weights += minuteWeight(i);
    }
    DayBar b{date, open, clampPrice(most, down, up), std::max<std::int32_t>(1, clampPrice(least, down, up)), close, 0, 0, 0, 0};
    b.high = std::max({b.high, open, close});
    b.low = std::min({b.low, open, close});
    // Some 260,000 yuan of lots per trade at this price, give or take.
    SplitMix64 r(seed);
    b.volume = std::max<std::int64_t>(1, static_cast<std::int64_t>((p.continuous + 3) * 260000.0 / std::max(close, 1) *
                                                                    (600 + r.below(800)) / 1000));
    b.amount = std::floor(static_cast<double>(b.volume) * std::clamp(weighted / weights, double(b.low), double(b.high)) + 0.5);
    return b;
}

DayBar quietBar(std::uint32_t date, std::int32_t prevClose, std::int32_t open, std::int32_t close, bool liquid,
                std::uint64_t seed) {
    SplitMix64 r(seed);
    const std::int32_t up = upperLimit(prevClose), down = lowerLimit(prevClose);
    DayBar b{date, open, 0, 0, close, 0, 0, 0, 0};
    const double reach = prevClose * 0.012;
    b.high = clampPrice(std::max(open, close) + reach * (r.below(1000) / 1000.0), down, up);
    b.low = std::max<std::int32_t>(1, clampPrice(std::min(open, close) - reach * (r.below(1000) / 1000.0), down, up));
    // About what the trade generator gives: its trade count times some 260,000 yuan of
    // lots per trade at this price.
    const double trades = liquid ? 7250 : 700;
    b.volume = std::max<std::int64_t>(1, static_cast<std::int64_t>(trades * 260000.0 / std::max(close, 1) *
                                                                      (600 + r.below(800)) / 1000));
    b.amount = static_cast<double>(b.volume) * ((b.open + b.high + b.low + b.close) / 4.0);
    return b;
}

std::vector<std::uint32_t> tradingDaysBefore(int date, int count) {
    std::vector<std::uint32_t> days;
    int z = civil::daysFromCivil(date / 10000, date / 100 % 100, date % 100);
    while (static_cast<int>(days.size()) < count) {
        --z;
        if (civil::weekdayFromDays(z) < 5) days.push_back(static_cast<std::uint32_t>(civil::yyyymmddFromDays(z)));
    }
    std::reverse(days.begin(), days.end());
    return days;
}

int tradingDayNumber(std::uint32_t date) {
    constexpr int kMonday = civil::daysFromCivil(1980, 1, 7);
    const int z = civil::daysFromCivil(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                                       static_cast<int>(date % 100)) - kMonday;
    return z / 7 * 5 + std::min(z % 7, 5);
}
