// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CivilDate.h"
#include "DayFile.h"
#include "DayFileWriter.h"
#include "FileIo.h"

namespace {

// Dates are yyyymmdd integers. Volume and amount are fixed, so the text line of each day can be
// predicted.
TTDX_DAYInfo day(std::uint32_t date, float open, float high, float low, float close) {
    TTDX_DAYInfo d{};
    d.Date = date;
    d.Open = open;
    d.High = high;
    d.Low = low;
    d.Close = close;
    d.Volume = 123456;
    d.Amount = 98765432.0f;
    return d;
}

// n days from 2026-01-01 on, a day apart.
std::vector<TTDX_DAYInfo> days(int n) {
    std::vector<TTDX_DAYInfo> out;
    for (int i = 0; i < n; ++i) {
        // Each step goes through a civil day count, so month ends roll over correctly. Day i
        // closes at 10.2 + i.
        const auto date = static_cast<std::uint32_t>(civil::yyyymmddFromDays(civil::daysFromCivil(2026, 1, 1) + i));
        out.push_back(day(date, 10.0f + i, 10.5f + i, 9.5f + i, 10.2f + i));
    }
    return out;
}

// The temporary folder is removed with its contents when the fixture ends. memTxt collects the
// text lines of every write.
struct DayFiles : ::testing::Test {
    QTemporaryDir folder;
    std::vector<std::string> memTxt;
    std::filesystem::path root() const { return folder.path().toStdString(); }
    // WriteDayFile puts code 600489SH into data/600489.dat under the root.
    std::filesystem::path file() const { return root() / "data" / "600489.dat"; }
    DayFileOutcome write(const std::vector<TTDX_DAYInfo>& d, std::optional<std::string> shares = "98000") {
        return WriteDayFile(root(), "600489SH", d, shares, memTxt);
    }
    std::uintmax_t size() const { return std::filesystem::file_size(file()); }
};

}  // namespace

TEST_F(DayFiles, AHundredDaysMakeNinetyNineRecords) {
    int pumps = 0;
    const std::vector<TTDX_DAYInfo> reply = days(100);
    // The callback runs once per reply day, 100 times in all, and memTxt gains one line per day,
    // including the day that yields no record.
    const DayFileOutcome out = WriteDayFile(root(), "600489SH", reply, std::string("98000"), memTxt, [&] { ++pumps; });
    EXPECT_EQ(out.kind, DayFileOutcome::Written);
    EXPECT_EQ(out.records, 99);
    EXPECT_EQ(pumps, 100);
    ASSERT_EQ(memTxt.size(), 100u);
    EXPECT_EQ(memTxt[0], "20260101:600489:10.00:10.50:9.50:10.20:123456:98765432");

    TDataFile f(file().string());
    ASSERT_EQ(f.GetCount(), 99);
    // The oldest reply day only supplies the previous close for the next day, so 100 days give 99
    // records.
    const DayRecord first = readDayRecord(f.GetRecord(0));
    EXPECT_FLOAT_EQ(first.PrevClose, 10.2f) << "the dropped day's close";
    EXPECT_FLOAT_EQ(first.Close, 11.2f);
    // The stored figures are rounded to two decimals: 9.8039 becomes 9.8, and 9.5238 becomes 9.52.
    EXPECT_FLOAT_EQ(first.ChangePct, 9.8f);       // (11.2 - 10.2) / 10.2 * 100
    EXPECT_FLOAT_EQ(first.Amplitude, 9.52f);      // (11.5 - 10.5) / 10.5 * 100
    EXPECT_FLOAT_EQ(first.FloatShares, 98000.0f);
    // Dates are stored as day numbers counted from 1899-12-30, which is day 0.
    EXPECT_DOUBLE_EQ(first.Date, DayNumber(2026, 1, 2));
    EXPECT_EQ(first.Reserved, 0u);
}

TEST_F(DayFiles, TheNormalCasesReplaceOrKeepTheOldFile) {
    ASSERT_EQ(write(days(5)).records, 4);
    EXPECT_EQ(write(days(2)).kind, DayFileOutcome::Written);
    EXPECT_EQ(size(), 0u) << "two days: an empty file";
    ASSERT_EQ(write(days(5)).records, 4);
    // Nothing here deletes a file: a reply of one day, or a code the directory does not
    // know, leaves it as it was.
    EXPECT_EQ(write(days(1)).kind, DayFileOutcome::Skipped);
    EXPECT_EQ(size(), 4u * 52);
    // With no share count, the write is skipped and the file is left as it was.
    EXPECT_EQ(write(days(5), std::nullopt).kind, DayFileOutcome::Skipped) << "a code the directory does not know";
    EXPECT_EQ(size(), 4u * 52);
    EXPECT_DOUBLE_EQ(DayNumber(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(DayNumber(2000, 3, 1), 36586.0);
}

TEST_F(DayFiles, AReplyThatCannotBeConvertedKeepsThePreviousFile) {
    ASSERT_EQ(write(days(5)).records, 4);
    std::string before;
    ASSERT_TRUE(fileio::readFile(file(), before).isOk());
    std::vector<TTDX_DAYInfo> zeroLow = days(5);
    zeroLow[3].Low = 0;
    // Shares given as "n/a", or a day with a zero low, cannot be converted. The outcome is KeptOld
    // with a message, and the file's bytes stay the same.
    for (const auto& [reply, shares] : {std::pair{days(6), std::string("n/a")}, {zeroLow, std::string("98000")}}) {
        const DayFileOutcome out = write(reply, shares);
        EXPECT_EQ(out.kind, DayFileOutcome::KeptOld);
        EXPECT_FALSE(out.error.empty());
        std::string after;
        ASSERT_TRUE(fileio::readFile(file(), after).isOk());
        EXPECT_EQ(after, before);
    }
}

// What a lying server sends: each is refused and the file stays byte for byte.
TEST_F(DayFiles, AnUnsoundReplyOrAnotherStocksDaysNeverReplaceTheFile) {
    ASSERT_EQ(write(days(10)).records, 9);
    std::string before;
    ASSERT_TRUE(fileio::readFile(file(), before).isOk());
    // Takes a copy of the days, applies one change, and returns the altered copy.
    const auto with = [](std::vector<TTDX_DAYInfo> d, auto change) {
        change(d);
        return d;
    };
    const struct {
        const char* what;
        std::vector<TTDX_DAYInfo> reply;
    } cases[] = {
        {"dates out of order", with(days(10), [](auto& d) { std::swap(d[3], d[4]); })},
        {"a date twice", with(days(10), [](auto& d) { d[5].Date = d[4].Date; })},
        {"an impossible date", with(days(10), [](auto& d) { d[9].Date = 20261341; })},
        {"a date before the markets", with(days(10), [](auto& d) { d[0].Date = 19800101; })},
        {"a negative price", with(days(10), [](auto& d) { d[2].Close = -1; })},
        {"a high below the low", with(days(10), [](auto& d) { d[2].High = 1; })},
        {"a negative volume", with(days(10), [](auto& d) { d[2].Volume = -5; })},
        {"another stock's closes on the same days", with(days(10), [](auto& d) {
             // The days stay in order with high above low, yet their closes differ from the stored
             // ones on the same dates.
             for (TTDX_DAYInfo& x : d) x.Close += 3.5f, x.High += 3.5f;
         })},
    };
    for (const auto& c : cases) {
        const DayFileOutcome out = write(c.reply);
        EXPECT_EQ(out.kind, DayFileOutcome::KeptOld) << c.what;
        EXPECT_FALSE(out.error.empty()) << c.what;
        std::string after;
        ASSERT_TRUE(fileio::readFile(file(), after).isOk());
        EXPECT_EQ(after, before) << c.what;
    }
    // Newer days that agree where they overlap replace it.
    std::vector<TTDX_DAYInfo> later = days(15);
    // Days 5 through 14 overlap the stored days 5 through 9 and agree with them, so they replace
    // the file: 10 days give 9 records.
    later.erase(later.begin(), later.begin() + 5);
    EXPECT_EQ(write(later).records, 9);
}
