// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ReplyRecords.h"

// Finding one past day's bar of a stock (and the close of the trading day before it) among
// its day lines in a few requests, however far back the day lies. The server counts day
// lines back from its newest (offset 0); a day's offset is at most the weekdays after it up
// to the newest day, and smaller by the holidays and the days the stock did not trade. So
// the first window reaches from that many weekdays back to a margin newer, which holds the
// day in one request unless the stock missed unusually many days; each reply's dates then
// say how far off the offset was, and the next window is asked from there.
class DayBarSeek {
public:
    struct Window {
        std::uint32_t start = 0, count = 0;
        bool operator==(const Window&) const = default;
    };
    static constexpr std::uint32_t kMostDays = 800;  // day lines a reply holds at most
    static constexpr int kMostRequests = 12;         // then the day is given up as not found

    // The bar of `date` (yyyymmdd) when the newest day line the server may have is `newest`
    // (today, yyyymmdd), which is not before the date.
    DayBarSeek(std::uint32_t date, std::uint32_t newest);

    // The window to ask for first.
    Window first() const { return m_first; }
    // The reply to the window asked: its day lines, oldest first. The next window to ask
    // for, or nothing when the search is over (found(), or the stock has no bar that day).
    std::optional<Window> next(const Window& asked, std::span<const TTDX_DAYInfo> days);

    bool found() const { return m_bar.has_value(); }
    const std::optional<TTDX_DAYInfo>& bar() const { return m_bar; }
    // The close of the day line before the bar; nothing when the bar is the stock's first.
    std::optional<float> prevClose() const { return m_prevClose; }
    int requests() const { return m_requests; }

private:
    // The window after a reply, whatever the requests so far.
    std::optional<Window> after(const Window& asked, std::span<const TTDX_DAYInfo> days);

    std::uint32_t m_date;
    Window m_first;
    std::optional<TTDX_DAYInfo> m_bar;
    std::optional<float> m_prevClose;
    bool m_wantPrevious = false;  // the bar is in; the day line before it is asked for
    int m_requests = 1;
};
