// SPDX-License-Identifier: GPL-3.0-or-later
// The post-market tables over files in a temporary program folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "IniFile.h"
#include "MainModel.h"
#include "PostMarketModel.h"
#include "TableFile.h"
#include "WatchListModel.h"

namespace {

// One data row for table(): the code and name go to columns 1 and 2, and each entry of values
// fills one column from column 3 on, so a shorter list leaves the rest of the row blank.
struct Row {
    const char* code;
    const char* name;
    std::vector<const char*> values;  // from column 3
};

// A table of two header rows and the rows given, numbered from 1 in column 0.
TextGrid table(int columns, std::initializer_list<Row> rows) {
    // Cells are addressed as (column, row). Row 0 holds the day headers "d0", "d1", … from column
    // 3, and row 1 holds the code and name headers, so data starts at row 2.
    TextGrid t(columns, 2);
    t.setCell(1, 1, "代码");
    t.setCell(2, 1, "名称");
    for (int c = 3; c < columns; ++c) t.setCell(c, 0, "d" + std::to_string(c - 3));
    for (const Row& row : rows) {
        // Each row is appended at the current row count, and its number is that count minus 1: the
        // first data row, at row 2, is numbered 1.
        const int r = t.rowCount();
        t.setRowCount(r + 1);
        t.setCell(0, r, std::to_string(r - 1));
        t.setCell(1, r, row.code);
        t.setCell(2, r, row.name);
        for (std::size_t k = 0; k < row.values.size(); ++k) t.setCell(3 + static_cast<int>(k), r, row.values[k]);
    }
    return t;
}

std::vector<std::string> column(const TextGrid& t, int c) {
    std::vector<std::string> out;
    // Starts at row 2 so that the two header rows are left out.
    for (int r = 2; r < t.rowCount(); ++r) out.emplace_back(t.cell(c, r));
    return out;
}

struct PostMarketFixture : ::testing::Test {
    QTemporaryDir folder;
    // Built from folder, which is declared first and so is already constructed when this
    // initializer runs.
    std::filesystem::path dir{folder.path().toStdString()};
    // A failing ASSERT here returns only from save, not from the test, because gtest's fatal
    // assertions end the enclosing void function.
    void save(const char* name, const TextGrid& t) { ASSERT_TRUE(writeTableFile(t, dir / name).isOk()); }
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(PostMarketFixture, EachKindHasItsFileAndCaptionAndAMissingFileLoadsNothing) {
    const PostMarketTableModel summary(PostMarketKind::Summary, dir), detail(PostMarketKind::Detail, dir),
        other(PostMarketKind::Other, dir);
    EXPECT_EQ(summary.fileName, "hskhz.bin");
    EXPECT_EQ(summary.caption, "个股资金流入信息汇总");
    EXPECT_EQ(detail.fileName, "hskfj.bin");
    EXPECT_EQ(detail.caption, "个股各日详细资金分析");
    EXPECT_EQ(other.fileName, "hskqt.bin");
    EXPECT_EQ(other.caption, "盘后其他数据分析");

    PostMarketTableModel m(PostMarketKind::Summary, dir);
    // Before any load, the grid is 136 columns wide and can be changed freely, which lets the test
    // below see whether a failed load touches it.
    EXPECT_EQ(m.SGStock.columnCount(), 136) << "the width of the grid before a file is loaded";
    m.SGStock.setRowCount(3);
    m.SGStock.setCell(1, 2, "kept");
    // No hskhz.bin exists yet, so the load fails and the planted cell survives.
    EXPECT_FALSE(m.btnLoadClick());
    EXPECT_EQ(m.SGStock.cell(1, 2), "kept");
    save("hskhz.bin", table(5, {{"600000", "浦发银行", {"1", "2"}}}));
    EXPECT_TRUE(m.btnLoadClick());
    // Two header rows plus the one data row give 3 rows; the number, code and name columns are
    // fixed.
    EXPECT_EQ(m.SGStock.rowCount(), 3);
    EXPECT_EQ(m.SGStock.fixedColumns(), 3);
    EXPECT_EQ(m.SGStock.fixedRows(), 2);

    // A damaged file leaves the grid as it was.
    const std::string bad = "\x05\x00\x00\x00\x03\x00\x00\x00\x7f\x00\x00\x00";
    std::FILE* f = std::fopen((dir / "hskhz.bin").c_str(), "wb");
    std::fwrite(bad.data(), 1, bad.size(), f);
    std::fclose(f);
    // The load fails and the grid keeps the table of the previous successful load.
    EXPECT_FALSE(m.btnLoadClick());
    EXPECT_EQ(m.SGStock.cell(1, 2), "600000");
}

TEST_F(PostMarketFixture, SortingSkipsTheNameColumnGoesUpFirstThenDownAndRenumbers) {
    save("hskhz.bin", table(5, {{"600001", "乙", {"3", "x"}}, {"000002", "甲", {"-1", "5"}}, {"300003", "丙", {"", "2"}}}));
    PostMarketTableModel m(PostMarketKind::Summary, dir);
    ASSERT_TRUE(m.btnLoadClick());

    // Column 2 holds the names, which are not sortable: the double-click reports false and the
    // order stays as in the file.
    m.SGStockSelectCell(2, 2);
    EXPECT_FALSE(m.SGStockDblClick());
    EXPECT_EQ(column(m.SGStock, 1), (Strings{"600001", "000002", "300003"}));

    m.SGStockSelectCell(3, 2);
    ASSERT_TRUE(m.SGStockDblClick());
    // The values are 3, -1 and blank; the blank counts as 0, so ascending gives -1, 0, 3.
    EXPECT_EQ(column(m.SGStock, 3), (Strings{"-1", "0", "3"})) << "first ascending; a blank cell becomes 0";
    EXPECT_EQ(column(m.SGStock, 0), (Strings{"1", "2", "3"}));
    // The selection stays on row 2 even though a different stock now stands there.
    EXPECT_EQ(m.SGStock.selectedRow(), 2);

    // After the first sort, column 4 reads 5, 2, x; the next sort goes descending and x counts as
    // 0.
    m.SGStockSelectCell(4, 3);  // another column continues the direction
    ASSERT_TRUE(m.SGStockDblClick());
    EXPECT_EQ(column(m.SGStock, 4), (Strings{"5", "2", "0"})) << "then descending; a non-number becomes 0";
    EXPECT_EQ(column(m.SGStock, 1), (Strings{"000002", "300003", "600001"}));
    EXPECT_EQ(m.SGStock.cell(3, 0), "d0") << "the header rows stay";
}

TEST_F(PostMarketFixture, FindSelectsTheFirstExactCodeAndAMissOrAPaddedCellChangesNothing) {
    save("hskqt.bin", table(4, {{"600001", "甲", {}}, {" 600002", "乙", {}}, {"600003", "丙", {}}, {"600003", "丁", {}}}));
    PostMarketTableModel m(PostMarketKind::Other, dir);
    ASSERT_TRUE(m.btnLoadClick());
    m.SGStock.setSelectedCell(3, 2);
    // The query is trimmed and rows are scanned from the top, so row 4 wins over the duplicate
    // code on row 5. The column stays 3, as selected before.
    EXPECT_TRUE(m.btnFindClick("  600003 "));
    EXPECT_EQ(m.SGStock.selectedRow(), 4);
    EXPECT_EQ(m.SGStock.selectedColumn(), 3);
    EXPECT_FALSE(m.btnFindClick("600002")) << "the grid's cell is not trimmed";
    EXPECT_FALSE(m.btnFindClick("999999"));
    EXPECT_EQ(m.SGStock.selectedRow(), 4);
}

// btnAnsDDClick reads the file itself without a prior btnLoadClick; a cell that is blank as read
// counts as 0 in the running totals.
TEST_F(PostMarketFixture, SummaryCumulationSumsRunningTotalsAndTwiceEqualsOnce) {
    save("hskddx.bin", table(6, {{"600001", "甲", {"1.5", "", "-0.25"}}, {"000002", "乙", {"-1", "2", "3"}}}));
    PostMarketTableModel m(PostMarketKind::Summary, dir);
    m.fileName = "hskddx.bin";
    // Row 600001 accumulates 1.5, then 1.5+0, then 1.5-0.25. The second pass gives the same
    // numbers, so it does not add onto the first pass's sums.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(m.btnAnsDDClick().isOk());
        EXPECT_EQ(m.SGStock.row(2), (TextGrid::Row{"1", "600001", "甲", "1.50", "1.50", "1.25"}));
        EXPECT_EQ(m.SGStock.row(3), (TextGrid::Row{"2", "000002", "乙", "-1.00", "1.00", "4.00"}));
        EXPECT_EQ(m.SGStock.cell(3, 0), "1日内");
        EXPECT_EQ(m.SGStock.cell(5, 0), "3日内");
    }
    PostMarketTableModel other(PostMarketKind::Other, dir);
    other.fileName = "hskddx.bin";
    ASSERT_TRUE(other.btnLoadClick());
    EXPECT_TRUE(other.btnAnsDDClick().isOk());
    // Cell (4,2) was blank in the file and stays blank, where a Summary table would show 1.50.
    EXPECT_EQ(other.SGStock.cell(4, 2), "") << "the other-data table has no cumulation";
}

TEST_F(PostMarketFixture, ACellThatIsNoNumberStopsTheCumulationAndNamesTheCell) {
    save("hskhz.bin", table(5, {{"600001", "甲", {"1", "2"}}, {"000002", "乙", {"3", "abc"}}, {"000003", "丙", {"1", "1"}}}));
    PostMarketTableModel m(PostMarketKind::Summary, dir);
    const Status status = m.btnAnsDDClick();
    ASSERT_FALSE(status.isOk());
    // The message names the cell by its grid indices, row 3 and column 4, as cell() would address
    // it.
    EXPECT_EQ(status.message(), "第3行第4列的\"abc\"不是数字");
    // Row 2 was fully summed: 1, then 1+2 = 3.00. Row 3 stopped at "abc" and keeps its raw "3",
    // and row 4 was never reached.
    EXPECT_EQ(m.SGStock.cell(4, 2), "3.00") << "the sums made so far stay";
    EXPECT_EQ(m.SGStock.cell(3, 3), "3");
    EXPECT_EQ(m.SGStock.cell(4, 4), "1");
    EXPECT_EQ(m.SGStock.cell(4, 0), "2日内") << "a summed row stands under the headers of sums";

    // Stopped on the first row: nothing was summed, the day headers stay.
    save("hskhz.bin", table(5, {{"600001", "甲", {"x", "2"}}}));
    ASSERT_FALSE(m.btnAnsDDClick().isOk());
    EXPECT_EQ(m.SGStock.cell(4, 0), "d1");
}

TEST_F(PostMarketFixture, DetailCumulationSumsPerColumnOfTheGroupAndLeavesAPartialGroup) {
    // Two whole days and two columns of a third, which is never read: no number there stops nothing.
    save("hskfj.bin",
         table(3 + 4 * 2 + 2, {{"600001", "甲", {"1", "2", "3", "4", "10", "20", "30", "40.5", "7", "x"}}}));
    PostMarketTableModel m(PostMarketKind::Detail, dir);
    ASSERT_TRUE(m.btnAnsDDClick().isOk());
    EXPECT_EQ(m.SGStock.row(2), (TextGrid::Row{"1", "600001", "甲", "1.000", "2.000", "3.000", "4.000", "11.000",
                                               "22.000", "33.000", "44.500", "7", "x"}));
    EXPECT_EQ(m.SGStock.cell(3, 0), "1日内");
    EXPECT_EQ(m.SGStock.cell(7, 0), "2日内");
    EXPECT_EQ(m.SGStock.cell(11, 0), "d8");
}

TEST_F(PostMarketFixture, TrackPutsTheSelectedRowIntoTheFirstSlotOnlyAndSavesTheList) {
    save("hskhz.bin", table(5, {{"600001", "甲乙", {"1"}}, {"000002 ", " 丙丁 ", {"3"}}}));
    IniFile ini(dir / "config.ini");
    // Fill all five watch slots so that it can be seen which of them the tracking overwrites.
    for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(ini.writeString("Tikvane", "Code_" + std::to_string(k), "60000" + std::to_string(k)).isOk());
        ASSERT_TRUE(ini.writeString("Tikvane", "Name_" + std::to_string(k), "n" + std::to_string(k)).isOk());
    }
    MainModel main;
    TfrmStockModel watchList(dir);
    watchList.InitData(main.quote);
    PostMarketTableModel m(PostMarketKind::Summary, dir);
    ASSERT_TRUE(m.btnLoadClick());
    m.SGStockSelectCell(3, 2);
    // The range covers rows 2 to 3. Row 3 holds "000002 " and " 丙丁 ", which are saved trimmed into
    // slot 1 while slots 2 to 5 keep their values.
    m.SGStock.setSelection({3, 2, 4, 3});  // a range: the last row wins
    EXPECT_TRUE(m.btnGoClick(watchList, main.quote));
    EXPECT_EQ(ini.readString("Tikvane", "Code_1", ""), "000002");
    EXPECT_EQ(ini.readString("Tikvane", "Name_1", ""), "丙丁");
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(ini.readString("Tikvane", "Code_" + std::to_string(k), ""), "60000" + std::to_string(k));
    EXPECT_EQ(main.quote.SGStock.cell(1, 2), "000002") << "the watch list is applied";
}
