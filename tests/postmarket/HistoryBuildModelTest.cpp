// SPDX-License-Identifier: GPL-3.0-or-later
// The history build's words for people: how long, and which days it offers.
#include <gtest/gtest.h>

#include "HistoryBuildModel.h"

TEST(HistoryBuild, TimesAreToldInHoursAndMinutes) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 s"},           {12.4, "12 s"},        {59.6, "1 min 00 s"},       {250, "4 min 10 s"},
                 {3600, "1 h 00 min"}, {11100, "3 h 05 min"}, {174999.4, "2 d 0 h"}, {-5, "0 s"}};
    for (const auto& c : cases) EXPECT_EQ(HistoryBuildModel::durationText(c.seconds), c.text) << c.seconds;
}

TEST(HistoryBuild, TheWindowOffersTheLastTwentyTradingDays) {
    // A Sunday, a Monday and a Wednesday: up to the last weekday before it, twenty weekdays.
    const struct {
        QDate today, from, to;
    } cases[] = {{QDate(2026, 12, 13), QDate(2026, 11, 16), QDate(2026, 12, 11)},
                 {QDate(2026, 12, 14), QDate(2026, 11, 16), QDate(2026, 12, 11)},
                 {QDate(2026, 12, 16), QDate(2026, 11, 18), QDate(2026, 12, 15)}};
    for (const auto& c : cases) {
        const HistoryRange r = DefaultHistoryRange(c.today);
        EXPECT_EQ(r.from, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(r.to, c.to) << c.today.toString().toStdString();
    }
}
