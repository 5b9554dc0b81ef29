// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis files built from hand-made replay tables.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AnalysisData.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "TableFile.h"

namespace {

// A replay table with the given stocks: code, name, net flow (col 42), DDX, DMD, the four
// class nets (94..97), float shares and band value; "-" leaves a stock unreplayed.
struct Stock {
    const char* code;
    const char* name;
    double flow, ddx, dmd, superLarge, large, medium, small;
    bool replayed = true;
};

TextGrid replay(std::initializer_list<Stock> stocks) {
    TextGrid t(kQuoteColumnCount, 2);
    t.setCell(1, 1, "代 码");
    for (const Stock& s : stocks) {
        const int r = t.rowCount();
        t.setRowCount(r + 1);
        t.setCell(0, r, std::to_string(r - 1));
        t.setCell(1, r, s.code);
        t.setCell(2, r, s.name);
        t.setCell(15, r, "52000");
        t.setCell(35, r, "6.5");
        if (!s.replayed) continue;
        t.setCell(42, r, numbers::formatFixed(s.flow, 0));
        t.setCell(43, r, numbers::formatFixed(s.ddx, 2));
        t.setCell(44, r, numbers::formatFixed(s.dmd, 2));
        const double classes[4] = {s.superLarge, s.large, s.medium, s.small};
        for (int k = 0; k < 4; ++k) t.setCell(94 + k, r, numbers::formatFixed(classes[k], 0));
        t.setCell(135, r, "100");
    }
    return t;
}

TextGrid directory() {
    TextGrid d(8, 3);
    const char* rows[][8] = {{"000001", "深发展A", "SFZA", "5.2", "广东", "银行", "", "98000"},
                             {"600489", "中金黄金", "ZJHJ", "3.1", "北京", "有色金属", "", "5000"},
                             {"002155", "辰州矿业", "CZKY", "6.5", "湖南", "黄金", "", "52000"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) d.setCell(c, r, rows[r][c]);
    return d;
}

}  // namespace

TEST(AnalysisData, TwoDaysThreeStocksOneMissing) {
    const TextGrid today = replay({{"600489", "中金黄金", 1234567, 1.5, 12.3, 500000, 200000, -100000, 50000},
                                   {"000001", "深发展A", -25000, -0.75, 8, -10000, 0, 5000, -20000},
                                   {"999999", "上证指数", 0, 0, 0, 0, 0, 0, 0, false},
                                   {"002155", "辰州矿业", 10000, 2, 20, 30000, 40000, 0, 0}});
    const TextGrid yesterday = replay({{"600489", "中金黄金", 100000, 0.5, 10, 10000, 20000, 0, 0},
                                       {"002155", "辰州矿业", 0, 0, 0, 0, 0, 0, 0, false}});
    const AnalysisTables t =
        BuildAnalysisTables({{QDate(2026, 12, 11), &today}, {QDate(2026, 12, 10), &yesterday}}, directory());

    // The summary files: a row per stock replayed today, the newest day first.
    ASSERT_EQ(t.hz.rowCount(), 2 + 3);
    ASSERT_EQ(t.hz.columnCount(), 5);
    EXPECT_EQ(t.hz.cell(3, 0), "2026-12-11");
    EXPECT_EQ(t.hz.cell(4, 0), "2026-12-10");
    EXPECT_EQ(t.hz.cell(1, 1), "代码");
    EXPECT_EQ(t.hz.row(2), (TextGrid::Row{"1", "600489", "中金黄金", "123.46", "10.00"}));
    EXPECT_EQ(t.hz.row(3), (TextGrid::Row{"2", "000001", "深发展A", "-2.50", ""})) << "missing yesterday: blank";
    EXPECT_EQ(t.hz.row(4), (TextGrid::Row{"3", "002155", "辰州矿业", "1.00", ""})) << "not replayed yesterday";
    EXPECT_EQ(t.ddx.row(2), (TextGrid::Row{"1", "600489", "中金黄金", "1.50", "0.50"}));
    EXPECT_EQ(t.dmd.row(3), (TextGrid::Row{"2", "000001", "深发展A", "8.00", ""}));

    // The detail file: four columns a day.
    ASSERT_EQ(t.fj.columnCount(), 3 + 8);
    EXPECT_EQ(t.fj.cell(3, 0), "2026-12-11");
    EXPECT_EQ(t.fj.cell(7, 0), "2026-12-10");
    EXPECT_EQ(t.fj.cell(4, 1), "大户");
    EXPECT_EQ(t.fj.row(2), (TextGrid::Row{"1", "600489", "中金黄金", "50.000", "20.000", "-10.000", "5.000", "1.000",
                                           "2.000", "0.000", "0.000"}));

    // The other-data file: today, five-day sums over the days present, sorted by code.
    ASSERT_EQ(t.qt.columnCount(), 17);
    EXPECT_EQ(t.qt.cell(16, 1), "行业");
    EXPECT_EQ(t.qt.cell(1, 2), "000001");
    EXPECT_EQ(t.qt.cell(1, 3), "002155");
    EXPECT_EQ(t.qt.cell(1, 4), "600489");
    EXPECT_EQ(t.qt.row(4), (TextGrid::Row{"3", "600489", "中金黄金", "123.46", "1.50", "12.30", "50.000", "20.000",
                                           "-10.000", "5.000", "133.46", "2.00", "11.15", "73.00", "52000", "6.5",
                                           "有色金属"}));
    EXPECT_EQ(t.qt.cell(12, 2), "8.00") << "the mean of the one day present";
}

TEST(AnalysisData, FilesFromTheNewestSavedReplays) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    std::filesystem::create_directories(root / "zijin");
    // Six days saved, five used; a compact file and a stray name are ignored.
    for (int day = 5; day <= 10; ++day) {
        const TextGrid t = replay({{"600489", "中金黄金", 10000.0 * day, 0.1 * day, static_cast<double>(day), 0, 0, 0, 0}});
        ASSERT_TRUE(writeTableFile(t, root / "zijin" / ("202612" + numbers::formatInt("%.02d", day) + "all.bin")).isOk());
    }
    ASSERT_TRUE(writeTableFile(TextGrid(1, 1), root / "zijin" / "20261211.bin").isOk());
    ASSERT_TRUE(writeTableFile(TextGrid(1, 1), root / "zijin" / "notes-all.bin").isOk());
    std::vector<QDate> used;
    ASSERT_TRUE(BuildAnalysisData(root, 5, &used).isOk());
    ASSERT_EQ(used.size(), 5u);
    EXPECT_EQ(used.front(), QDate(2026, 12, 10));
    EXPECT_EQ(used.back(), QDate(2026, 12, 6));
    TextGrid qt(0, 0), hz(0, 0);
    ASSERT_TRUE(readTableFile(root / "hskqt.bin", qt).isOk());
    ASSERT_TRUE(readTableFile(root / "hskhz.bin", hz).isOk());
    EXPECT_EQ(hz.columnCount(), 8);
    EXPECT_EQ(hz.cell(3, 2), "10.00");
    EXPECT_EQ(hz.cell(7, 2), "6.00");
    EXPECT_EQ(qt.cell(10, 2), "40.00") << "five days of 10 + 9 + 8 + 7 + 6 万";
    for (const char* file : kAnalysisFiles) EXPECT_TRUE(std::filesystem::exists(root / file)) << file;

    QTemporaryDir empty;
    EXPECT_FALSE(BuildAnalysisData(empty.path().toStdString(), 10).isOk());
}
