// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

#include "Numbers.h"
#include "TdxsimProcess.h"

// The flow columns of one row as the order classes and buckets define them, booked on
// their own: every sum exact, in thousandths of a yuan (a trade's amount is its price in
// thousandths times its shares) or of a share, shown as the whole number it rounds to.
class ReferenceRow {
public:
    explicit ReferenceRow(float floatShares) : m_floatShares(floatShares) {}

    void book(const GroundTruthTrade& t) {
        const long long shares = static_cast<long long>(t.volume) * 100;
        const long long amount = shares * t.price;  // thousandths of a yuan
        const int hhmm00 = (t.second / 3600 * 100 + t.second / 60 % 60) * 100;
        // 11:30 and the lunch break count to the morning's last half hour.
        const int ends[] = {100000, 103000, 110000, 130000, 133000, 140000, 143000};
        int bucket = 0;
        while (bucket < 7 && hhmm00 >= ends[bucket]) ++bucket;
        ++m_counts[135];
        if (t.side == 2) {
            m_sums[134] += amount;
            return;
        }
        const bool buy = t.side == 0;
        const int k = amount <= 100'000'000 ? 3 : amount <= 500'000'000 ? 2 : amount <= 1'000'000'000 ? 1 : 0;
        const long long sign = buy ? 1 : -1;
        const int base = 46 + 6 * bucket;
        m_sums[42] += sign * amount;
        m_sums[base] += sign * amount;
        if (k <= 1) {
            m_sums[base + 1] += sign * shares * 1000;
            m_sums[base + 2] += sign * shares * 1000;
            m_sums[base + 3] += sign * amount;
            m_sums[base + 4] += sign * amount;
            ++m_counts[base + 5];
        }
        m_sums[94 + k] += sign * amount;
        m_sums[(buy ? 118 : 122) + k] += amount;
        m_sums[(buy ? 126 : 130) + k] += shares * 1000;
    }

    // The text a cell of the row should hold.
    std::string text(int column) const {
        if (column == 43 || column == 6) {
            const double net = static_cast<double>(sum(126) + sum(127) - sum(130) - sum(131)) / 1000.0;
            return m_floatShares > 0 ? numbers::formatFloat("0.00", net / m_floatShares) : "0.00";
        }
        if (column == 44 || column == 7) {
            int big = 0;
            for (int b = 0; b < 8; ++b) big += count(51 + 6 * b);
            return count(135) ? numbers::formatFloat("0.00", big * 100.0 / count(135)) : "0.00";
        }
        if (column == 5) return numbers::formatFloat("0", static_cast<double>(whole(sum(42))) / 10000.0);
        if (column == 135 || (column >= 51 && column <= 93 && (column - 51) % 6 == 0))
            return std::to_string(count(column));
        return std::to_string(whole(sum(column)));
    }

private:
    static long long whole(long long thousandths) {
        return thousandths >= 0 ? (thousandths + 500) / 1000 : -((-thousandths + 500) / 1000);
    }
    long long sum(int column) const { return m_sums.count(column) ? m_sums.at(column) : 0; }
    int count(int column) const { return m_counts.count(column) ? m_counts.at(column) : 0; }

    float m_floatShares;
    std::map<int, long long> m_sums;
    std::map<int, int> m_counts;
};
