// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayBarSeek.h"

#include <algorithm>

#include "CivilDate.h"

namespace {

int dayCount(std::uint32_t yyyymmdd) {
    return civil::daysFromCivil(static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100),
                                static_cast<int>(yyyymmdd % 100));
}

// Weekdays among the day counts 0 .. n - 1: day 0 (1970-01-01) was a Thursday.
std::int64_t weekdaysBefore(std::int64_t n) {
    constexpr int kInWeekFromThursday[] = {0, 1, 2, 2, 2, 3, 4};
    return 5 * (n / 7) + kInWeekFromThursday[n % 7];
}

// The weekdays d with a < d <= b.
std::uint32_t weekdaysAfter(std::uint32_t a, std::uint32_t b) {
    const std::int64_t from = dayCount(a), to = dayCount(b);
    return to <= from ? 0 : static_cast<std::uint32_t>(weekdaysBefore(to + 1) - weekdaysBefore(from + 1));
}

// A window of `count` day lines whose newest is at offset `start`, at most a reply's worth.
DayBarSeek::Window window(std::uint32_t start, std::uint32_t count) {
    return {start, std::clamp<std::uint32_t>(count, 1, DayBarSeek::kMostDays)};
}

}  // namespace

DayBarSeek::DayBarSeek(std::uint32_t date, std::uint32_t newest) : m_date(date) {
    // The day's offset is at most the weekdays after it; a margin of 5 and 6 % of them covers
    // holidays (some 4 % of the weekdays) and a stock's days without trading.
    const std::uint32_t weekdays = weekdaysAfter(m_date, newest);
    const std::uint32_t margin = 5 + weekdays * 6 / 100;
    const std::uint32_t start = weekdays > margin ? weekdays - margin : 0;
    // Down to one past the largest offset: the day before it.
    const std::uint32_t count = std::min(weekdays - start + 2, kMostDays);
    m_first = window(weekdays + 2 - count, count);
}

std::optional<DayBarSeek::Window> DayBarSeek::next(const Window& asked, std::span<const TTDX_DAYInfo> days) {
    if (m_wantPrevious) {
        if (!days.empty()) m_prevClose = days.back().Close;
        return std::nullopt;
    }
    const std::optional<Window> following = after(asked, days);
    if (!following || m_requests >= kMostRequests) return std::nullopt;
    ++m_requests;
    return following;
}

std::optional<DayBarSeek::Window> DayBarSeek::after(const Window& asked, std::span<const TTDX_DAYInfo> days) {
    const auto n = static_cast<std::uint32_t>(days.size());
    for (std::uint32_t i = 1; i < n; ++i)
        if (days[i].Date <= days[i - 1].Date) return std::nullopt;  // not a stock's day lines in order
    for (std::uint32_t i = 0; i < n; ++i) {
        if (days[i].Date != m_date) continue;
        m_bar = days[i];
        if (i > 0) m_prevClose = days[i - 1].Close;
        // The oldest of a full window: the day line before it is one further back.
        if (i > 0 || n < asked.count) return std::nullopt;
        m_wantPrevious = true;
        return window(asked.start + n, 1);
    }
    if (n == 0) {
        // Fewer day lines than the offset: halfway nearer, the stock's oldest ones say where
        // the day lies, if it has it at all.
        if (asked.start == 0) return std::nullopt;
        return window(asked.start > 2 * kMostDays ? asked.start / 2 : 0, kMostDays);
    }
    if (days.back().Date < m_date) {
        // All older: the day is at most the weekdays from the newest of them newer.
        const std::uint32_t back = weekdaysAfter(days.back().Date, m_date);
        const std::uint32_t start = asked.start > back ? asked.start - back : 0;
        return window(start, asked.start - start + 1);
    }
    if (days.front().Date > m_date) {
        // All newer: a short window means there is nothing older; else the day is at most the
        // weekdays from it to the oldest of them further back.
        if (n < asked.count) return std::nullopt;
        return window(asked.start + n, weekdaysAfter(m_date, days.front().Date) + 2);
    }
    return std::nullopt;  // between two day lines of the stock: it did not trade that day
}
