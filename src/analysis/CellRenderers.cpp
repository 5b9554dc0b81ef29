// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellRenderers.h"

#include <QRect>
#include <cmath>
#include <limits>
#include <optional>

#include "Canvas.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "TextGrid.h"
#include "ViewItems.h"

namespace {
// Fixed colours are given as RGB components; the rest come from the shared palette through
// toQColor.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGray(128, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kPaleYellow(240, 248, 136);
const QColor kLightYellow(255, 255, 128);
const QColor kNavy(0, 0, 128);
const QColor kDarkOlive(79, 79, 0);
const QColor kRed = toQColor(palette::kRed);
const QColor kBrightGreen = toQColor(palette::kBrightGreen);
const QColor kLime = toQColor(palette::kLime);
const QColor kOlive = toQColor(palette::kOlive);
const QColor kSilver = toQColor(palette::kSilver);

// Drawing writes into the table: a blank or all-space cell becomes "0.00" in the grid itself, not
// just on screen.
void repairEmpty(TextGrid& grid, int column, int row) {
    if (numbers::trim(grid.cell(column, row)).empty()) grid.setCell(column, row, "0.00");
}

// A cell as the colour rules read it, in single precision as the sums are kept.
float ruleValue(TextGrid& grid, int column, int row) {
    // Repairs blanks first, so an empty cell reads as 0. Text that does not parse, or a value
    // beyond float range such as "1e40", is overwritten with "0" and returns 0.
    repairEmpty(grid, column, row);
    const auto value = numbers::parseFloat(grid.cell(column, row));
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) {
        grid.setCell(column, row, "0");
        return 0;
    }
    return static_cast<float>(*value);
}

// The small threshold keeps values like -0.00005 out of the falling colour; they are drawn as
// rising.
bool negative(float v) { return v <= -0.0001f; }

// Red above, white at, bright green below; prices carry at most three decimals, so
// anything nearer than half the smallest tick is at.
QColor againstReference(float value, float reference) {
    // Example: 10.001 against 10.000 gives d ≈ 0.001, which is above 0.0005, so the result is red.
    const float d = value - reference;
    return d > 0.0005f ? kRed : d < -0.0005f ? kBrightGreen : kWhite;
}

// Style{colour} alone gives a centred, bold cell; callers override the alignment or weight only
// where a rule differs.
struct Style {
    QColor color;
    HAlign align = HAlign::Center;
    bool bold = true;
};

// Repaints the whole rect black first, so any text the caller drew there before is covered.
void drawStyled(Canvas& canvas, const QRect& rect, std::string_view text, const Style& style) {
    canvas.setBrushColor(kBlack);
    canvas.fillRect(rect);
    canvas.setFontBold(style.bold);
    canvas.setFontColor(style.color);
    canvas.textRect(rect, text, style.align, VAlign::Center);
}

// The colour rules of the quote table's data rows; none where the cell stays silver on black.
std::optional<Style> quoteStyle(TextGrid& grid, int column, int row) {
    // Takes "falls", not "rises": true gives bright green and false gives red.
    const auto rising = [](bool falls) { return falls ? kBrightGreen : kRed; };
    switch (column) {
        // Grey columns also get the blank-to-"0.00" repair, even though no value is compared.
        case 0:
        case 8:
        case 13:
        case 14:
            repairEmpty(grid, column, row);
            return Style{kGray};
        case 1:
            return Style{kPaleYellow};
        case 2:
            return Style{kPaleYellow, HAlign::Center, false};
        case 3:
        case 5:
        case 6:
        case 7:
            // Coloured by the cell's own sign.
            return Style{rising(negative(ruleValue(grid, column, row)))};
        case 4:
        case 9:
        case 10:
        case 11:
        // Coloured against column 12 of the same row: green when column 12 is above the cell.
        // Column 12 compared with itself is never above, so it is always red.
        case 12: {
            const float value = ruleValue(grid, column, row);
            return Style{rising(ruleValue(grid, 12, row) > value)};
        }
        default:
            break;
    }
    if (column >= 94 && column <= 97)
        return Style{rising(negative(ruleValue(grid, column, row))), HAlign::Right, false};
    // Negative values in 118–125 get no style and stay silver. The rest are red in 118–121 and
    // bright green in 122–125.
    if (column >= 118 && column <= 125) {
        if (negative(ruleValue(grid, column, row))) return std::nullopt;
        return Style{column <= 121 ? kRed : kBrightGreen, HAlign::Right};
    }
    return std::nullopt;
}

// The background comes from the grid's own colour. Columns 1 and 2 are then repainted inside the
// maroon frame, keeping its top and left edges, with bold white right-aligned text.
void classGridDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect) {
    const QColor back = bgrColor(grid.color());
    canvas.setBrushColor(back);
    canvas.fillRect(rect);
    canvas.setFontColor(kGray);
    canvas.textOut(rect.left() + 2, rect.top() + 2, grid.cell(column, row));
    canvas.setBrushColor(kMaroon);
    canvas.frameRect(rect);
    if (column != 1 && column != 2) return;
    const QRect inner = rect.adjusted(1, 1, 0, 0);
    canvas.setBrushColor(back);
    canvas.fillRect(inner);
    canvas.setFontBold(true);
    canvas.setFontColor(kWhite);
    canvas.textRect(inner, grid.cell(column, row), HAlign::Right, VAlign::Center);
}

// The fill starts one pixel in from the left and top, so those edges of the frame stay visible.
void fillInside(Canvas& canvas, const QRect& rect, const QColor& color) {
    canvas.setBrushColor(color);
    canvas.fillRect(rect.adjusted(1, 1, 0, 0));
}
}  // namespace

void SGStockDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect,
                     DrawState state) {
    canvas.setBrushColor(kBlack);
    canvas.fillRect(rect);
    // The current row is marked by a line under the table, not by colour.
    canvas.setFontColor(state.selected ? kBlack : kSilver);
    canvas.textOut(rect.left() + 2, rect.top() + 2, grid.cell(column, row));
    if (row >= kQuoteFirstDataRow) {
        if (const std::optional<Style> style = quoteStyle(grid, column, row))
            drawStyled(canvas, rect, grid.cell(column, row), *style);
    }
    // Drawn last, so the focus frame sits above the styled text.
    if (state.focused) canvas.focusRect(rect);
}

// The three class grids share one painter and ignore the draw state.
void sg_11DrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    classGridDrawCell(canvas, grid, column, row, rect);
}

void sg_22DrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    classGridDrawCell(canvas, grid, column, row, rect);
}

void sg_33DrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    classGridDrawCell(canvas, grid, column, row, rect);
}

void sg_44DrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    // Only columns 1 and 3 get rule colours and right alignment; every other column stays silver,
    // left-aligned and plain.
    canvas.setFontSize(11);
    canvas.setBrushColor(kBlack);
    canvas.fillRect(rect);

    Style style{kSilver, HAlign::Left, false};
    if (column == 1 || column == 3) {
        style.align = HAlign::Right;
        style.bold = true;
        if (row == 0) {
            // Row 0 follows the sign of cell (3, 0).
            style.color = negative(ruleValue(grid, 3, 0)) ? kBrightGreen : kRed;
        } else if (row <= 13 && column == 1) {
            // Rows 1–13 of column 1 follow the sign of 涨跌 in (1, 12), compared with zero.
            style.color = againstReference(ruleValue(grid, 1, 12), 0);
        } else if (row <= 10 || row == 14) {
            style.color = kOlive;
        } else if (row <= 13) {
            // 今开, 最高 and 最低 against the previous close, as the quote table colours them;
            // the book holds no previous close, but 现价 minus 涨跌 is one.
            const float prevClose = ruleValue(grid, 1, 11) - ruleValue(grid, 1, 12);
            style.color = againstReference(ruleValue(grid, 3, row), prevClose);
        } else {
            style.color = column == 1 ? kRed : kBrightGreen;  // 外盘, 内盘
        }
    }
    // Inside the separators: the top line is the cell's first pixel row, the bottom line its last.
    drawStyled(canvas, rect.adjusted(1, 1, 0, -1), grid.cell(column, row), style);

    // Rows 0, 5, 10 and 15 close a block with a maroon bottom line, and only row 0 also has a
    // maroon top. All other edges are redrawn black.
    const bool maroonTop = row == 0, maroonBottom = row == 0 || row == 5 || row == 10 || row == 15;
    canvas.setPenColor(maroonTop ? kMaroon : kBlack);
    canvas.moveTo(rect.left(), rect.top());
    // The line runs to right() + 1 so it covers the rect's full width.
    canvas.lineTo(rect.right() + 1, rect.top());
    canvas.setPenColor(maroonBottom ? kMaroon : kBlack);
    canvas.moveTo(rect.left(), rect.bottom());
    canvas.lineTo(rect.right() + 1, rect.bottom());
}

// Draws no text: the trimmed cell picks only a colour, and any value other than "-1" or "1" gives
// dark olive.
void SGBSDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    canvas.setBrushColor(kBlack);
    canvas.frameRect(rect);
    const std::string_view text = numbers::trim(grid.cell(column, row));
    fillInside(canvas, rect, text == "-1" ? kLime : text == "1" ? kRed : kDarkOlive);
}

void SGNETDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState) {
    const QColor bar = bgrColor(grid.color());
    canvas.setBrushColor(bar);
    canvas.fillRect(rect);
    const std::string_view text = numbers::trim(grid.cell(column, row));
    // Values other than "0", "1" and "3" fill with the grid colour, so they look the same as the
    // background.
    fillInside(canvas, rect, text == "0" ? kLime : text == "1" ? kRed : text == "3" ? kBlack : bar);
}

// Header rows are grey, bold and centred on black, with no quote rules.
void AnalyzeDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState state) {
    if (row >= kQuoteFirstDataRow) {
        SGStockDrawCell(canvas, grid, column, row, rect, state);
        return;
    }
    drawStyled(canvas, rect, grid.cell(column, row), Style{kGray});
}

void PostMarketDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState state) {
    // Underline is canvas state, so it is cleared before and after to keep it out of other cells.
    canvas.setFontUnderline(false);
    Style style{kGray};
    if (row >= kQuoteFirstDataRow && column <= 2) {
        style = Style{kLightYellow, HAlign::Center, false};
    } else if (row >= kQuoteFirstDataRow) {
        // Text (the industry) or a day without a value is drawn as it stands, never
        // "repaired" into the cell, which the CSV export and the screening read.
        if (const std::optional<double> value = numbers::parseFloat(grid.cell(column, row))) {
            // Zero is not below, so it is drawn red and bold. Negatives are bright green,
            // underlined and not bold.
            const bool below = *value < 0;
            style = Style{below ? kBrightGreen : kRed, HAlign::Center, !below};
            canvas.setFontUnderline(below);
        } else {
            style = Style{kLightYellow, HAlign::Center, false};
        }
    }
    drawStyled(canvas, rect, grid.cell(column, row), style);
    canvas.setFontUnderline(false);
    if (state.focused) canvas.focusRect(rect);
}

void SGListDrawCell(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState state) {
    // Odd rows are navy and even rows black. No colour rules and no selection colouring apply.
    canvas.setBrushColor(row % 2 == 1 ? kNavy : kBlack);
    canvas.fillRect(rect);
    canvas.setFontColor(kWhite);
    canvas.textOut(rect.left() + 2, rect.top() + 2, grid.cell(column, row));
    if (state.focused) canvas.focusRect(rect);
}
