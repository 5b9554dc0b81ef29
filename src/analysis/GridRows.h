// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <string_view>

class TextGrid;

// Moving, comparing and sorting the rows of a grid, as the tables of the program do.

// Moves every row below `row` one up and drops the last row; a row outside the grid
// changes nothing.
void DeleteGridRow(TextGrid& grid, int row);

// -1, 0 or 1. Mode 0: text, ignoring the case of Latin letters, in GBK byte order (so
// common Chinese characters sort by pinyin, as on a Chinese system); mode 1: as
// integers; mode 2: as numbers (a text that is no number counts as 0); other modes: 0.
int CompareCells(std::string_view a, std::string_view b, int mode);

// Sorts the rows below the fixed rows by one column with a random-pivot quicksort and
// selects the first data row. Equal cells end in no defined order; `random` makes a run
// repeatable. Whole rows move.
void SortGridRows(TextGrid& grid, int column, int mode, bool ascending, std::mt19937& random);
void SortGridRows(TextGrid& grid, int column, int mode, bool ascending);

// The tables' double-click sort: a cell of the column that is no number becomes "0", the
// data rows below the two header rows are sorted by it as numbers, descending when asked,
// and column 0 numbers them again from 1.
void SortTableByColumn(TextGrid& grid, int column, bool descending);
