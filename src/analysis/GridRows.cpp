// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridRows.h"

#include <functional>
#include <string>
#include <vector>

#include "Gbk.h"
#include "Numbers.h"
#include "TextGrid.h"

namespace {

// Lower-cases Latin letters only, so GBK bytes pass unchanged.
std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

template <typename T>
int sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Adjacent swaps carry the row to the bottom, where shrinking the row count drops it. Example:
// rows A B C D, deleting row 1 gives A C D B, then A C D.
void DeleteGridRow(TextGrid& grid, int row) {
    if (row < 0 || row >= grid.rowCount()) return;
    for (int r = row; r + 1 < grid.rowCount(); ++r) grid.swapRows(r, r + 1);
    grid.setRowCount(grid.rowCount() - 1);
}

int CompareCells(std::string_view a, std::string_view b, int mode) {
    switch (mode) {
        case 0: {
            // Both sides go to GBK before the byte comparison; std::string compares its chars as
            // unsigned, so GBK's high bytes sort after every ASCII byte.
            const std::string x = asciiLower(gbk::fromUtf8(a)), y = asciiLower(gbk::fromUtf8(b));
            const int r = x.compare(y);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case 1:
            // A text that does not parse compares as 0.
            return sign(numbers::parseInt(a).value_or(0), numbers::parseInt(b).value_or(0));
        case 2:
            return sign(numbers::parseFloat(a).value_or(0.0), numbers::parseFloat(b).value_or(0.0));
        default:
            return 0;
    }
}

// The data rows are copied into scratch and only an index array is sorted, so rows move once, when
// the grid is rebuilt; the fixed rows go back ahead of them unchanged.
void SortGridRows(TextGrid& grid, int column, int mode, bool ascending, std::mt19937& random) {
    const int first = grid.fixedRows();
    const int count = grid.rowCount() - first;
    if (count <= 0) return;

    std::vector<TextGrid::Row> scratch;
    scratch.reserve(static_cast<std::size_t>(count));
    for (int r = first; r < grid.rowCount(); ++r) scratch.push_back(grid.row(r));
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;

    const auto key = [&](int i) -> const std::string& {
        static const std::string none;
        const TextGrid::Row& row = scratch[static_cast<std::size_t>(i)];
        // A row shorter than the column gives the empty key.
        return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : none;
    };
    // Hoare partition around a random pivot; recursing into the smaller side keeps the
    // stack depth logarithmic whatever the data.
    std::function<void(int, int)> quickSort = [&](int lo, int hi) {
        while (lo < hi) {
            // The pivot is drawn from order[lo..hi] with the caller's generator, so one seed gives
            // one result.
            const std::string pivot = key(order[std::uniform_int_distribution<int>(lo, hi)(random)]);
            int i = lo, j = hi;
            // Both scans stop on a cell equal to the pivot, which lies in the range, so neither
            // runs past it; afterwards lo..j holds no cell above the pivot and i..hi none below.
            while (i <= j) {
                while (CompareCells(key(order[i]), pivot, mode) < 0) ++i;
                while (CompareCells(key(order[j]), pivot, mode) > 0) --j;
                if (i <= j) std::swap(order[i++], order[j--]);
            }
            if (j - lo < hi - i) {
                quickSort(lo, j);
                lo = i;
            } else {
                quickSort(i, hi);
                hi = j;
            }
        }
    };
    quickSort(0, count - 1);

    std::vector<TextGrid::Row> all;
    all.reserve(static_cast<std::size_t>(grid.rowCount()));
    for (int r = 0; r < first; ++r) all.push_back(grid.row(r));
    for (int k = 0; k < count; ++k) {
        // Descending reads the ascending order backwards, so ties come out reversed too.
        const int from = order[static_cast<std::size_t>(ascending ? k : count - 1 - k)];
        all.push_back(std::move(scratch[static_cast<std::size_t>(from)]));
    }
    grid.replaceCells(grid.columnCount(), std::move(all));
    // The selected column is kept; only the row moves to the first data row.
    grid.setSelectedCell(grid.selectedColumn(), first);
}

void SortGridRows(TextGrid& grid, int column, int mode, bool ascending) {
    // One generator, seeded once per run, serves every call that brings none.
    static std::mt19937 random{std::random_device{}()};
    SortGridRows(grid, column, mode, ascending, random);
}

void SortTableByColumn(TextGrid& grid, int column, bool descending) {
    // A cell that is no number is written back as "0", so it shows the value it is sorted by.
    for (int row = 2; row < grid.rowCount(); ++row)
        if (!numbers::parseFloat(grid.cell(column, row))) grid.setCell(column, row, "0");
    SortGridRows(grid, column, 2, !descending);
    // Rows from 2 are numbered from 1: row 2 gets "1", row 3 "2".
    for (int row = 2; row < grid.rowCount(); ++row) grid.setCell(0, row, std::to_string(row - 1));
}
