// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "ColumnFit.h"
#include "TextGrid.h"

// The quote table (136 columns, two header rows, one row per watch-list slot) and the
// cell helpers through which every numeric read of a cell goes. Everything here runs on
// the GUI thread and works on whichever grid it is given.

constexpr int kQuoteColumnCount = 136;
constexpr int kQuoteRowCount = 7;      // two header rows and the five watch-list slots
constexpr int kQuoteFirstDataRow = 2;  // slot n lives in row n + 1
constexpr int kQuoteBucketFirstColumn = 46;
constexpr int kQuoteBucketCount = 8;
constexpr int kQuoteBucketWidth = 6;

// The quote table of the main window and the current stock shown in the side panels.
struct QuoteTable {
    TextGrid SGStock{kQuoteColumnCount, kQuoteRowCount};
    int CurrentRow = kQuoteFirstDataRow;
    std::string CurrentCode = "000001";
    std::string CurrentName = "深发展A";
};

// The titles of the column map: row 1 and the group titles of row 0.
const std::string& QuoteColumnTitle(int column);
const std::string& QuoteGroupTitle(int column);
// Hidden columns: 13, 15..93, 98..117 and 126..135.
bool IsQuoteColumnHidden(int column);

// Sets the table up once, when the main window is created: size, black background,
// titles, hidden columns, slot numbers, column widths, the default row height (a sixth
// of tableHeight pixels) with row 0 hidden, and the current stock. The steps that
// belong to other parts of the window (side grids, code index, timers) are theirs.
void InitQuoteTable(QuoteTable& table, int tableHeight, const TextWidthFn& textWidth);

// Every numeric read of a cell: an empty or non-numeric cell is repaired in place
// ("0.00" / "0") and reads as 0. CellFloat reads single precision, as the sums are kept.
float CellFloat(TextGrid& grid, int column, int row);
std::int32_t CellInt(TextGrid& grid, int column, int row);
// The same read in double precision, for the sums kept exactly (whole numbers up to 2^53).
double CellDouble(TextGrid& grid, int column, int row);

// x rounded through its fixed-point text with `decimals` decimals; 0 rounds to a whole
// number. A NaN or infinite x comes back as it is.
double RoundDecimals(int decimals, double x);
