// SPDX-License-Identifier: GPL-3.0-or-later
// The charts painted into images, checked at pixels computed from their geometry.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <array>
#include <fstream>
#include <functional>

#include "Canvas.h"
#include "KLineChartPainter.h"
#include "MinuteChartPainter.h"
#include "Pixels.h"
#include "StockDrawCanvas.h"

namespace {

const QColor kRed(255, 0, 0), kAqua(0, 255, 255), kBlack(0, 0, 0), kWhite(255, 255, 255);

template <typename Paint>
QImage paint(QSize size, Paint draw) {
    QImage image = filledImage(size.width(), size.height(), Qt::magenta);
    QPainter painter(&image);
    Canvas canvas(painter);
    draw(canvas);
    return image;
}

// A day file of n records from day 46000 on, each filled in by `fill` (day i).
std::string writeDayFile(const QTemporaryDir& folder, const char* name, int n, const std::function<void(int, DayRecord&)>& fill) {
    const std::string file = folder.path().toStdString() + "/" + name;
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        DayRecord r{};
        r.Date = 46000 + i;
        fill(i, r);
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return file;
}

}  // namespace

TEST(KLinePainting, CandlesUpAreHollowRedAndDownAreFilledAqua) {
    QTemporaryDir folder;
    const std::string file = writeDayFile(folder, "600489.dat", 60, [](int i, DayRecord& r) {
        const bool up = i % 2 == 0;
        r.Open = up ? 10.0f : 11.0f;
        r.Close = up ? 11.0f : 10.0f;
        r.High = 11.5f;
        r.Low = 9.5f;
        r.Volume = 1000.0f + static_cast<float>(i);
    });
    KLineChartModel chart;
    chart.ChartCode = "600489";
    chart.setPaneWidth(LayOutKLineChart(800, 600).columns[0]);
    chart.OpenFile(file);
    ChartSettings plain;
    plain.ShowAverages = plain.ShowGridLines = plain.HighLowLabels = plain.ShowTimeAxis = false;
    const QImage image = paint({800, 600}, [&](Canvas& c) { PaintKLineChart(c, {800, 600}, chart, plain, false); });

    const QRect pane = LayOutKLineChart(800, 600).cell(0, 1).adjusted(0, 2, 0, -2);
    const float d = (11.5f - 9.5f) / 20, top = 11.5f + d, bottom = 9.5f - 2 * d;
    const int upper = ValueToY(pane, bottom, top, 11.0f), lower = ValueToY(pane, bottom, top, 10.0f);
    ASSERT_GT(lower - upper, 10);
    const int mid = (upper + lower) / 2;
    for (int e = 0; e < 60; ++e) {
        const std::optional<DayRecord> r = chart.recordAt(e);
        if (!r) continue;
        const int x0 = e * chart.BarWidth + 1, x1 = (e + 1) * chart.BarWidth - 1;
        if (r->Close > r->Open) {
            EXPECT_EQ(image.pixelColor(x0, mid), kRed) << e;
            EXPECT_EQ(image.pixelColor(x1, mid), kRed) << e;
            EXPECT_EQ(image.pixelColor(x0 + 1, mid), kBlack) << e << ": hollow";
            EXPECT_EQ(image.pixelColor(x0 + 1, upper), kRed) << e << ": the top edge at the close's row";
            EXPECT_EQ(image.pixelColor(x0 + 1, lower - 1), kRed) << e;
        } else {
            EXPECT_EQ(image.pixelColor(x0 + 1, mid), kAqua) << e << ": filled";
        }
        // The wick above the body at the centre.
        EXPECT_EQ(image.pixelColor(chart.candleCentre(e), upper - 2), r->Close > r->Open ? kRed : kAqua) << e;
    }
}

// Two files alike in their last 19 days but far apart before them: the 60-day average
// runs far below the price pane, and its pane keeps it. The volume pane and the header
// come out the same, pixel for pixel; a cursor puts its close on the scale column.
TEST(KLinePainting, EachPaneKeepsItsLinesAndTheCursorsPriceShowsOnTheScale) {
    QTemporaryDir folder;
    const auto write = [&](const char* name, float before) {
        return writeDayFile(folder, name, 200, [before](int i, DayRecord& r) {
            r.Close = i < 181 ? before : 10.0f + 0.1f * static_cast<float>(i % 3);
            r.Open = r.Close;
            r.High = r.Close + 0.2f;
            r.Low = r.Close - 0.2f;
            r.Volume = 1000.0f + static_cast<float>(i % 7) * 100;
        });
    };
    const QSize size(800, 600);
    const KLineLayout layout = LayOutKLineChart(size.width(), size.height());
    ChartSettings settings;
    settings.HighLowLabels = false;
    const auto draw = [&](const std::string& file, bool cursor) {
        KLineChartModel chart;
        chart.header = "中金黄金[600489]";
        chart.setPaneWidth(layout.columns[0]);
        chart.OpenFile(file);
        chart.SetBarWidth(40);
        return paint(size, [&](Canvas& c) { PaintKLineChart(c, size, chart, settings, cursor); });
    };
    const QImage level = draw(write("level.dat", 10), false), low = draw(write("low.dat", 1), false);
    EXPECT_NE(level.copy(layout.cell(0, 1)), low.copy(layout.cell(0, 1))) << "the averages differ in the price pane";
    EXPECT_EQ(level.copy(layout.cell(0, 2)), low.copy(layout.cell(0, 2))) << "but not below it";
    EXPECT_EQ(level.copy(layout.cell(0, 0)), low.copy(layout.cell(0, 0))) << "nor in the header";

    const QColor navy(0, 0, 128);
    const QImage crossed = draw(write("level.dat", 10), true);
    EXPECT_EQ(countColor(level, layout.cell(1, 1), navy), 0);
    EXPECT_GT(countColor(crossed, layout.cell(1, 1), navy), 100) << "the close's label on the scale column";
}

// The flow pane under the chart: each day of the history a bar of its classes under its
// candle, inflows above the zero line and outflows below, nothing under a day it lacks.
TEST(KLinePainting, TheFlowPaneStacksEachDaysClassesUnderItsCandle) {
    QTemporaryDir folder;
    const std::string file = writeDayFile(folder, "600489.dat", 60, [](int, DayRecord& r) {
        r.Open = r.Close = 10.0f;
        r.High = 10.5f;
        r.Low = 9.5f;
        r.Volume = 1000.0f;
    });
    const QSize size(800, 624);
    const KLineLayout layout = LayOutKLineChart(size.width(), size.height(), true);
    KLineChartModel chart;
    chart.ShowFlow = true;
    chart.setPaneWidth(layout.columns[0]);
    chart.OpenFile(file);
    chart.SetBarWidth(10);
    const auto dateOf = [&](int e) { return *chart.PastDayAt(chart.VisibleCount() - 1 - e); };
    // The newest day buys with super-large orders and sells with small ones; the one
    // before it the other way round; the day between is not in the history.
    chart.ChartCode = "600489";
    chart.SetFlow({DayFlow{dateOf(0).date, {800, 0, 0, -400}, 0.2}, DayFlow{dateOf(2).date, {-300, 0, 0, 600}, -0.1}}, "");
    ChartSettings plain;
    plain.ShowAverages = plain.ShowGridLines = plain.HighLowLabels = plain.ShowTimeAxis = false;
    const QImage image = paint(size, [&](Canvas& c) { PaintKLineChart(c, size, chart, plain, false); });

    const QRect area = layout.cell(0, 4).adjusted(0, 2 + 13, 0, -2);  // below the read-out strip
    const FlowRange range = chart.VisibleFlowRange();
    ASSERT_DOUBLE_EQ(range.top, 1000);
    // Inflows red, outflows green; the smaller the orders, the darker the shade.
    const QColor superIn(255, 10, 10), superOut(10, 255, 10), smallIn(70, 10, 10), smallOut(10, 70, 10);
    for (const int back : {0, 1, 2}) {
        const int e = chart.VisibleCount() - 1 - back;
        const int x = chart.candleCentre(e);
        const int above = FlowValueToY(area, range.top, 100), below = FlowValueToY(area, range.top, -100);
        if (back == 1) {
            EXPECT_EQ(image.pixelColor(x + 2, above), kBlack) << "a day the history lacks";
            EXPECT_EQ(image.pixelColor(x + 2, below), kBlack);
            continue;
        }
        EXPECT_EQ(image.pixelColor(x + 2, above), back == 0 ? superIn : smallIn) << back;
        EXPECT_EQ(image.pixelColor(x + 2, below), back == 0 ? smallOut : superOut) << back;
        // Each day's DDX, though its neighbours are missing and no line joins it.
        const int ddx = FlowValueToY(area, range.ddxTop, chart.FlowAt(e)->ddx);
        EXPECT_EQ(image.pixelColor(area.left() + x, ddx), kWhite) << "the DDX of " << back;
        if (back > 0) continue;
        const std::array<QRect, 4> boxes = FlowBarBoxes(area, range, *chart.FlowAt(e), 0, 1);
        EXPECT_EQ(image.pixelColor(x + 2, boxes[0].top() + 1), superIn) << "the bar's top";
        EXPECT_EQ(image.pixelColor(x + 2, boxes[0].top() - 2), kBlack);
        EXPECT_EQ(image.pixelColor(x + 2, boxes[3].bottom() - 1), smallOut) << "its bottom";
        EXPECT_EQ(image.pixelColor(x + 2, boxes[3].bottom() + 2), kBlack);
    }
}

TEST(MinutePainting, ThePriceLineIsWhiteAtEachMinutesColumnAndRow) {
    MinuteSeries s;
    s.prevClose = 10;
    for (int i = 0; i < 60; ++i) {
        s.prices.push_back(10.0f + 0.02f * static_cast<float>(i));
        s.volumes.push_back(100.0f + static_cast<float>(i));
    }
    s.priceHigh = s.prices.back();
    s.priceLow = s.prices.front();
    s.volumeHigh = 159;
    s.volumeLow = 100;
    const QImage image = paint({800, 400}, [&](Canvas& c) { PaintMinuteChart(c, {800, 400}, s, "中金黄金"); });
    const MinuteChartLayout l = LayOutMinuteChart(800, 400);
    const QRect pane = l.pricePane.adjusted(0, 2, 0, -2);
    for (int i = 2; i < 58; i += 5) {
        const int x = pane.left() + MinuteX(i, l.grid.width()) + 1;
        const int y = ValueToY(pane, s.priceLow, s.priceHigh, s.prices[static_cast<std::size_t>(i)]);
        EXPECT_EQ(image.pixelColor(x, y), kWhite) << "minute " << i;
    }
    // The volume bars are one column wide, from the pane's bottom up.
    const QRect volumes = l.volumePane.adjusted(0, 2, 0, -2);
    const int x = volumes.left() + MinuteX(30, l.grid.width()) + 1;
    EXPECT_EQ(image.pixelColor(x, volumes.bottom()), QColor(192, 192, 0));
    EXPECT_NE(image.pixelColor(x + 1, volumes.bottom() - 1), QColor(192, 192, 0));
}

// The lines end at the last minute the store holds (the day so far), not at 15:00.
TEST(MinutePainting, TheLinesEndAtTheLastStoredMinute) {
    MinuteSeries s;
    s.prevClose = 10;
    for (int i = 0; i < 100; ++i) {
        s.prices.push_back(10.0f + 0.01f * static_cast<float>(i % 10));
        s.volumes.push_back(100);
    }
    s.priceHigh = 10.09f;
    s.priceLow = 10;
    s.volumeHigh = s.volumeLow = 100;
    const QImage image = paint({800, 400}, [&](Canvas& c) { PaintMinuteChart(c, {800, 400}, s, "中金黄金"); });
    const MinuteChartLayout l = LayOutMinuteChart(800, 400);
    const int end = l.pricePane.left() + MinuteX(99, l.grid.width()) + 2;
    const QRect before(l.pricePane.left() + 1, l.pricePane.top() + 2, end - l.pricePane.left() - 1, l.pricePane.height() - 4);
    const QRect after(end + 1, l.pricePane.top() + 2, l.pricePane.right() - end - 1, l.pricePane.height() - 4);
    EXPECT_GT(countColor(image, before, kWhite), 100);
    EXPECT_EQ(countColor(image, after, kWhite), 0) << "nothing drawn after minute 99";
    EXPECT_EQ(countColor(image, after, QColor(255, 255, 0)), 0) << "nor of the average";
}

TEST(MinutePainting, WithoutAPreviousCloseThePanesStayEmpty) {
    MinuteSeries s;
    s.prevClose = 0;
    s.prices = {10, 11};
    const QImage image = paint({400, 300}, [&](Canvas& c) { PaintIndexChart(c, {400, 300}, s); });
    EXPECT_EQ(countColor(image, image.rect(), kBlack), 400 * 300);
    EXPECT_FLOAT_EQ(s.priceHigh, 1.1f) << "the store is reset";
}

TEST(StockDrawPainting, SplitNumbersDropThePoint) {
    SharedChartSettings().SplitDecimals = true;
    const QImage split = paint({120, 30}, [&](Canvas& c) {
        c.setFontPixelHeight(20);
        DrawCellText(c, QRect(0, 0, 120, 30), "3.25%", false, 1, 0, kBlack, kWhite);
    });
    SharedChartSettings().SplitDecimals = false;
    const QImage plain = paint({120, 30}, [&](Canvas& c) {
        c.setFontPixelHeight(20);
        DrawCellText(c, QRect(0, 0, 120, 30), "3.25%", false, 1, 0, kBlack, kWhite);
    });
    EXPECT_NE(split, plain);
    EXPECT_LT(inkBounds(split, split.rect(), kBlack).width(), inkBounds(plain, plain.rect(), kBlack).width() + 6);
    // The fraction's underline, below its raised box, shows: a white run under both digits.
    const auto longestRun = [](const QImage& image, const QColor& color) {
        int longest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0, run = 0; x < image.width(); ++x) {
                run = image.pixelColor(x, y) == color ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
    };
    EXPECT_GE(longestRun(split, kWhite), 16);
    EXPECT_LT(longestRun(plain, kWhite), 12) << "no digit alone makes such a run";
    // Exclusive-or twice gives the picture back.
    QImage image = filledImage(60, 20, QColor(10, 200, 30));
    const QImage before = image;
    {
        QPainter painter(&image);
        Canvas c(painter);
        for (int i = 0; i < 2; ++i) DrawTextXor(c, QRect(5, 2, 50, 16), "S点", true, false, 1, 2, kBlack, kRed, -1);
    }
    EXPECT_EQ(image, before);
}
