// SPDX-License-Identifier: GPL-3.0-or-later
#include "PostMarketModel.h"

#include <optional>
#include <system_error>
#include <vector>

#include "GridRows.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "TableFile.h"
#include "WatchListModel.h"

namespace {

// The first column holding day figures. Columns 1 and 2 are read as code and name.
constexpr int kFirstDay = 3;

struct SummaryFile {
    const char* file;
    const char* caption;
};
// The files a Summary model can switch between; Detail and Other each have one fixed file.
constexpr SummaryFile kSummaryFiles[] = {
    {"hskhz.bin", "个股资金流入信息汇总"},
    {"hskddx.bin", "个股大单净流入系数"},
    {"hskdmd.bin", "个股大单密集度系数"},
};

// Builds the error text for a cell that is not a number, using the grid's own row and column
// indices.
std::string cellName(int column, int row, std::string_view text) {
    return "第" + std::to_string(row) + "行第" + std::to_string(column) + "列的\"" + std::string(text) + "\"不是数字";
}

}  // namespace

PostMarketTableModel::PostMarketTableModel(PostMarketKind kind_, std::filesystem::path programFolder)
    : kind(kind_), SGStock(kQuoteColumnCount, 2), m_folder(std::move(programFolder)) {
    SGStock.setFixedColumns(3);
    SGStock.setFixedRows(2);
    SGStock.setDefaultRowHeight(18);
    if (kind == PostMarketKind::Detail) {
        fileName = "hskfj.bin";
        caption = "个股各日详细资金分析";
    } else if (kind == PostMarketKind::Other) {
        fileName = "hskqt.bin";
        caption = "盘后其他数据分析";
    } else {
        chooseSummaryFile("hskhz.bin");
    }
}

// A name not in kSummaryFiles leaves fileName and caption as they were.
void PostMarketTableModel::chooseSummaryFile(std::string_view file) {
    for (const SummaryFile& f : kSummaryFiles)
        if (file == f.file) {
            fileName = f.file;
            caption = f.caption;
        }
}

// False when the file is missing, including when its existence cannot be checked, or when it
// cannot be read.
bool PostMarketTableModel::btnLoadClick() {
    const std::filesystem::path file = m_folder / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    return readTableFile(file, SGStock).isOk();
}

// The code is trimmed and compared with column 1 from row 1 on. The selection keeps its column,
// but never left of the fixed columns.
bool PostMarketTableModel::btnFindClick(std::string_view code) {
    const std::string_view wanted = numbers::trim(code);
    for (int row = 1; row < SGStock.rowCount(); ++row) {
        if (SGStock.cell(1, row) != wanted) continue;
        SGStock.setSelectedCell(std::max(SGStock.selectedColumn(), SGStock.fixedColumns()), row);
        return true;
    }
    return false;
}

// Each selected row whose selection spans selectedColumn overwrites the first watch-list slot, so
// the last selected row wins. The result is true whatever btnOKClick does.
bool PostMarketTableModel::btnGoClick(TfrmStockModel& watchList, QuoteTable& quote) {
    const TextGrid::Rect& selection = SGStock.selection();
    for (int row = 1; row < SGStock.rowCount(); ++row) {
        const bool inside = selectedColumn >= selection.left && selectedColumn <= selection.right &&
                            row >= selection.top && row <= selection.bottom;
        if (!inside) continue;
        watchList.codes[0] = std::string(numbers::trim(SGStock.cell(1, row)));
        watchList.names[0] = std::string(numbers::trim(SGStock.cell(2, row)));
    }
    (void)watchList.btnOKClick(quote);
    return true;
}

Status PostMarketTableModel::btnAnsDDClick() {
    if (kind == PostMarketKind::Other) return Status::ok();
    btnLoadClick();  // undoes an earlier cumulation
    const int columns = SGStock.columnCount();
    // The columns summed: every day column, or the detail's whole groups of four (a partial
    // last group is left as loaded, and not read).
    const int summed = kind == PostMarketKind::Summary ? columns : kFirstDay + 4 * std::max((columns - kFirstDay) / 4, 0);
    const auto labelHeaders = [&] {
        if (kind == PostMarketKind::Summary) {
            for (int c = kFirstDay; c < columns; ++c) SGStock.setCell(c, 0, std::to_string(c - 2) + "日内");
        } else {
            for (int d = 0; d < (columns - kFirstDay) / 4; ++d)
                SGStock.setCell(kFirstDay + 4 * d, 0, std::to_string(d + 1) + "日内");
        }
    };
    // Rows 0 and 1 are the fixed header rows.
    for (int row = 2; row < SGStock.rowCount(); ++row) {
        // The day values of the row, read before any is replaced.
        std::vector<std::optional<double>> values(static_cast<std::size_t>(std::max(columns, 0)));
        for (int c = kFirstDay; c < summed; ++c) {
            const std::string_view text = SGStock.cell(c, row);
            if (numbers::trim(text).empty()) continue;
            const std::optional<double> v = numbers::parseFloat(text);
            if (!v) {
                // The rows summed so far keep their sums, under headers that say so.
                if (row > 2) labelHeaders();
                return Status::error(cellName(c, row, text));
            }
            values[static_cast<std::size_t>(c)] = v;
        }
        if (kind == PostMarketKind::Summary) {
            // Going right to left, each column gets the sum of the day columns up to and including
            // it. A blank cell counts as 0. Days 1, 2, 3 become 1, 3, 6.
            for (int c = columns - 1; c >= kFirstDay; --c) {
                double total = 0;
                for (int k = kFirstDay; k <= c; ++k) total += values[static_cast<std::size_t>(k)].value_or(0);
                SGStock.setCell(c, row, numbers::formatFloat("0.00", total));
            }
        } else {
            // Each of the four figures of a group is summed over groups 0 to d. Group d's first
            // figure becomes the sum of every first figure up to it.
            const int days = (columns - kFirstDay) / 4;
            for (int d = days - 1; d >= 0; --d)
                for (int j = 0; j < 4; ++j) {
                    double total = 0;
                    for (int k = 0; k <= d; ++k) total += values[static_cast<std::size_t>(kFirstDay + 4 * k + j)].value_or(0);
                    SGStock.setCell(kFirstDay + 4 * d + j, row, numbers::formatFloat("0.000", total));
                }
        }
    }
    labelHeaders();
    return Status::ok();
}

void PostMarketTableModel::SGStockSelectCell(int column, int) { selectedColumn = column; }

// Sorts by the chosen column and flips the direction each time. Column 2 and columns outside the
// grid are refused.
bool PostMarketTableModel::SGStockDblClick() {
    if (selectedColumn == 2 || selectedColumn < 0 || selectedColumn >= SGStock.columnCount()) return false;
    SortTableByColumn(SGStock, selectedColumn, sortDescending);
    sortDescending = !sortDescending;
    return true;
}
