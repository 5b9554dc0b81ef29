// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

class GridView;
class QWidget;
class TextGrid;

// The search result list of the watch-list window and the keyboard wizard: a grid view
// over `lines` (filled by FillResultGrid) with a title row, two columns of these widths,
// whole-row selection and a vertical scroll bar. Its rows are the result lines' numbers.
GridView* resultList(QWidget* parent, TextGrid& lines, std::array<int, 2> widths);
