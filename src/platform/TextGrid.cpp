// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextGrid.h"

#include <algorithm>

void TextGrid::PackedRow::reserve(std::size_t cells, std::size_t bytes) {
    m_ends.reserve(cells);
    m_text.reserve(bytes);
}

// Only each cell's end offset is stored, its start being the previous end: appending "ab", "" and
// "cde" gives text "abcde" and ends {2, 2, 5}.
void TextGrid::PackedRow::append(std::string_view cell) {
    m_text.insert(m_text.end(), cell.begin(), cell.end());
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
}

std::string_view TextGrid::PackedRow::cell(std::size_t column) const {
    // A packed row may be shorter than the grid, so columns past its last cell read as empty.
    if (column >= m_ends.size()) return {};
    const std::uint32_t start = column == 0 ? 0 : m_ends[column - 1];
    return std::string_view(m_text.data() + start, m_ends[column] - start);
}

TextGrid::TextGrid(int columnCount, int rowCount) {
    setColumnCount(columnCount);
    setRowCount(rowCount);
}

void TextGrid::resizeRow(StoredRow& row, std::size_t columns) {
    // Written rows keep exactly one string per column, the added ones empty.
    if (row.unpacked()) {
        row.cells.resize(columns);
        return;
    }
    PackedRow& p = row.packed;
    // Packed rows are only cut, never padded, since missing cells read as empty; ends {2, 2, 5}
    // cut to 2 columns leave the text "ab".
    if (columns < p.m_ends.size()) {
        p.m_ends.resize(columns);
        p.m_text.resize(columns == 0 ? 0 : p.m_ends.back());
    }
}

void TextGrid::setColumnCount(int count) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    // Existing columns keep their widths; only added ones take the current default.
    m_widths.resize(n, m_defaultWidth);
    for (StoredRow& r : m_rows) resizeRow(r, n);
}

void TextGrid::setRowCount(int count) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    // An added row is empty both packed and unpacked, so all its cells read as empty.
    m_rows.resize(n);
    m_heights.resize(n, m_defaultHeight);
}

bool TextGrid::contains(int column, int row) const {
    return column >= 0 && row >= 0 && column < columnCount() && row < rowCount();
}

std::string_view TextGrid::cell(int column, int row) const {
    if (!contains(column, row)) return {};
    const StoredRow& r = m_rows[static_cast<std::size_t>(row)];
    // Unpacked rows always hold columnCount strings, so any contained column indexes them in
    // range.
    return r.unpacked() ? std::string_view(r.cells[static_cast<std::size_t>(column)])
                        : r.packed.cell(static_cast<std::size_t>(column));  // empty past its end
}

bool TextGrid::setCell(int column, int row, std::string_view text) {
    if (!contains(column, row)) return false;
    StoredRow& r = m_rows[static_cast<std::size_t>(row)];
    if (!r.unpacked()) {
        // The packed text stays until the row is replaced: views read before stay valid.
        r.cells.resize(static_cast<std::size_t>(columnCount()));
        // Cells past the packed row's end stay empty strings.
        for (std::size_t c = 0; c < r.packed.size(); ++c) r.cells[c] = r.packed.cell(c);
    }
    r.cells[static_cast<std::size_t>(column)].assign(text);
    return true;
}

TextGrid::Row TextGrid::row(int row) const {
    Row out;
    if (row < 0 || row >= rowCount()) return out;
    out.reserve(static_cast<std::size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c) out.emplace_back(cell(c, row));
    return out;
}

void TextGrid::swapRows(int a, int b) {
    // Only the stored cells move; row heights stay with their positions.
    if (a >= 0 && b >= 0 && a < rowCount() && b < rowCount()) std::swap(m_rows[a], m_rows[b]);
}

void TextGrid::replaceCells(int columnCount, std::vector<Row>&& rows) {
    const auto n = static_cast<std::size_t>(std::max(columnCount, 0));
    // Clearing drops every previous row, so views of the old cells end here.
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (Row& cells : rows) {
        cells.resize(n);
        m_rows.push_back(StoredRow{{}, std::move(cells)});
    }
    // Kept columns and rows keep their sizes; only new ones take the defaults.
    m_widths.resize(n, m_defaultWidth);
    m_heights.resize(m_rows.size(), m_defaultHeight);
}

void TextGrid::replaceCells(int columnCount, std::vector<PackedRow>&& rows) {
    const auto n = static_cast<std::size_t>(std::max(columnCount, 0));
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (PackedRow& packed : rows) {
        // Moved in first, then cut to n in place, since packed rows are never padded.
        m_rows.push_back(StoredRow{std::move(packed), {}});
        resizeRow(m_rows.back(), n);
    }
    m_widths.resize(n, m_defaultWidth);
    m_heights.resize(m_rows.size(), m_defaultHeight);
}

int TextGrid::columnWidth(int column) const {
    // Out of range reads as width 0, the same as a hidden column.
    return column >= 0 && column < columnCount() ? m_widths[column] : 0;
}

void TextGrid::setColumnWidth(int column, int width) {
    if (column >= 0 && column < columnCount()) m_widths[column] = std::max(width, 0);
}

void TextGrid::setDefaultColumnWidth(int width) {
    m_defaultWidth = std::max(width, 0);
    // Resets every existing column as well as setting the width for ones added later.
    std::fill(m_widths.begin(), m_widths.end(), m_defaultWidth);
}

int TextGrid::rowHeight(int row) const { return row >= 0 && row < rowCount() ? m_heights[row] : 0; }

void TextGrid::setRowHeight(int row, int height) {
    if (row >= 0 && row < rowCount()) m_heights[row] = std::max(height, 0);
}

void TextGrid::setDefaultRowHeight(int height) {
    m_defaultHeight = std::max(height, 0);
    std::fill(m_heights.begin(), m_heights.end(), m_defaultHeight);
}

void TextGrid::setFixedColumns(int count) {
    m_fixedColumns = count;
    // A selection starting in a fixed column collapses to one cell: with count 2 and a selection
    // at left 1, top 3, it becomes (2, 3) to (2, 3).
    if (m_selection.left < count) m_selection = {count, m_selection.top, count, m_selection.top};
}

void TextGrid::setFixedRows(int count) {
    m_fixedRows = count;
    if (m_selection.top < count) m_selection = {m_selection.left, count, m_selection.left, count};
}
