// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultList.h"

#include "GridView.h"
#include "TextGrid.h"

GridView* resultList(QWidget* parent, TextGrid& lines, std::array<int, 2> widths) {
    lines.setColumnCount(2);
    lines.setFixedColumns(0);
    // Row 0 is the title row that FillResultGrid fills with the column names, so result i sits at
    // row i.
    lines.setFixedRows(1);
    lines.setDefaultRowHeight(18);
    lines.setColor(0xFFFFFF);
    for (int c = 0; c < 2; ++c) lines.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    auto* view = new GridView(parent);
    view->setRowSelect(true);
    // Only the vertical scroll bar is shown.
    view->setScrollBars(false, true);
    view->setGridLines(1, QColor(212, 208, 200));
    view->setGrid(&lines);
    return view;
}
