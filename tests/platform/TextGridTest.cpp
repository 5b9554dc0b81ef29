// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TextGrid.h"

// Growing keeps cells and widths, and new columns take kDefaultColumnWidth; shrinking rows
// discards their cells, so regrowing brings back empty ones.
TEST(TextGrid, GrowsAndShrinksKeepingCellsInside) {
    TextGrid grid(2, 2);
    grid.setCell(1, 1, "x");
    grid.setColumnWidth(1, 0);
    grid.setColumnCount(4);
    grid.setRowCount(3);
    EXPECT_EQ(grid.cell(1, 1), "x");
    EXPECT_EQ(grid.cell(3, 2), "");
    EXPECT_EQ(grid.columnWidth(1), 0);
    EXPECT_EQ(grid.columnWidth(3), TextGrid::kDefaultColumnWidth);
    grid.setRowCount(1);
    grid.setRowCount(2);
    EXPECT_EQ(grid.cell(1, 1), "");  // shrinking drops the cells
}

// Writes outside the grid return false and change nothing; reads outside give an empty cell or a
// width of 0.
TEST(TextGrid, OutsideCellsReadEmptyAndIgnoreWrites) {
    TextGrid grid(2, 2);
    EXPECT_FALSE(grid.setCell(2, 0, "a"));
    EXPECT_FALSE(grid.setCell(0, -1, "a"));
    EXPECT_EQ(grid.cell(-1, 5), "");
    EXPECT_EQ(grid.columnWidth(9), 0);
}

// The default height overrides earlier per-row heights and applies to rows added later.
TEST(TextGrid, DefaultRowHeightResetsEveryRow) {
    TextGrid grid(1, 3);
    grid.setRowHeight(0, 0);
    grid.setDefaultRowHeight(30);
    EXPECT_EQ(grid.rowHeight(0), 30);
    grid.setRowCount(4);
    EXPECT_EQ(grid.rowHeight(3), 30);
}

// replaceCells sets the column count, pads short rows with empty cells and drops extra ones,
// keeping widths and fixed rows.
TEST(TextGrid, ReplaceCellsPadsShortRowsAndKeepsLayout) {
    TextGrid grid(3, 1);
    grid.setFixedRows(0);
    grid.setColumnWidth(0, 7);
    grid.replaceCells(2, {{"a"}, {"b", "c", "dropped"}});
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.cell(1, 0), "");
    EXPECT_EQ(grid.cell(1, 1), "c");
    EXPECT_EQ(grid.columnWidth(0), 7);
    EXPECT_EQ(grid.fixedRows(), 0);
}

// The selection starts on the first non-fixed cell, column 3 row 2.
TEST(TextGrid, TheSelectionLeavesTheFixedCells) {
    TextGrid grid(136, 7);
    grid.setFixedColumns(3);
    grid.setFixedRows(2);
    EXPECT_EQ(grid.selectedColumn(), 3);
    EXPECT_EQ(grid.selectedRow(), 2);
    grid.setSelectedCell(5, 4);
    grid.setFixedRows(1);  // a selection after the fixed cells stays
    EXPECT_EQ(grid.selectedRow(), 4);
}
