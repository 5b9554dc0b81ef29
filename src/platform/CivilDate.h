// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Proleptic Gregorian dates as day counts from 1970-01-01 and back (Howard Hinnant's
// days-from-civil algorithms): exact for every date, no time zone, no library calls.
namespace civil {

constexpr int daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The date of a day count as the number yyyymmdd.
constexpr int yyyymmddFromDays(int days) {
    days += 719468;
    const int era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = days - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2);
    return y * 10000 + m * 100 + d;
}

// The number yyyymmdd of a date that has year(), month() and day(), as QDate has.
template <class Date>
constexpr std::uint32_t yyyymmdd(const Date& date) {
    return static_cast<std::uint32_t>(date.year() * 10000 + date.month() * 100 + date.day());
}

// Whether a yyyymmdd number names a real date of the years the markets can have traded
// (1990 to 2199); the day arithmetic above is exact there, without overflow.
constexpr bool isMarketDate(long long yyyymmdd) {
    const long long year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    if (year < 1990 || year > 2199 || month < 1 || month > 12 || day < 1) return false;
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// 1970-01-01 was a Thursday; 0 = Monday.
constexpr int weekdayFromDays(int days) { return ((days % 7) + 10) % 7; }

static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(1899, 12, 30) == -25569);
static_assert(yyyymmddFromDays(daysFromCivil(2024, 2, 29)) == 20240229);
static_assert(isMarketDate(20240229) && !isMarketDate(20230229) && !isMarketDate(19891231) && !isMarketDate(99999999));

}  // namespace civil
