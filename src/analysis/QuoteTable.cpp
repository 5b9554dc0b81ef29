// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuoteTable.h"

#include <array>
#include <cmath>
#include <limits>

#include "Numbers.h"

namespace {

// Builds both header rows once: row1 holds a title for every column, while row0 carries a group
// title only at the first column of each group and stays empty elsewhere.
struct ColumnTitles {
    std::array<std::string, kQuoteColumnCount> row1;
    std::array<std::string, kQuoteColumnCount> row0;

    ColumnTitles() {
        const char* const first[] = {"",     "代 码", "名 称", "涨幅%", "现 价", "资金流向.万", "DDX", "DMD",
                                     "换手率%", "今开",  "最高",  "最低",  "昨收",  "总量",       "振幅%", "流通股本"};
        for (int c = 0; c < 16; ++c) row1[c] = first[c];
        for (int c = 16; c <= 31; ++c) row1[c] = "待定";
        const char* const middle[] = {"买卖风险", "买卖空间", "信号量", "波段值",  "拼音简写", "地区",   "行业",
                                      "概念",     "待定",     "分笔标识", "资金流向", "DDX系数", "DMD系数", "DDZ系数"};
        for (int c = 32; c <= 45; ++c) row1[c] = middle[c - 32];

        const char* const bucketTitles[kQuoteBucketWidth] = {"资金流向",    "大单总额.手", "大单净买.手",
                                                             "大单总额.元", "大单净买.元", "大单个数"};
        const char* const bucketGroups[kQuoteBucketCount] = {"09:30~10:00", "10:00~10:30", "10:30~11:00",
                                                             "11:00~11:30", "13:00~13:30", "13:30~14:00",
                                                             "14:00~14:30", "14:30~15:00"};
        for (int b = 0; b < kQuoteBucketCount; ++b) {
            // Each half-hour bucket spans six columns from 46, so bucket 2 starts at 46 + 6 × 2 =
            // 58 and covers 58..63, and the last bucket ends at 93.
            const int base = kQuoteBucketFirstColumn + kQuoteBucketWidth * b;
            row0[base] = bucketGroups[b];
            for (int k = 0; k < kQuoteBucketWidth; ++k) row1[base + k] = bucketTitles[k];
        }

        const char* const net[] = {"超 大 户", "大户增持", "中户增持", "散户增持"};
        // Columns 94..97 are the net flows, grouped under one title at 94.
        for (int k = 0; k < 4; ++k) row1[94 + k] = net[k];
        row0[94] = "净流向.元";

        for (int level = 1; level <= 5; ++level) {
            // The five depth levels take four columns each from 98, so level 3 starts at 98 + 4 ×
            // 2 = 106 and the last level ends at 117.
            const int base = 98 + 4 * (level - 1);
            const std::string n = std::to_string(level);
            row1[base] = "买价" + n;
            row1[base + 1] = "买量" + n;
            row1[base + 2] = "卖价" + n;
            row1[base + 3] = "卖量" + n;
        }

        const char* const buy[] = {"主买超大户", "主买大户", "主买中户", "主买散户"};
        const char* const sell[] = {"主卖超大户", "主卖大户", "主卖中户", "主卖散户"};
        for (int k = 0; k < 4; ++k) {
            // Amounts (118..125) and quantities (126..133) reuse the same buy and sell titles;
            // only their group titles in row 0 tell them apart.
            row1[118 + k] = row1[126 + k] = buy[k];
            row1[122 + k] = row1[130 + k] = sell[k];
        }
        row0[118] = "主买金额.元";
        row0[122] = "主卖金额.元";
        row0[126] = "主买数量.手";
        row0[130] = "主卖数量.手";
        row1[134] = "中性成交";
        row1[135] = "成交笔数";
    }
};

const ColumnTitles& columnTitles() {
    // A function-local static, so the titles are built on first use, and C++ makes that
    // initialisation happen once even across threads.
    static const ColumnTitles titles;
    return titles;
}

// Returned for out-of-range columns so both title lookups can always hand back a reference.
const std::string kNoTitle;

}  // namespace

const std::string& QuoteColumnTitle(int column) {
    return column >= 0 && column < kQuoteColumnCount ? columnTitles().row1[column] : kNoTitle;
}

const std::string& QuoteGroupTitle(int column) {
    return column >= 0 && column < kQuoteColumnCount ? columnTitles().row0[column] : kNoTitle;
}

bool IsQuoteColumnHidden(int column) {
    return column == 13 || (column >= 15 && column <= 93) || (column >= 98 && column <= 117) ||
           (column >= 126 && column <= 135);
}

void InitQuoteTable(QuoteTable& table, int tableHeight, const TextWidthFn& textWidth) {
    TextGrid& grid = table.SGStock;
    grid.setColumnCount(kQuoteColumnCount);
    grid.setRowCount(kQuoteRowCount);
    grid.setFixedColumns(3);
    grid.setFixedRows(2);
    grid.setColor(0x000000);

    for (int c = 0; c < kQuoteColumnCount; ++c) {
        grid.setCell(c, 0, QuoteGroupTitle(c));
        grid.setCell(c, 1, QuoteColumnTitle(c));
        if (IsQuoteColumnHidden(c)) grid.setColumnWidth(c, 0);
    }
    // Slot numbers count from 1: data row 2 shows "1" and the last row shows "5".
    for (int r = kQuoteFirstDataRow; r < grid.rowCount(); ++r) grid.setCell(0, r, std::to_string(r - 1));

    AutoFitColumns(grid, textWidth);
    // For example, a tableHeight of 300 gives rows 50 pixels high, rounded to the nearest pixel.
    grid.setDefaultRowHeight(static_cast<int>(std::lround(tableHeight / 6.0)));
    // Row 0, with the group titles, is hidden, so only the row-1 titles show.
    grid.setRowHeight(0, 0);

    table.CurrentRow = kQuoteFirstDataRow;
    table.CurrentCode = "000001";
    table.CurrentName = "深发展A";
}

float CellFloat(TextGrid& grid, int column, int row) {
    const auto value = numbers::parseFloat(grid.cell(column, row));
    // A value outside float range would overflow the cast, so it is treated like an unreadable
    // cell.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) {
        grid.setCell(column, row, "0.00");
        return 0.0f;
    }
    return static_cast<float>(*value);
}

double CellDouble(TextGrid& grid, int column, int row) {
    const auto value = numbers::parseFloat(grid.cell(column, row));
    // Unlike CellFloat, this also rejects infinities and NaN, and it keeps the float range limit
    // even though a double could hold more.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<float>::max()) {
        grid.setCell(column, row, "0.00");
        return 0.0;
    }
    return *value;
}

std::int32_t CellInt(TextGrid& grid, int column, int row) {
    const auto value = numbers::parseInt(grid.cell(column, row));
    // An unparsable cell is rewritten as "0" so the next read succeeds.
    if (!value) {
        grid.setCell(column, row, "0");
        return 0;
    }
    return *value;
}

double RoundDecimals(int decimals, double x) {
    // For example, decimals 2 and 3.14159 format to "3.14", which parses back as 3.14; when the
    // text does not parse back, x is returned unchanged.
    return numbers::parseFloat(numbers::formatFixed(x, decimals)).value_or(x);
}
