// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "TextGrid.h"

// A TextGrid as plain UTF-8 text, one line per row: tab-separated (a tab inside a cell
// is written as a blank) or CSV (RFC 4180 quoting). In CSV a cell that starts with "=",
// "+", "-", "@", a tab or a CR and is not a number is written after an apostrophe, so a
// spreadsheet shows it as text instead of running it as a formula (names come from
// downloaded files); numbers, negative ones too, stay as they are.
enum class TextTableFormat { Tsv, Csv };

std::string tableToText(const TextGrid& grid, TextTableFormat format);
// The same, written row by row.
void writeTableText(std::ostream& out, const TextGrid& grid, TextTableFormat format);
// The columns a window shows (width above 0) as CSV after a UTF-8 byte order mark, by
// which spreadsheet programs know the Chinese names.
std::string tableToSpreadsheet(const TextGrid& grid);
// The column count is that of the longest line; shorter lines get empty cells. A final
// line break, a UTF-8 byte order mark and CR before LF are ignored.
TextGrid tableFromText(std::string_view text, TextTableFormat format);
