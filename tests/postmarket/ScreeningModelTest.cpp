// SPDX-License-Identifier: GPL-3.0-or-later
// The screening model over hand-made DDX, DMD and other-data files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "PostMarketModel.h"
#include "ScreeningModel.h"
#include "TableFile.h"

namespace {

// A value below every filler's day values (the fillers run from -1 down to -150), so any day a
// special stock is given it, that stock ranks under all the fillers.
constexpr double kLow = -1000;

// A stock of the DDX and DMD files: its five day values in each (from column 3) and its
// column 13 in the other-data file (none: not in it).
struct Stock {
    std::string code, name;
    std::vector<double> ddx, dmd;
    // A nullptr here keeps the stock out of the other-data table altogether; otherTable skips it.
    const char* other = "1";
};

// The header sits in row 1, so the first stock lands in row 2 with serial 1 in column 0. With five
// values, the day values fill columns 3 to 7.
TextGrid dayTable(const std::vector<Stock>& stocks, bool dmd) {
    TextGrid t(8, 2);
    t.setCell(1, 1, "代码");
    for (const Stock& s : stocks) {
        const int r = t.rowCount();
        t.setRowCount(r + 1);
        t.setCell(0, r, std::to_string(r - 1));
        t.setCell(1, r, s.code);
        t.setCell(2, r, s.name);
        const std::vector<double>& values = dmd ? s.dmd : s.ddx;
        // std::to_string writes six decimals, so the model must parse text such as "-1000.000000".
        for (std::size_t k = 0; k < values.size(); ++k) t.setCell(3 + static_cast<int>(k), r, std::to_string(values[k]));
    }
    return t;
}

// Takes the stocks by value so it can sort its own copy. ascending=false writes the codes in
// descending order, which the second test uses to show the lists do not depend on the file's row
// order.
TextGrid otherTable(std::vector<Stock> stocks, bool ascending) {
    std::sort(stocks.begin(), stocks.end(), [&](const Stock& a, const Stock& b) { return (a.code < b.code) == ascending; });
    TextGrid t(20, 2);
    for (const Stock& s : stocks) {
        // Stocks with no other value get no row here, not even an empty one.
        if (!s.other) continue;
        const int r = t.rowCount();
        t.setRowCount(r + 1);
        t.setCell(1, r, s.code);
        t.setCell(2, r, s.name);
        t.setCell(13, r, s.other);
    }
    return t;
}

std::vector<double> five(double v) { return std::vector<double>(5, v); }

// A (甲) tops all ten lists, B (乙) one DDX and one DMD day, C (丙) two DDX days, the
// ST stocks all ten; fillers rank by their number below them.
std::vector<Stock> market(int fillers = 150) {
    // The five special stocks come first. Filler k gets code 001000+k, name 股k and -k-1 on every
    // day, so filler 0 (-1) ranks highest among the fillers and filler 149 lowest.
    std::vector<Stock> s = {
        {"600100", "甲", five(100), five(100), "1000"},
        {"600200", "乙", {100, kLow, kLow, kLow, kLow}, {kLow, 100, kLow, kLow, kLow}, "5000"},
        {"600300", "丙", {100, 100, kLow, kLow, kLow}, five(kLow), "500"},
        {"600400", "ST丁", five(100), five(100), "9000"},
        {"600500", "*st戊", five(100), five(100), "9000"},
    };
    for (int k = 0; k < fillers; ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "%06d", 1000 + k);
        // Filler 0 (code 001000) is the one stock with no other-data row.
        s.push_back({code, "股" + std::to_string(k), five(-k - 1), five(-k - 1), k == 0 ? nullptr : "1"});
    }
    return s;
}

// Members initialise in declaration order. The temporary folder must exist before dir is taken
// from it, and dir before the two table models that read it.
struct ScreeningFixture : ::testing::Test {
    QTemporaryDir folder;
    std::filesystem::path dir{folder.path().toStdString()};
    PostMarketTableModel summary{PostMarketKind::Summary, dir}, other{PostMarketKind::Other, dir};
    TfrmXG_NGModel model{summary, other};

    // Writes the three files the model reads from dir. A failed ASSERT here returns only from
    // save, and gtest still records the failure.
    void save(const std::vector<Stock>& stocks, bool otherAscending = true) {
        ASSERT_TRUE(writeTableFile(dayTable(stocks, false), dir / "hskddx.bin").isOk());
        ASSERT_TRUE(writeTableFile(dayTable(stocks, true), dir / "hskdmd.bin").isOk());
        ASSERT_TRUE(writeTableFile(otherTable(stocks, otherAscending), dir / "hskqt.bin").isOk());
    }
};

// code -> score of a list's data rows.
std::map<std::string, std::string> scores(const TextGrid& list) {
    // Each occurrence of a code appends its score and a space, so a stock listed twice reads "5 5
    // ". Row 0, the header, is skipped.
    std::map<std::string, std::string> out;
    for (int r = 1; r < list.rowCount(); ++r) out[std::string(list.cell(0, r))] += std::string(list.cell(2, r)) + " ";
    return out;
}

// Unlike scores, this keeps row 0 so headers are compared too.
std::vector<TextGrid::Row> rows(const TextGrid& list) {
    std::vector<TextGrid::Row> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.row(r));
    return out;
}

using Lists = std::vector<std::vector<TextGrid::Row>>;
// Snapshots the four lists so whole runs can be compared with one EXPECT_EQ.
Lists lists(const TfrmXG_NGModel& m) { return {rows(m.SG01), rows(m.SG02), rows(m.SG03), rows(m.SG04)}; }

}  // namespace

TEST_F(ScreeningFixture, ScoresCountTheCriteriaAndTheRatioRanksTheTwelve) {
    save(market());
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(model.lastError, "");
    // Every progress bar must have reached 100 by the time the start call returns.
    for (int bar : model.IProgress) EXPECT_EQ(bar, 100);

    const auto sg01 = scores(model.SG01), sg02 = scores(model.SG02), sg03 = scores(model.SG03);
    EXPECT_EQ(sg01.at("600100"), "5 ");
    EXPECT_EQ(sg01.at("600200"), "1 ");
    EXPECT_EQ(sg01.at("600300"), "2 ");
    EXPECT_EQ(sg02.at("600200"), "1 ");
    EXPECT_EQ(sg02.count("600300"), 0u);
    for (const TextGrid* list : {&model.SG01, &model.SG02, &model.SG03, &model.SG04})
        for (int r = 1; r < list->rowCount(); ++r) EXPECT_EQ(list->cell(1, r).find_first_of("sS"), std::string::npos);
    EXPECT_EQ(model.SG01.row(0), (TextGrid::Row{"代码", "名称", "分值"}));
    // Data rows of SG01 are in ascending code order.
    for (int r = 2; r < model.SG01.rowCount(); ++r) EXPECT_LT(model.SG01.cell(0, r - 1), model.SG01.cell(0, r));

    EXPECT_EQ(sg03.at("600100"), "5 5 ") << "once from each list";
    EXPECT_EQ(sg03.at("600300"), "2 ");
    EXPECT_EQ(sg03.count("600200"), 0u);
    EXPECT_EQ(model.SG03.row(model.SG03.rowCount() - 1), (TextGrid::Row{"", "", ""})) << "one empty row ends it";
    EXPECT_EQ(model.SG03.cell(0, model.SG03.rowCount() - 2).empty(), false);

    // A header plus twelve stocks.
    ASSERT_EQ(model.SG04.rowCount(), 13);
    EXPECT_EQ(model.SG04.columnWidth(3), 0) << "the ratio column is hidden";
    // The ratio is the other value over the score: 丙 500/2 = 250.00, 甲 1000/10 = 100.00, filler 46
    // 1/7 = 0.14, filler 45 1/9 = 0.11.
    EXPECT_EQ(model.SG04.row(1), (TextGrid::Row{"600300", "丙", "2", "250.00"}));
    EXPECT_EQ(model.SG04.row(2), (TextGrid::Row{"600100", "甲", "10", "100.00"}));
    // Fillers 46 and 45 miss some top-50 lists (the specials push them out).
    EXPECT_EQ(model.SG04.row(3), (TextGrid::Row{"001046", "股46", "7", "0.14"}));
    EXPECT_EQ(model.SG04.row(4), (TextGrid::Row{"001045", "股45", "9", "0.11"}));
    for (int r = 5; r < 13; ++r) {
        EXPECT_EQ(model.SG04.cell(2, r), "10");
        EXPECT_EQ(model.SG04.cell(3, r), "0.10");
    }
    // Filler 0 has no other value. It ranks below every stock that has one and so falls outside
    // the twelve.
    EXPECT_EQ(scores(model.SG04).count("001000"), 0u) << "the stock missing from the other data ranks last";
    for (int r = 1; r < model.SG04.rowCount(); ++r) EXPECT_FALSE(model.SG04.cell(0, r).empty()) << r;
}

// Runs the same data twice, then with the other-data file in descending order. SG04 must come out
// row for row the same.
TEST_F(ScreeningFixture, TwoRunsAndAnUnsortedOtherDataTableGiveTheSameLists) {
    save(market());
    ASSERT_TRUE(model.pnlStartClick());
    const Lists first = lists(model);
    // Ties everywhere: twelve stocks share the ratio 0.10, whose order the sort's seed fixes.
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(lists(model), first);
    save(market(), false);
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(rows(model.SG04), first[3]);
}

// With two stocks, each list holds only real rows. 乙's ratio is 8/10 = 0.80; 甲 has no other value
// and shows 0.00 below it.
TEST_F(ScreeningFixture, AShortTableGivesOnlyItsRealRowsAndAMissingStockRatioZero) {
    save({{"600100", "甲", five(3), five(3), nullptr}, {"600200", "乙", five(2), five(2), "8"}});
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(rows(model.SG01), (std::vector<TextGrid::Row>{{"代码", "名称", "分值"}, {"600100", "甲", "5"}, {"600200", "乙", "5"}}));
    EXPECT_EQ(model.SG03.rowCount(), 6);
    EXPECT_EQ(rows(model.SG04), (std::vector<TextGrid::Row>{
                                    {"代码", "名称", "分值", ""}, {"600200", "乙", "10", "0.80"}, {"600100", "甲", "10", "0.00"}}));
}

// With no files, SG01 and SG04 keep only their header and SG03 its header plus the closing empty
// row.
TEST_F(ScreeningFixture, MissingFilesLeaveEmptyListsAndADamagedDayValueIsReported) {
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(model.SG01.rowCount(), 1);
    EXPECT_EQ(model.SG03.rowCount(), 2);
    EXPECT_EQ(model.SG04.rowCount(), 1);

    std::vector<Stock> stocks = market();
    save(stocks);
    TextGrid ddx = dayTable(stocks, false);
    // Column 5, row 4 is the third day value of the third stock (rows 2, 3 and 4 hold 甲, 乙 and 丙).
    // The message names it as row 4, column 5.
    ddx.setCell(5, 4, "abc");
    ASSERT_TRUE(writeTableFile(ddx, dir / "hskddx.bin").isOk());
    ASSERT_TRUE(model.pnlStartClick());
    EXPECT_EQ(model.lastError, "hskddx.bin: 第4行第5列的\"abc\"不是数字");
    // The bad value is reported, yet the run still finishes its last stage and fills SG04.
    EXPECT_EQ(model.IProgress[3], 100);
    EXPECT_EQ(model.SG04.rowCount(), 13);
}

// 3000 fillers make the run long enough to pump messages several times. Each pump tries a second
// start, which must be refused while the cover panel is visible.
TEST_F(ScreeningFixture, MessagesRunEveryFewMillisecondsAndASecondStartIsRefused) {
    save(market(3000));
    int pumps = 0, refused = 0;
    model.processMessages = [&] {
        ++pumps;
        refused += model.pnlStartClick() ? 0 : 1;
        EXPECT_TRUE(model.pnlHideVisible);
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(model.pnlStartClick());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(pumps, 1);
    // At most one pump per 4 ms of run time, plus one.
    EXPECT_LE(pumps, ms / 4 + 1) << "not after every row";
    EXPECT_EQ(refused, pumps);
}

// Drives the timer by hand. At rest it moves nothing. Running, bar 0 creeps to 97 and stops there.
// Once a bar is 100, the next one gains one per tick. When bar 3 reaches 100, the timer stops and
// the cover hides.
TEST(ScreeningTimer, EachBarCreepsTo97InItsStageAndTheCoverGoesAtTheEnd) {
    PostMarketTableModel summary(PostMarketKind::Summary, "."), other(PostMarketKind::Other, ".");
    TfrmXG_NGModel m(summary, other);
    m.TimerProcessTick();
    EXPECT_EQ(m.IProgress[0], 0) << "off at rest";
    m.timerRunning = m.pnlHideVisible = true;
    for (int k = 0; k < 200; ++k) m.TimerProcessTick();
    EXPECT_EQ((std::vector<int>(m.IProgress, m.IProgress + 4)), (std::vector<int>{97, 0, 0, 0}));
    m.IProgress[0] = 100;
    for (int k = 0; k < 5; ++k) m.TimerProcessTick();
    EXPECT_EQ((std::vector<int>(m.IProgress, m.IProgress + 4)), (std::vector<int>{100, 5, 0, 0}));
    m.IProgress[1] = m.IProgress[2] = 100;
    m.TimerProcessTick();
    EXPECT_EQ(m.IProgress[3], 1);
    m.IProgress[3] = 100;
    m.TimerProcessTick();
    EXPECT_FALSE(m.timerRunning);
    EXPECT_FALSE(m.pnlHideVisible);
}

// Spaces around the cells are trimmed. Selecting the empty row 2 or the out-of-range row 9 leaves
// the remembered code and name as they were.
TEST(ScreeningSelection, ARowWithACodeIsRemembered) {
    PostMarketTableModel summary(PostMarketKind::Summary, "."), other(PostMarketKind::Other, ".");
    TfrmXG_NGModel m(summary, other);
    TextGrid list(3, 3);
    list.setCell(0, 1, " 600100 ");
    list.setCell(1, 1, " 甲 ");
    m.SGSelectCell(list, 1);
    m.SGSelectCell(list, 2);
    m.SGSelectCell(list, 9);
    EXPECT_EQ(m.rememberedCode, "600100");
    EXPECT_EQ(m.rememberedName, "甲");
}
