// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DayFile.h"

// The number and geometry half of the charts' drawing toolkit: value-to-pixel mapping,
// number texts, the indicator series and where scale labels and split numbers go. Pure
// functions, tested without painting; StockDrawCanvas paints with them. A rectangle's
// width and height are those of QRect (right and bottom are its last pixels), so the
// bottom edge a value maps to is rect.top() + height.

int RectWidth(const QRect& rect);
int RectHeight(const QRect& rect);
bool InRange(double v, double lo, double hi);

// Rounds to the nearest integer, ties to the even one, as the charts always have.
int RoundEven(double x);

// The pixel row of `value` when bottomValue maps to the bottom edge and topValue to the
// top: rect.top + (topValue - value) / step with step = (topValue - bottomValue) / height
// in single precision, rounded; 0 when the range or the height is empty. Values outside
// the range map outside the rectangle.
int ValueToY(const QRect& rect, float bottomValue, float topValue, float value);

// "" for 0 unless showZero; else the value with `decimals` decimals, "+" before a positive
// value when showPlus.
std::string FormatNumber(int decimals, bool showZero, bool showPlus, double value);

// The font height that fits `text` (counted in GBK bytes, as the program always has) into
// rect: min(height, width * 2 / length), rounded; 0 for an empty text.
int FitFontHeight(const QRect& rect, std::string_view text);

// Element i is the mean of the last min(i + 1, period) values up to i; empty when the
// period or the input is.
TArrayOfSingle MovingAverage(const TArrayOfSingle& values, int period);
// A relative-strength line of the close changes, smoothed by a third: starts at 50 and
// stays within 0..100; all 0 for fewer than 2 changes or a period below 2.
TArrayOfSingle SmoothedRsi(const TArrayOfSingle& diffs, int period);
double SafeDivide(double fallback, double denominator, double numerator);

// value on a step that grows with its size (0.01 below 10 ... 100 from 10000 on): mode 0
// the nearest step, ties upwards; mode 1 the step above (rounded half to even).
double RoundToStep(int mode, double value);

// The values of a value scale between high and low: an odd count, at least 3, about
// maxLabels; when rounded, those above the middle are put on a step by RoundToStep mode 0
// and those below by mode 1.
TArrayOfSingle ScaleLabelValues(int maxLabels, bool rounded, float high, float low);

// Measures a text at a pixel font height (the view's font), and that font's line height.
struct TextMeasure {
    std::function<int(std::string_view utf8, int fontHeight)> width;
    std::function<int(int fontHeight)> height;
};

// Where the labels of a value scale go: the font height, and for each label that fits
// above the bottom its text and box (right-aligned numbers in a column centred in rect).
struct ScaleLabel {
    std::string text;
    QRect box;
};
struct ScaleLayout {
    int fontHeight = 0;
    std::vector<ScaleLabel> labels;
};
ScaleLayout LayOutScaleLabels(const QRect& rect, const TArrayOfSingle& labels, float topValue, float bottomValue,
                              float reference, const TextMeasure& measure);

// A number drawn in the split style: the integer part at the font height h, the fraction
// at h * 9 / 10 underlined with its box's bottom raised by 3 pixels, a trailing "%" after
// it at h * 9 / 10, no decimal point. hAlign 0 puts it at the left, 1 at the right, any
// other value centres it. A text without "." is the integer part alone, drawn with hAlign.
struct SplitNumber {
    std::string integer, fraction, percent;
    QRect integerBox, fractionBox, percentBox;
    int integerAlign = 0;  // 0 left, 1 right, other centred (within its box)
};
SplitNumber LayOutSplitNumber(const QRect& rect, std::string_view text, int hAlign, int fontHeight,
                              const TextMeasure& measure);

// The smaller height of the fraction and "%" of a split number.
inline int SplitFractionHeight(int fontHeight) { return fontHeight * 9 / 10; }
