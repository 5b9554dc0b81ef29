// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "QuoteTable.h"

namespace {
// A fixed measure: 6 pixels per byte.
int byteWidth(std::string_view text) { return static_cast<int>(text.size()) * 6; }
}  // namespace

// InitQuoteTable builds 136 columns over two fixed header rows and five stock rows, with group
// titles in row 0 and column titles in row 1. Only columns 0 to 12, 14, 94 to 97 and 118 to 125
// get a width; the rest are hidden at width 0.
TEST(QuoteTable, InitWritesTheColumnMap) {
    QuoteTable table;
    InitQuoteTable(table, 300, byteWidth);
    const TextGrid& g = table.SGStock;
    EXPECT_EQ(g.columnCount(), 136);
    EXPECT_EQ(g.rowCount(), 7);
    EXPECT_EQ(g.fixedColumns(), 3);
    EXPECT_EQ(g.fixedRows(), 2);
    EXPECT_EQ(g.cell(46, 1), "资金流向");
    EXPECT_EQ(g.cell(46, 0), "09:30~10:00");
    EXPECT_EQ(g.cell(88, 0), "14:30~15:00");
    EXPECT_EQ(g.cell(93, 1), "大单个数");
    EXPECT_EQ(g.cell(94, 0), "净流向.元");
    EXPECT_EQ(g.cell(94, 1), "超 大 户");
    EXPECT_EQ(g.cell(117, 1), "卖量5");
    EXPECT_EQ(g.cell(130, 0), "主卖数量.手");
    EXPECT_EQ(g.cell(133, 1), "主卖散户");
    EXPECT_EQ(g.cell(40, 1), "待定");
    EXPECT_EQ(g.cell(135, 1), "成交笔数");
    for (int c = 0; c < 136; ++c) {
        const bool shown = c <= 12 || c == 14 || (c >= 94 && c <= 97) || (c >= 118 && c <= 125);
        EXPECT_EQ(g.columnWidth(c) > 0, shown) << "column " << c;
    }
    // Column 0 numbers the stock rows 1 to 5; row 0 is hidden at height 0, while row 3 is 50 high.
    for (int r = 2; r <= 6; ++r) EXPECT_EQ(g.cell(0, r), std::to_string(r - 1));
    EXPECT_EQ(g.rowHeight(0), 0);
    EXPECT_EQ(g.rowHeight(3), 50);
    EXPECT_EQ(g.color(), 0u);
    EXPECT_EQ(table.CurrentRow, 2);
    EXPECT_EQ(table.CurrentCode, "000001");
    EXPECT_EQ(table.CurrentName, "深发展A");
}

// CellFloat and CellInt return 0 for a cell that does not parse, here an empty cell and "abc", and
// write "0.00" or "0" back into it.
TEST(CellHelpers, ReadAndRepair) {
    TextGrid g(4, 1);
    g.setCell(1, 0, "abc");
    g.setCell(2, 0, "16777217");
    g.setCell(3, 0, " 12 ");
    EXPECT_EQ(CellFloat(g, 0, 0), 0.0f);
    EXPECT_EQ(g.cell(0, 0), "0.00");
    EXPECT_EQ(CellFloat(g, 1, 0), 0.0f);
    EXPECT_EQ(g.cell(1, 0), "0.00");
    // 16,777,217 is one past the range of integers a float holds exactly, so it reads as
    // 16,777,216.
    EXPECT_EQ(CellFloat(g, 2, 0), 16777216.0f);
    EXPECT_EQ(g.cell(2, 0), "16777217");  // a valid cell is left as it is
    // CellInt trims spaces but rejects "1.5", repairing that cell to "0".
    EXPECT_EQ(CellInt(g, 3, 0), 12);
    g.setCell(3, 0, "1.5");
    EXPECT_EQ(CellInt(g, 3, 0), 0);
    EXPECT_EQ(g.cell(3, 0), "0");
    g.setCell(3, 0, "1e39");  // beyond single precision
    EXPECT_EQ(CellFloat(g, 3, 0), 0.0f);
}

// Halves round away from zero, and 1.005, stored in binary just below that value, still rounds up
// to 1.01.
TEST(CellHelpers, RoundDecimals) {
    EXPECT_EQ(RoundDecimals(0, 2.5), 3.0);
    EXPECT_EQ(RoundDecimals(0, -2.5), -3.0);
    EXPECT_EQ(RoundDecimals(2, 1.005), 1.01);
    EXPECT_EQ(RoundDecimals(2, 1234567.891), 1234567.89);
}
