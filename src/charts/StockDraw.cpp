// SPDX-License-Identifier: GPL-3.0-or-later
#include "StockDraw.h"

#include <algorithm>
#include <cmath>

#include "Gbk.h"
#include "Numbers.h"

// Clamped at 0 because QRect reports negative widths and heights for inverted rectangles.
int RectWidth(const QRect& rect) { return std::max(0, rect.width()); }

int RectHeight(const QRect& rect) { return std::max(0, rect.height()); }

bool InRange(double v, double lo, double hi) { return lo <= v && v <= hi; }

// Non-finite input gives 0. Clamping to ±2e9 keeps the cast within int, and nearbyint in the
// default mode sends 2.5 to 2 and 3.5 to 4.
int RoundEven(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::nearbyint(std::clamp(x, -2.0e9, 2.0e9));  // the default mode: ties to even
    return static_cast<int>(r);
}

// For example, with top 10, height 100, bottomValue 0, topValue 50 and value 25, step is 0.5 and
// the row is 10 + 50 = 60. An empty or inverted range, or an empty height, returns 0 rather than a
// row inside the rectangle.
int ValueToY(const QRect& rect, float bottomValue, float topValue, float value) {
    if (!(topValue > bottomValue) || RectHeight(rect) <= 0) return 0;
    const float step = (topValue - bottomValue) / static_cast<float>(RectHeight(rect));
    // A step that underflows to zero in single precision would otherwise divide by zero.
    if (!(step > 0)) return 0;
    return rect.top() + RoundEven((static_cast<double>(topValue) - value) / step);
}

// The value == 0 test also matches -0.0, so a negative zero is also left blank.
std::string FormatNumber(int decimals, bool showZero, bool showPlus, double value) {
    if (value == 0 && !showZero) return {};
    std::string text = showPlus && value > 0 ? "+" : "";
    text += numbers::formatFixed(value, decimals);
    return text;
}

// Counting GBK bytes makes a Chinese character count two, so it gets twice the width of a Latin
// one. For a 100 × 30 rectangle and "ABCD", the result is min(30, 100 * 2 / 4 = 50) = 30.
int FitFontHeight(const QRect& rect, std::string_view text) {
    const std::size_t length = gbk::fromUtf8(text).size();
    if (length == 0) return 0;
    return RoundEven(std::min<double>(RectHeight(rect), RectWidth(rect) * 2.0 / static_cast<double>(length)));
}

// Keeps a running sum in double and subtracts the value that leaves the window once i reaches
// period. For 1, 2, 3, 4 with period 2, this gives 1, 1.5, 2.5, 3.5.
TArrayOfSingle MovingAverage(const TArrayOfSingle& values, int period) {
    if (period <= 0 || values.empty()) return {};
    TArrayOfSingle out(values.size());
    double sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        if (i >= static_cast<std::size_t>(period)) {
            sum -= values[i - static_cast<std::size_t>(period)];
            out[i] = static_cast<float>(sum / period);
        } else {
            out[i] = static_cast<float>(sum / static_cast<double>(i + 1));
        }
    }
    return out;
}

// The up and down averages are seeded from diffs[0] and then smoothed with weight 1/period. Each
// output is a third of the new ratio (0..100) plus two thirds of the previous output, so starting
// from 50 it cannot leave 0..100. A step with no movement in either direction counts as ratio 0.
TArrayOfSingle SmoothedRsi(const TArrayOfSingle& diffs, int period) {
    TArrayOfSingle out(diffs.size(), 0.0f);
    if (diffs.size() < 2 || period < 2) return out;
    double up = std::max(0.0, static_cast<double>(diffs[0]));
    double down = std::max(0.0, -static_cast<double>(diffs[0]));
    out[0] = 50;
    for (std::size_t i = 1; i < diffs.size(); ++i) {
        up = (std::max(0.0, static_cast<double>(diffs[i])) + (period - 1) * up) / period;
        down = (std::max(0.0, -static_cast<double>(diffs[i])) + (period - 1) * down) / period;
        const double ratio = up + down == 0 ? 0.0 : up / (up + down);
        out[i] = static_cast<float>(ratio * 100.0 / 3.0 + out[i - 1] * 2.0 / 3.0);
    }
    return out;
}

// The arguments run as fallback, denominator, numerator; the result is numerator / denominator, or
// fallback when the denominator is 0.
double SafeDivide(double fallback, double denominator, double numerator) {
    return denominator == 0 ? fallback : numerator / denominator;
}

// q adds half a step before dividing. Mode 0 truncates and mode 1 rounds: 12.31 (step 0.05) gives
// q ≈ 246.7, so mode 0 returns 12.30 and mode 1 returns 12.35.
double RoundToStep(int mode, double value) {
    const double step = value < 10     ? 0.01
                        : value < 50   ? 0.05
                        : value < 100  ? 0.1
                        : value < 500  ? 0.5
                        : value < 1000 ? 1
                        : value < 5000 ? 5
                        : value < 10000 ? 10
                                        : 100;
    const double q = (value + step / 2) / step;
    // A NaN or infinite value comes back unchanged.
    if (!std::isfinite(q)) return value;
    return (mode == 1 ? std::nearbyint(q) : std::trunc(q)) * step;
}

// maxLabels 6 gives 7 labels and maxLabels 1 gives 3. The first and last are exactly high and low,
// and a label exactly at the middle is never rounded.
TArrayOfSingle ScaleLabelValues(int maxLabels, bool rounded, float high, float low) {
    const int n = std::max(3, 2 * (maxLabels / 2) + 1);
    const double step = SafeDivide(0, n - 1, static_cast<double>(high) - low);
    TArrayOfSingle labels(static_cast<std::size_t>(n));
    labels.front() = high;
    for (int k = 1; k < n - 1; ++k) labels[static_cast<std::size_t>(k)] = static_cast<float>(high - k * step);
    labels.back() = low;
    if (rounded) {
        const double mid = (static_cast<double>(high) + low) / 2;
        for (float& label : labels) {
            if (label > mid) label = static_cast<float>(RoundToStep(0, label));
            else if (label < mid) label = static_cast<float>(RoundToStep(1, label));
        }
    }
    return labels;
}

ScaleLayout LayOutScaleLabels(const QRect& rect, const TArrayOfSingle& labels, float topValue, float bottomValue,
                              float reference, const TextMeasure& measure) {
    ScaleLayout layout;
    if (labels.empty()) return layout;
    // The font is at most width / 3.5 and at most an equal share of the height per label. Decimals
    // drop to 0 when the reference exceeds 1000 in magnitude, and the reference's text decides the
    // column's width.
    layout.fontHeight = std::min(RoundEven(RectWidth(rect) / 3.5), RectHeight(rect) / static_cast<int>(labels.size()));
    const int decimals = std::abs(reference) > 1000 ? 0 : 2;
    const std::string widest = FormatNumber(decimals, true, false, reference);
    // A long figure (a volume of six digits in a narrow column) takes a smaller font rather
    // than running past the column's edge.
    while (layout.fontHeight > 6 && measure.width(widest, layout.fontHeight) + 4 > RectWidth(rect)) --layout.fontHeight;
    const int textHeight = measure.height(layout.fontHeight);
    const int boxWidth = measure.width(widest, layout.fontHeight) + 4;
    const int x = rect.left() + std::max(0, (RectWidth(rect) - boxWidth) / 2);
    for (const float label : labels) {
        const int row = ValueToY(rect, bottomValue, topValue, label);
        // (0, 0, box width, text height) shrunk by a pixel at left and right.
        const QRect box(x + 1, row - textHeight / 2, boxWidth - 2, textHeight);
        // A label whose box would reach two or more pixels past the rectangle's bottom is dropped.
        if (box.top() + textHeight >= rect.top() + RectHeight(rect) + 2) continue;
        layout.labels.push_back({FormatNumber(decimals, true, false, label), box});
    }
    return layout;
}

SplitNumber LayOutSplitNumber(const QRect& rect, std::string_view text, int hAlign, int fontHeight,
                              const TextMeasure& measure) {
    SplitNumber out;
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        out.integer = std::string(text);
        out.integerBox = rect;
        out.integerAlign = hAlign;
        return out;
    }
    out.integer = std::string(text.substr(0, point));
    std::string_view fraction = text.substr(point + 1);
    // The "%" is split off only after at least one fraction digit, so in "5.%" it stays as the
    // fraction.
    if (fraction.size() > 1 && fraction.back() == '%') {
        fraction.remove_suffix(1);
        out.percent.push_back('%');
    }
    out.fraction = std::string(fraction);
    const int small = SplitFractionHeight(fontHeight);
    const int integerWidth = measure.width(out.integer, fontHeight);
    const int fractionWidth = measure.width(out.fraction, small);
    const int percentWidth = out.percent.empty() ? 0 : measure.width(out.percent, small);
    const int left = rect.left(), right = rect.left() + RectWidth(rect), top = rect.top();
    const int bottom = rect.top() + RectHeight(rect);
    // The rectangle runs from `from` to to - 1 inclusive, and raise lifts its bottom edge, which
    // puts the smaller fraction 3 pixels higher.
    const auto span = [&](int from, int to, int raise = 0) { return QRect(QPoint(from, top), QPoint(to - 1, bottom - 1 - raise)); };
    int fractionLeft = 0;
    if (hAlign == 0) {
        out.integerBox = span(left, left + integerWidth);
        out.integerAlign = 0;
        fractionLeft = left + integerWidth;
        out.fractionBox = span(fractionLeft, right, 3);
    } else if (hAlign == 1) {
        const int percentLeft = right - percentWidth;
        fractionLeft = percentLeft - fractionWidth;
        out.fractionBox = span(fractionLeft, percentLeft, 3);
        if (!out.percent.empty()) out.percentBox = span(percentLeft, right);
        out.integerBox = span(left, fractionLeft);
        out.integerAlign = 1;
        return out;
    } else {
        // The centred boundary splits the width by character share: "12.34" gives 2 / 4 = 0.5, so
        // the integer part takes the left half.
        const double share = static_cast<double>(out.integer.size()) / static_cast<double>(out.integer.size() + out.fraction.size());
        fractionLeft = left + RoundEven(RectWidth(rect) * share);
        out.integerBox = span(left, fractionLeft);
        out.integerAlign = 1;
        out.fractionBox = span(fractionLeft, right, 3);
    }
    // In the left and centred cases, the "%" starts right after the fraction's measured width.
    if (!out.percent.empty()) out.percentBox = span(fractionLeft + fractionWidth, right);
    return out;
}
