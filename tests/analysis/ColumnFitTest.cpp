// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ColumnFit.h"
#include "TextGrid.h"

namespace {
// A fixed measure: 6 pixels per byte.
int byteWidth(std::string_view text) { return static_cast<int>(text.size()) * 6; }
}  // namespace

// AutoFitColumns sets each column to its widest cell plus 15 pixels, with row 0 included. Column 0
// gets 66 + 15 from its header. Column 1 takes "abcd" at 24 over "ab" at 12 and the trimmed "abc"
// at 18.
TEST(AutoFitColumns, FitsWidestCellAndKeepsHiddenColumnsHidden) {
    TextGrid g(3, 4);
    g.setCell(0, 0, "group title");  // 66 px, wider than every cell
    g.setCell(1, 1, "ab");
    g.setCell(1, 2, "abcd");
    g.setCell(1, 3, "  abc  ");  // measured trimmed: narrower, no change
    g.setCell(2, 1, "wide text here");
    // A width of 1 survives the fit, although "wide text here" measures 84 pixels.
    g.setColumnWidth(2, 1);
    AutoFitColumns(g, byteWidth);
    EXPECT_EQ(g.columnWidth(0), 66 + 15);
    EXPECT_EQ(g.columnWidth(1), 24 + 15);
    EXPECT_EQ(g.columnWidth(2), 1);
}

// GrowColumnsToFit measures rows from 1 on and trims each cell. It widens a column to text + 15
// only when text + 6 exceeds the column's width, and it leaves a width of 0 alone. It returns
// whether any column changed.
TEST(GrowColumnsToFit, WidensOnlyColumnsAFigureHasOutgrown) {
    TextGrid grid(4, 3);
    const TextWidthFn width = [](std::string_view t) { return static_cast<int>(t.size()) * 7; };
    const int widths[] = {40, 40, 0, 80};
    for (int c = 0; c < 4; ++c) grid.setColumnWidth(c, widths[c]);
    grid.setCell(0, 1, "12345");      // 35 + 6 > 40: grows to 35 + 15
    grid.setCell(1, 2, " 1234 ");     // trimmed 28 + 6 <= 40: stays
    grid.setCell(2, 1, "123456789");  // hidden: stays hidden
    grid.setCell(3, 0, "123456789012345678");  // row 0 is not measured
    EXPECT_TRUE(GrowColumnsToFit(grid, width));
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.columnWidth(1), 40);
    EXPECT_EQ(grid.columnWidth(2), 0);
    EXPECT_EQ(grid.columnWidth(3), 80);
    // Shorter text never narrows a column, so this call changes nothing and returns false.
    grid.setCell(0, 1, "1");  // never narrows
    EXPECT_FALSE(GrowColumnsToFit(grid, width));
    EXPECT_EQ(grid.columnWidth(0), 50);
}

TEST(GrowColumnsToLongest, MeasuresOnlyTheLongestCellOfEachColumnHeadersIncluded) {
    TextGrid grid(3, 3);
    std::vector<std::string> measured;
    // Records every text the fit measures, so the test can check that each of the three columns
    // reached the measure once.
    const TextWidthFn width = [&](std::string_view t) {
        measured.emplace_back(t);
        int n = 0;  // 7 pixels a character, 14 for a Chinese one
        // UTF-8 lead bytes count 14 and continuation bytes count 0, so each Chinese character is
        // counted once.
        for (const char ch : t) n += static_cast<unsigned char>(ch) < 0x80 ? 7 : (static_cast<unsigned char>(ch) >= 0xC0 ? 14 : 0);
        return n;
    };
    for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, 40);
    grid.setCell(0, 0, "资金流向.万");  // five Chinese characters and a point: 77 pixels
    grid.setCell(0, 2, "-12.50");
    grid.setCell(1, 1, "12");
    grid.setCell(1, 2, " 1234.567 ");  // trimmed: 56 + 6 > 40
    grid.setCell(2, 2, "1");
    EXPECT_TRUE(GrowColumnsToLongest(grid, width));
    EXPECT_EQ(measured, (std::vector<std::string>{"资金流向.万", "1234.567", "1"}));
    EXPECT_EQ(grid.columnWidth(0), 77 + 15);
    EXPECT_EQ(grid.columnWidth(1), 56 + 15);
    EXPECT_EQ(grid.columnWidth(2), 40);
}
