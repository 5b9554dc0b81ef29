// SPDX-License-Identifier: GPL-3.0-or-later
// Tables as text: the CSV a spreadsheet reads back with its names intact.
#include <gtest/gtest.h>

#include "TableText.h"

// Column 2 has width 0, so the spreadsheet CSV leaves it out; the file opens with a UTF-8 byte
// order mark and doubles quotes inside a quoted field.
TEST(TableText, TheSpreadsheetCsvHasAByteOrderMarkQuotesAndOnlyShownColumns) {
    TextGrid grid(4, 2);
    grid.setColumnWidth(2, 0);
    const char* cells[2][4] = {{"代码", "名称", "hidden", "备注"}, {"600000", "浦发\"银行\"", "x", "1,5"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) grid.setCell(c, r, cells[r][c]);
    const std::string csv = tableToSpreadsheet(grid);
    EXPECT_EQ(csv, "\xEF\xBB\xBF代码,名称,备注\n600000,\"浦发\"\"银行\"\"\",\"1,5\"\n");

    // Reading it back yields only the three shown columns.
    const TextGrid back = tableFromText(csv, TextTableFormat::Csv);
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(back.row(1), (TextGrid::Row{"600000", "浦发\"银行\"", "1,5"}));
}

// Cells opening with =, +, -, @ or a tab get a leading apostrophe in CSV unless they read as a
// number: -12.50 and +3 pass, -2+3 does not. TSV keeps the cell, turning only a leading tab into a
// space.
TEST(TableText, CsvNeutralisesFormulasAndLeavesNumbers) {
    const struct {
        const char* cell;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+cmd", "'+cmd"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"-12.50", "-12.50"},
        {"+3", "+3"},
        {"0.00", "0.00"},
        {"中金黄金", "中金黄金"},
        {"", ""},
    };
    for (const auto& c : cases) {
        TextGrid grid(1, 1);
        grid.setCell(0, 0, c.cell);
        EXPECT_EQ(tableToText(grid, TextTableFormat::Csv), std::string(c.field) + "\n") << c.cell;
        EXPECT_EQ(tableToSpreadsheet(grid), "\xEF\xBB\xBF" + std::string(c.field) + "\n") << c.cell;
        EXPECT_EQ(tableToText(grid, TextTableFormat::Tsv), std::string(c.cell[0] == '\t' ? " x" : c.cell) + "\n");
    }
}
