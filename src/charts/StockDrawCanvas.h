// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>

#include <string_view>

#include "Canvas.h"
#include "StockDraw.h"

// The painting half of the charts' drawing toolkit, on the platform Canvas: pens and
// brushes, lines, one line of text in a cell with its font chosen by content (the split
// number style when ChartSettings::SplitDecimals is on), text combined by exclusive-or,
// and value scales. Colours are the charts' 0x00BBGGRR values turned into QColor by the
// caller (bgrColor). Alignments: hAlign 0 left, 1 right, other centred; vAlign 0 top,
// 2 bottom, other centred.

void SetPen(Canvas& canvas, const QColor& color, int width, PenMode mode, PenStyle style);
void SetBrush(Canvas& canvas, const QColor& color);
void Line(Canvas& canvas, int x1, int y1, int x2, int y2);
void ColorLine(Canvas& canvas, int x1, int y1, int x2, int y2, const QColor& color);

// The font family of a text: the Chinese face when a character before the last is not
// ASCII, the Latin one otherwise and for "", ".", "◆" and "□".
QString ChartFontFamily(std::string_view text);
// Measures with the canvas's font (its family and boldness) at a given pixel height.
TextMeasure CanvasMeasure(const Canvas& canvas);

void DrawCellText(Canvas& canvas, const QRect& rect, std::string_view text, bool keepBackground, int vAlign,
                  int hAlign, const QColor& back, const QColor& fontColor);
// Draws into a picture of rect's size (background and a border in the pen's colour, then
// the text; "left|right" puts the two halves at the two ends) and combines it with the
// canvas by exclusive-or. fontHeight -1 fits the text to the rectangle.
void DrawTextXor(Canvas& canvas, const QRect& rect, std::string_view text, bool bold, bool keepBackground,
                 int vAlign, int hAlign, const QColor& back, const QColor& fontColor, int fontHeight);

// A value scale: ScaleLabelValues drawn by DrawScaleLabels.
void DrawValueScale(Canvas& canvas, const QRect& rect, int maxLabels, bool rounded, float topValue, float bottomValue,
                    float high, float low);
// Silver numbers on black at their rows (LayOutScaleLabels).
void DrawScaleLabels(Canvas& canvas, const QRect& rect, const TArrayOfSingle& labels, float topValue,
                     float bottomValue, float reference);
