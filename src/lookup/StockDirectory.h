// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TextGrid;
class TIntegerHash;

// The stock directory table (loaded from band.bin, one row per security, all text) and the
// two things that find stocks in it: the stock search and the stock code index.

constexpr int kDirectoryCodeColumn = 0;
constexpr int kDirectoryNameColumn = 1;
constexpr int kDirectoryInitialsColumn = 2;  // initials of the name's pinyin, either case
constexpr int kDirectoryBandColumn = 3;
constexpr int kDirectoryRegionColumn = 4;
constexpr int kDirectoryIndustryColumn = 5;
constexpr int kDirectoryConceptColumn = 6;
constexpr int kDirectoryFloatSharesColumn = 7;  // in 10,000 shares

// The stock search of the watch-list window and the keyboard wizard: code + "=" + name of
// every row, in row order, whose code or upper-cased initials begin with the query in upper
// case; codes, names, initials and the query are trimmed first. An empty query finds nothing.
// A query that is not all ASCII (a Chinese name typed through an input method) also finds,
// after those, every row whose name contains it, in row order.
std::vector<std::string> JXCode(const TextGrid& directory, std::string_view query);

// The result line a pick takes: the remembered row (1 is the first line), or the last line
// when the row lies past the end (the first when it lies before the start); none when the
// list is empty.
const std::string* RememberedEntry(const std::vector<std::string>& lines, int rememberedRow);

// The result list as its two-column view shows it: a title row, then one row per line with
// the code left of the first "=" and the name right of it.
void FillResultGrid(const std::vector<std::string>& lines, TextGrid& grid);

// Whether a row is a stock with day lines: a band value, float shares other than "0" and
// a code (cells trimmed). Indices and funds have no band value and are left out this way.
bool HasDayLines(const TextGrid& directory, int row);

// Copies the directory columns of the stock in column 1 of a quote-table row into that
// row (float shares 7 -> 15, initials 2 -> 36, band value 3 -> 35, region 4 -> 37,
// industry 5 -> 38, concept 6 -> 39); nothing for a code the directory does not know.
void CopyDirectoryColumns(const TextGrid& directory, const TIntegerHash& index, TextGrid& quote, int row);

// Empties the index, then maps the trimmed code of every row that has one to its row, so a
// code taken from a trimmed cell elsewhere finds it.
void indexStockDirectory(const TextGrid& directory, TIntegerHash& index);
