// SPDX-License-Identifier: GPL-3.0-or-later
// The charts' numbers and geometry, as tables of cases.
#include <gtest/gtest.h>

#include "StockDraw.h"

namespace {
// A fixed measure: 7 pixels a byte at any height, lines of the height plus 2.
const TextMeasure kMeasure{[](std::string_view t, int h) { return static_cast<int>(t.size()) * std::max(1, h / 2); },
                           [](int h) { return h + 2; }};

// Asserting the size first keeps the index inside got; the post-increment has already moved i, so
// i - 1 names the element that failed.
void expectFloats(const TArrayOfSingle& got, std::initializer_list<float> want) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const float w : want) EXPECT_FLOAT_EQ(got[i++], w) << "element " << i - 1;
}
}  // namespace

TEST(StockDraw, ValueToYMapsTheRangeOntoTheRectangle) {
    const QRect r(10, 20, 100, 50);  // rows 20 .. 69, bottom edge 70
    const struct {
        float bottom, top, value;
        int row;
    } cases[] = {
        {0, 100, 100, 20}, {0, 100, 0, 70}, {0, 100, 50, 45}, {0, 100, 150, -5},  // outside: no clipping
        {10, 10, 10, 0},   {20, 10, 15, 0},  // an empty or reversed range answers 0
        {9.5f, 10.5f, 10, 45},
    };
    // A value maps to 70 - (value - bottom) / (top - bottom) * 50: 50 gives 45, 150 gives -5, and
    // 10 in 9.5 .. 10.5 also lands at 45.
    for (const auto& c : cases) EXPECT_EQ(ValueToY(r, c.bottom, c.top, c.value), c.row) << c.bottom << ".." << c.top << " " << c.value;
    EXPECT_EQ(ValueToY(QRect(0, 0, 10, 0), 0, 1, 0.5f), 0) << "no height";
    EXPECT_EQ(RectWidth(QRect(0, 0, 0, 5)), 0);
    // Halves go to the even neighbour, for either sign.
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
    EXPECT_EQ(RoundEven(-2.5), -2);
}

TEST(StockDraw, NumbersAndFontHeights) {
    // A zero prints as nothing unless the second argument is true; the third puts + before 3.46;
    // at no decimals -3.5 rounds away from zero to -4, unlike RoundEven.
    EXPECT_EQ(FormatNumber(2, false, false, 0), "");
    EXPECT_EQ(FormatNumber(2, true, false, 0), "0.00");
    EXPECT_EQ(FormatNumber(2, true, true, 3.456), "+3.46");
    EXPECT_EQ(FormatNumber(0, true, true, -3.5), "-4");
    EXPECT_EQ(FormatNumber(2, false, true, -1.234), "-1.23");
    // The height is the largest at which the text's bytes fit the width at half the height each,
    // never above the rectangle's height; an empty text gets 0.
    EXPECT_EQ(FitFontHeight(QRect(0, 0, 40, 30), ""), 0);
    EXPECT_EQ(FitFontHeight(QRect(0, 0, 40, 30), "12345"), 16);   // 40 * 2 / 5
    EXPECT_EQ(FitFontHeight(QRect(0, 0, 400, 30), "12345"), 30);  // the height
    EXPECT_EQ(FitFontHeight(QRect(0, 0, 30, 30), "S点"), 20);     // three GBK bytes
    // A zero second argument answers the first, 7; otherwise the third over the second, 3 / 2 =
    // 1.5.
    EXPECT_DOUBLE_EQ(SafeDivide(7, 0, 3), 7);
    EXPECT_DOUBLE_EQ(SafeDivide(7, 2, 3), 1.5);
}

// Mode 0 takes the nearest step and mode 1 the step at or above: 12.37 gives 12.35 and 12.40 on
// steps of 0.05. The step grows with the value, from 0.01 at 7.126 to 100 at 12345, giving 12300
// and 12400.
TEST(StockDraw, RoundToStepByTheSizeOfTheValue) {
    const struct {
        int mode;
        double value, rounded;
    } cases[] = {
        {0, 12.37, 12.35}, {1, 12.37, 12.40}, {0, 7.126, 7.13},  {1, 7.126, 7.13}, {0, 9.994, 9.99},
        {0, 73.26, 73.3},  {0, 260.2, 260.0}, {1, 260.2, 260.5}, {0, 777.4, 777}, {0, 3333, 3335},
        {1, 3333, 3335},   {0, 9999, 10000},  {0, 12345, 12300}, {1, 12345, 12400},
    };
    for (const auto& c : cases) EXPECT_NEAR(RoundToStep(c.mode, c.value), c.rounded, 1e-9) << c.mode << " " << c.value;
}

TEST(StockDraw, MovingAverageAndSmoothedRsi) {
    // Until the window fills, each value averages what there is: window 2 gives 1, then (1 + 2) /
    // 2; window 5 on four values is the running mean.
    expectFloats(MovingAverage({1, 2, 3, 4}, 2), {1, 1.5f, 2.5f, 3.5f});
    expectFloats(MovingAverage({1, 2, 3, 4}, 5), {1, 1.5f, 2, 2.5f});
    // A window of 0, or no values, gives an empty result.
    EXPECT_TRUE(MovingAverage({1, 2, 3}, 0).empty());
    EXPECT_TRUE(MovingAverage({}, 5).empty());

    const TArrayOfSingle rising = SmoothedRsi({0, 1, 1, 1}, 5);
    ASSERT_EQ(rising.size(), 4u);
    EXPECT_FLOAT_EQ(rising[0], 50);
    for (std::size_t i = 1; i < rising.size(); ++i) {
        EXPECT_GT(rising[i], rising[i - 1]);
        EXPECT_LE(rising[i], 100);
    }
    // The expected flat values fall by a factor 2 / 3 each: 50, 33.3, 22.2, 14.8.
    const TArrayOfSingle flat = SmoothedRsi({0, 0, 0, 0}, 5);
    expectFloats(flat, {50, 50 * 2.0f / 3, 50 * 4.0f / 9, 50 * 8.0f / 27});  // ratio 0: towards 0
    // One value, or a period of 1, gives zeros.
    expectFloats(SmoothedRsi({1}, 5), {0});
    expectFloats(SmoothedRsi({1, 2}, 1), {0, 0});
    // Swings of millions still stay within 0 .. 100.
    for (const float v : SmoothedRsi({-3, 5, -1e6f, 2e6f, 0, -7}, 10)) EXPECT_TRUE(v >= 0 && v <= 100) << v;
}

TEST(StockDraw, ScaleLabelsAreAnOddCountOnSteps) {
    // Counts come out odd so there is a middle label: 4 grows to 5, 0 gives 3, 7 stays; unrounded
    // values split the range evenly.
    EXPECT_EQ(ScaleLabelValues(4, false, 10, 0).size(), 5u);
    EXPECT_EQ(ScaleLabelValues(0, false, 10, 0).size(), 3u);
    EXPECT_EQ(ScaleLabelValues(7, false, 10, 0).size(), 7u);
    expectFloats(ScaleLabelValues(4, false, 10, 2), {10, 8, 6, 4, 2});
    // Rounded: above the middle to the nearest step, below it to the step above.
    expectFloats(ScaleLabelValues(4, true, 12.37f, 11.03f), {12.35f, 12.05f, 11.70f, 11.40f, 11.05f});
    // An empty range repeats its one value.
    expectFloats(ScaleLabelValues(2, true, 5, 5), {5, 5, 5});
}

TEST(StockDraw, ScaleLabelBoxesStandAtTheirRowsAndStopAboveTheBottom) {
    const QRect rect(0, 0, 56, 100);  // font: min(56 / 3.5 = 16, 100 / 5 = 20) = 16
    const ScaleLayout l = LayOutScaleLabels(rect, {100, 75, 50, 25, 0}, 100, 0, 100, kMeasure);
    EXPECT_EQ(l.fontHeight, 16);
    // Box: "100.00" at 8 pixels a byte + 4 = 52, centred: x 2, shrunk by one each side.
    ASSERT_EQ(l.labels.size(), 4u) << "the label at the bottom edge would hang below it";
    EXPECT_EQ(l.labels[0].text, "100.00");
    // The box is the line height 16 + 2 = 18, centred on row 0, so its top is -9.
    EXPECT_EQ(l.labels[0].box, QRect(3, -9, 50, 18));
    EXPECT_EQ(l.labels[2].text, "50.00");
    EXPECT_EQ(l.labels[2].box.top(), 50 - 9);
    // At 5000 the labels print without decimals.
    EXPECT_EQ(LayOutScaleLabels(rect, {5000, 2500}, 5000, 0, 5000, kMeasure).labels[0].text, "5000");
    // A scale through zero is measured by its widest label, the negative one: its sign
    // stays inside the box.
    const ScaleLayout signed_ = LayOutScaleLabels(QRect(0, 0, 40, 100), {2500, 0, -2500}, 5000, -5000, -5000, kMeasure);
    ASSERT_EQ(signed_.labels.size(), 3u);
    EXPECT_EQ(signed_.labels[2].text, "-2500");
    EXPECT_GE(signed_.labels[2].box.left(), 0);
    EXPECT_GE(signed_.labels[2].box.width() + 1, kMeasure.width("-2500", signed_.fontHeight)) << "the whole text";
    // No values, no labels.
    EXPECT_TRUE(LayOutScaleLabels(rect, {}, 1, 0, 1, kMeasure).labels.empty());
    // A long volume in a narrow column takes a smaller font rather than run past it: at 9
    // (30 / 3.5) "45180000" is 32 + 4 wide, at 7 it is 24 + 4.
    const ScaleLayout narrow = LayOutScaleLabels(QRect(0, 0, 30, 100), {45180000, 22590000}, 45180000, 0, 45180000, kMeasure);
    EXPECT_EQ(narrow.fontHeight, 7);
    ASSERT_FALSE(narrow.labels.empty());
    // Column 29 is the last of the 30-pixel rectangle.
    for (const ScaleLabel& label : narrow.labels) EXPECT_LE(label.box.right(), 29) << label.text;
}

TEST(StockDraw, SplitNumbersLoseTheirPointAndKeepTheirPercent) {
    const QRect rect(0, 0, 100, 20);
    // At height 20: 10 pixels a byte; the fraction at 18: 9 a byte.
    const SplitNumber right = LayOutSplitNumber(rect, "3.25%", 1, 20, kMeasure);
    EXPECT_EQ(right.integer, "3");
    EXPECT_EQ(right.fraction, "25");
    EXPECT_EQ(right.percent, "%");
    EXPECT_EQ(right.percentBox, QRect(QPoint(91, 0), QPoint(99, 19)));
    EXPECT_EQ(right.fractionBox, QRect(QPoint(73, 0), QPoint(90, 16))) << "raised by 3 pixels";
    EXPECT_EQ(right.integerBox, QRect(QPoint(0, 0), QPoint(72, 19)));
    EXPECT_EQ(right.integerAlign, 1);

    const SplitNumber left = LayOutSplitNumber(rect, "12.5", 0, 20, kMeasure);
    // Set left, the integer takes its own 20 pixels and the fraction the rest of the line up to
    // 99.
    EXPECT_EQ(left.integerBox, QRect(QPoint(0, 0), QPoint(19, 19)));
    EXPECT_EQ(left.fractionBox, QRect(QPoint(20, 0), QPoint(99, 16)));
    EXPECT_TRUE(left.percent.empty());

    const SplitNumber centred = LayOutSplitNumber(rect, "12.50", 2, 20, kMeasure);
    // Centred, the rectangle is split by digits: 100 * 2 / 4 = 50 for the integer.
    EXPECT_EQ(centred.integerBox.width(), 50);  // two of four digits
    EXPECT_EQ(centred.integerAlign, 1);
    EXPECT_EQ(centred.fractionBox.left(), 50);

    // With no point the whole text is the integer and fills the rectangle.
    const SplitNumber plain = LayOutSplitNumber(rect, "125", 2, 20, kMeasure);
    EXPECT_EQ(plain.integer, "125");
    EXPECT_TRUE(plain.fraction.empty());
    EXPECT_EQ(plain.integerBox, rect);
    EXPECT_EQ(LayOutSplitNumber(rect, "1.%", 1, 20, kMeasure).percent, "") << "a lone % is the fraction";
}
