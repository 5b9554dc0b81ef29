// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

class TextGrid;

// Column widths that fit what a grid's cells hold, measured by the caller's font.

// The pixel width of a text: a font's metrics in a window, a fixed measure in tests.
using TextWidthFn = std::function<int(std::string_view utf8)>;

// Widens or narrows every visible column (width above 1) to its widest trimmed cell of
// rows 1.. (or its row-0 title, where wider) plus 15 pixels. Hidden columns stay hidden.
void AutoFitColumns(TextGrid& grid, const TextWidthFn& textWidth);

// Widens every visible column in which a trimmed cell of rows 1.. leaves less than
// kCellRoom pixels beside its text to that text's width plus 15, as AutoFitColumns
// would; no column narrows. Returns whether a width changed.
inline constexpr int kCellRoom = 6;
bool GrowColumnsToFit(TextGrid& grid, const TextWidthFn& textWidth);

// GrowColumnsToFit for large tables: in each visible column only the cell of rows 0.. that
// takes the most terminal columns (a Chinese character two, other characters one) is
// measured, and the column widens to its width plus 15 when it leaves less than
// kCellRoom. Digits are as wide as each other, so a table of figures fits all the same.
bool GrowColumnsToLongest(TextGrid& grid, const TextWidthFn& textWidth);
