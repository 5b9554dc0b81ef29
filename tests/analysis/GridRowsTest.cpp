// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "GridRows.h"
#include "TextGrid.h"

namespace {
// Builds a two-column grid with fixedRows header rows above the values. Column 1 repeats each
// value after "row", so a test can see whole rows move together.
TextGrid column(std::initializer_list<const char*> values, int fixedRows = 1) {
    TextGrid grid(2, static_cast<int>(values.size()) + fixedRows);
    grid.setFixedRows(fixedRows);
    int r = fixedRows;
    for (const char* v : values) {
        grid.setCell(0, r, v);
        grid.setCell(1, r, std::string("row") + v);
        ++r;
    }
    return grid;
}

std::vector<std::string> columnValues(const TextGrid& grid, int c = 0) {
    std::vector<std::string> out;
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r) out.emplace_back(grid.cell(c, r));
    return out;
}
}  // namespace

TEST(GridRows, DeleteMovesRowsUp) {
    TextGrid g = column({"a", "b", "c"});
    // Row 2 holds "b", since row 0 is the fixed row.
    DeleteGridRow(g, 2);
    EXPECT_EQ(columnValues(g), (std::vector<std::string>{"a", "c"}));
    // A row past the end is ignored, and all three rows stay.
    DeleteGridRow(g, 9);
    EXPECT_EQ(g.rowCount(), 3);
}

// The third argument picks the comparison. With 1, "10" sorts above "9" as a number; with 0, "Abc"
// equals "aBC" and "10" sorts below "9" as text. With 2, "x" sorts below "1" and "-1.5" equals
// "-1.50". With 7, every pair is equal.
TEST(GridRows, CompareCells) {
    EXPECT_GT(CompareCells("10", "9", 1), 0);
    EXPECT_LT(CompareCells("10", "9", 0), 0);
    EXPECT_LT(CompareCells("x", "1", 2), 0);
    EXPECT_EQ(CompareCells("Abc", "aBC", 0), 0);
    EXPECT_LT(CompareCells("安", "北", 0), 0);  // pinyin order: an before bei
    EXPECT_EQ(CompareCells("1", "2", 7), 0);
    EXPECT_EQ(CompareCells("-1.5", "-1.50", 2), 0);
}

TEST(GridRows, SortMovesWholeRowsAndSelectsFirstDataRow) {
    std::mt19937 random(1);
    TextGrid g = column({"3", "1", "2"});
    g.setSelectedCell(1, 3);
    // With false as the fourth argument the order is descending. The selection at row 3 moves to
    // row 1, the first row below the fixed one.
    SortGridRows(g, 0, 1, false, random);
    EXPECT_EQ(columnValues(g), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(columnValues(g, 1), (std::vector<std::string>{"row3", "row2", "row1"}));
    EXPECT_EQ(g.selectedRow(), 1);
    EXPECT_EQ(g.cell(0, 0), "");  // the fixed row stays

    TextGrid two = column({"10", "9", "x", "-1.5"}, 2);
    // With two fixed rows, sorting starts at row 2, where the selection lands; "x" ends up between
    // -1.5 and 9.
    SortGridRows(two, 0, 2, true, random);
    EXPECT_EQ(columnValues(two), (std::vector<std::string>{"-1.5", "x", "9", "10"}));
    EXPECT_EQ(two.selectedRow(), 2);
}

TEST(GridRows, SortManyEqualAndSortedKeys) {
    std::mt19937 random(7);
    // 20,000 data rows where every third key is 5 and the rest rise with the row, a mix of
    // repeated and already sorted keys.
    TextGrid g(1, 20001);
    for (int r = 1; r < g.rowCount(); ++r) g.setCell(0, r, std::to_string(r % 3 == 0 ? 5 : r));
    SortGridRows(g, 0, 1, true, random);
    for (int r = 2; r < g.rowCount(); ++r) ASSERT_LE(CompareCells(g.cell(0, r - 1), g.cell(0, r), 1), 0);
}
