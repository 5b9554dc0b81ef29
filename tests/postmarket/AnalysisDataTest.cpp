// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis files built from hand-made replay tables and fund-flow history days.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AnalysisData.h"
#include "CodeIndex.h"
#include "FlowDatabase.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "StockDirectory.h"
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

// A range takes each day from the history when it holds it, else from its saved replay,
// and writes the files a build of the same days from saved replays alone would write.
TEST(AnalysisData, ARangeTakesTheHistorysDaysAndTheSavedReplaysOfTheOthers) {
    const TextGrid dir = directory();
    TIntegerHash index;
    indexStockDirectory(dir, index);
    // Day d's replay, in code order, with the directory's float shares and band values as a
    // replay copies them.
    const auto day = [&](int d) {
        TextGrid t = replay({{"000001", "深发展A", -2500.0 * d, -0.1 * d, 8, -1000.0 * d, 0, 500, -2000},
                             {"002155", "辰州矿业", 1e4, 2, 20, 3e4, 4e4, 0, 0, d != 9},
                             {"600489", "中金黄金", 123456.0 * d, 1.5, 12.3 + d, 5e5, 2e5, -1e5, 5e4 * d}});
        for (int r = 2; r < t.rowCount(); ++r) CopyDirectoryColumns(dir, index, t, r);
        return t;
    };
    const auto save = [](const std::filesystem::path& root, const TextGrid& t, int d) {
        ASSERT_TRUE(writeTableFile(t, root / "zijin" / ("202612" + numbers::formatInt("%.02d", d) + "all.bin")).isOk());
    };
    QTemporaryDir rangeFolder, savedFolder;
    const std::filesystem::path range = rangeFolder.path().toStdString(), saved = savedFolder.path().toStdString();
    for (const auto& root : {range, saved}) {
        std::filesystem::create_directories(root / "zijin");
        ASSERT_TRUE(writeTableFile(dir, root / "band.bin").isOk());
    }
    // The history holds the 9th to the 11th and the 14th; the 8th and the 11th are saved
    // too, the 11th differently (the history's day wins).
    std::unique_ptr<FlowDatabase> db;
    ASSERT_TRUE(FlowDatabase::open(FlowDatabase::file(range), db).isOk());
    for (const int d : {9, 10, 11, 14}) ASSERT_TRUE(db->writeDay(FlowRowsOfTable(day(d), 20261200 + d, "replay")).isOk());
    db.reset();
    save(range, day(8), 8);
    save(range, day(12), 11);
    for (const int d : {8, 9, 10, 11}) save(saved, day(d), d);

    std::vector<AnalysisSourceDay> used;
    ASSERT_TRUE(BuildAnalysisDataOfRange(range, QDate(2026, 12, 7), QDate(2026, 12, 11), &used).isOk());
    ASSERT_EQ(used.size(), 4u);
    EXPECT_EQ(used[0].day, QDate(2026, 12, 11));
    EXPECT_EQ(used[0].source, AnalysisSourceDay::History);
    EXPECT_EQ(used[2].day, QDate(2026, 12, 9));
    EXPECT_EQ(used[3].day, QDate(2026, 12, 8));
    EXPECT_EQ(used[3].source, AnalysisSourceDay::SavedReplay);
    ASSERT_TRUE(BuildAnalysisData(saved, 10).isOk());
    for (const char* file : kAnalysisFiles) {
        TextGrid fromRange(0, 0), fromSaved(0, 0);
        ASSERT_TRUE(readTableFile(range / file, fromRange).isOk());
        ASSERT_TRUE(readTableFile(saved / file, fromSaved).isOk());
        ASSERT_EQ(fromRange.rowCount(), fromSaved.rowCount()) << file;
        for (int r = 0; r < fromSaved.rowCount(); ++r) EXPECT_EQ(fromRange.row(r), fromSaved.row(r)) << file << " row " << r;
    }

    EXPECT_FALSE(BuildAnalysisDataOfRange(range, QDate(2026, 12, 1), QDate(2026, 12, 5)).isOk()) << "no day in range";
}
