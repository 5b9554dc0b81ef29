// SPDX-License-Identifier: GPL-3.0-or-later
#include "TickJoin.h"

#include <algorithm>

namespace {

bool sameTrade(const TTDX_DEALInfo& a, const TTDX_DEALInfo& b) {
    // Packed fields are read by value.
    return std::uint16_t{a.Time} == std::uint16_t{b.Time} && std::int32_t{a.Price} == std::int32_t{b.Price} &&
           std::int32_t{a.Volume} == std::int32_t{b.Volume} && std::uint16_t{a.Side} == std::uint16_t{b.Side};
}

}  // namespace

void TickJoin::begin() {
    m_fetching = true;
    m_windows = 0;
    m_collected.clear();
}

void TickJoin::abandon() {
    m_fetching = false;
    m_collected.clear();
}

void TickJoin::reset() {
    abandon();
    m_tail.clear();
    m_booked = 0;
}

std::optional<std::size_t> TickJoin::joinPoint(bool reachesStart) const {
    const std::size_t n = m_tail.size();
    if (n == 0 || m_collected.size() < n) return std::nullopt;
    // A tail shorter than kTail is the whole day booked: it can only stand at the start.
    const bool wholeDay = n < kTail;
    std::optional<std::size_t> found;
    for (std::size_t end = n; end <= m_collected.size(); ++end) {
        if (wholeDay && (!reachesStart || end != n)) break;
        if (!std::equal(m_tail.begin(), m_tail.end(), m_collected.begin() + static_cast<long>(end - n), sameTrade))
            continue;
        if (found) return std::nullopt;  // two places: no telling which is the one
        found = end;
    }
    return found;
}

TickJoin::Step TickJoin::finish(bool afresh, std::size_t from, const char* why) {
    Step step;
    step.done = true;
    step.afresh = afresh;
    step.rejoined = why;
    step.trades.assign(m_collected.begin() + static_cast<long>(from), m_collected.end());
    if (afresh) m_booked = 0;
    m_booked += step.trades.size();
    if (afresh || !step.trades.empty()) {
        // The new tail: the last kTail trades of what is booked now.
        std::vector<TTDX_DEALInfo> tail = afresh ? std::vector<TTDX_DEALInfo>{} : m_tail;
        tail.insert(tail.end(), step.trades.begin(), step.trades.end());
        if (tail.size() > kTail) tail.erase(tail.begin(), tail.end() - static_cast<long>(kTail));
        m_tail = std::move(tail);
    }
    if (*why) ++m_rejoins;
    m_fetching = false;
    m_collected.clear();
    return step;
}

TickJoin::Step TickJoin::take(std::uint32_t start, std::span<const TTDX_DEALInfo> window) {
    if (!m_fetching) return {};
    ++m_windows;
    // The window goes before the newer ones already in.
    m_collected.insert(m_collected.begin(), window.begin(), window.end());
    // Minutes run forward through the day (from the last trade booked on), and no reply
    // holds more than a window; a day has at most kMostWindows of them.
    const bool inOrder = std::is_sorted(m_collected.begin(), m_collected.end(),
                                        [](const TTDX_DEALInfo& a, const TTDX_DEALInfo& b) {
                                            return std::uint16_t{a.Time} < std::uint16_t{b.Time};
                                        });
    if (!inOrder || window.size() > kWindow || m_windows > kMostWindows) {
        // Nothing of it is booked, and the rows stay as they are; the next fetch takes the
        // whole day afresh.
        m_tail.clear();
        m_booked = 0;
        ++m_rejoins;
        abandon();
        Step step;
        step.done = true;
        step.rejoined = inOrder ? "more ticks than a reply or a day holds" : "time runs backwards in the ticks";
        return step;
    }
    const bool full = window.size() == kWindow;
    if (!m_tail.empty())
        if (const std::optional<std::size_t> end = joinPoint(!full)) return finish(false, *end, "");
    if (full) {
        Step step;
        step.older = start + kWindow;
        return step;
    }
    // The whole day is in: the first fetch, or one that does not join what is booked.
    return finish(true, 0, m_tail.empty() ? "" : "the ticks do not join those booked");
}
