// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColumnFit.h"

#include <algorithm>

#include "Numbers.h"
#include "TextGrid.h"

// Each visible column is scanned down rows 1.. and set to a cell's width (or the row-0 title's, if
// wider) plus 15 whenever that beats the threshold. The threshold then becomes that width plus 5.
// Example: cells 40, 44 and 50 wide: 40 sets 55 and threshold 45, 44 changes nothing, 50 sets 65.
// A grid of row 0 only keeps its widths.
void AutoFitColumns(TextGrid& grid, const TextWidthFn& textWidth) {
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (grid.columnWidth(c) <= 1) continue;
        const int titleWidth = textWidth(numbers::trim(grid.cell(c, 0)));
        int threshold = 0;
        for (int r = 1; r < grid.rowCount(); ++r) {
            const int w = std::max(textWidth(numbers::trim(grid.cell(c, r))), titleWidth);
            if (w > threshold) {
                grid.setColumnWidth(c, w + 15);
                threshold = w + 5;
            }
        }
    }
}

bool GrowColumnsToFit(TextGrid& grid, const TextWidthFn& textWidth) {
    bool grown = false;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const int width = grid.columnWidth(c);
        if (width <= 1) continue;
        int widest = 0;
        for (int r = 1; r < grid.rowCount(); ++r) widest = std::max(widest, textWidth(numbers::trim(grid.cell(c, r))));
        // Example: width 60 and widest 50 leave 10 pixels, so the column stays; widest 55 leaves
        // 5, under kCellRoom, and the column becomes 70.
        if (widest + kCellRoom <= width) continue;
        grid.setColumnWidth(c, widest + 15);
        grown = true;
    }
    return grown;
}

bool GrowColumnsToLongest(TextGrid& grid, const TextWidthFn& textWidth) {
    // Bytes 0x80 to 0xBF continue a UTF-8 character and add nothing, so any non-ASCII character
    // counts 2 whatever its length.
    const auto columnsTaken = [](std::string_view text) {
        int n = 0;
        for (const char ch : text) {
            const auto byte = static_cast<unsigned char>(ch);
            if (byte < 0x80) ++n;
            else if (byte >= 0xC0) n += 2;  // the lead byte of a character beyond ASCII
        }
        return n;
    };
    bool grown = false;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const int width = grid.columnWidth(c);
        if (width <= 1) continue;
        std::string_view longest;
        // Starting at -1 lets an all-empty column still pick row 0; the strict comparison keeps
        // the first of equally long cells.
        int most = -1;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const std::string_view text = numbers::trim(grid.cell(c, r));
            if (const int n = columnsTaken(text); n > most) most = n, longest = text;
        }
        const int widest = textWidth(longest);
        if (widest + kCellRoom <= width) continue;
        grid.setColumnWidth(c, widest + 15);
        grown = true;
    }
    return grown;
}
