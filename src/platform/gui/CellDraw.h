// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class Canvas;
class QRect;
class TextGrid;

// What a grid view tells a cell renderer about the cell it paints.
struct DrawState {
    bool selected = false;  // inside the grid's selection
    bool focused = false;   // the current cell of a view that has the keyboard focus
    bool fixed = false;     // a fixed row or column
};

// Paints one whole cell; rect is the cell's rectangle in the view, and painting is
// clipped to it. The renderers of the windows have this signature.
using DrawCellFn = std::function<void(Canvas&, TextGrid&, int column, int row, const QRect& rect, DrawState)>;
