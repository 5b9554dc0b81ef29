// SPDX-License-Identifier: GPL-3.0-or-later
#include "KLineChartPainter.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "CivilDate.h"
#include "Numbers.h"
#include "StockDrawCanvas.h"

namespace {

const QColor kFrame = bgrColor(0x0000B5);
const QColor kGridLine = bgrColor(0x000064);
const QColor kRed = bgrColor(0x0000FF);
const QColor kAqua = bgrColor(0xFFFF00);
const QColor kLime(0, 255, 0);
const QColor kFuchsia = bgrColor(0xFF00FF);
const QColor kLabel = bgrColor(0xBFBFBF);
const QColor kLightRed = bgrColor(3289855);
const QColor kSilver(192, 192, 192);
// Indexed like the averages they draw, in the order the legend names them: MA5, MA10, MA20, MA60.
const QColor kCloseAverageColours[4] = {Qt::white, Qt::yellow, kFuchsia, kLime};
const QColor kVolumeAverageColours[3] = {Qt::white, Qt::yellow, kFuchsia};
const QColor kRsiColours[2] = {Qt::white, Qt::yellow};
// The flow pane's classes, super-large to small: inflows red, outflows green (the pie's
// shades, darker for the smaller orders), and its DDX line.
const QColor kClassInflow[4] = {QColor(255, 10, 10), QColor(190, 10, 10), QColor(130, 10, 10), QColor(70, 10, 10)};
const QColor kClassOutflow[4] = {QColor(10, 255, 10), QColor(10, 190, 10), QColor(10, 130, 10), QColor(10, 70, 10)};
const char* const kClassNames[4] = {"特大单", "大单", "中单", "小单"};
const QColor kDdxColour = Qt::white;

void setChartFont(Canvas& canvas, int pixels, bool bold) {
    QFont f = canvas.font();
    // The second family is a fallback for the Chinese labels where the first has no such glyphs.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei")});
    // At least 1 pixel, so a very low header never asks for a zero or negative size.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    canvas.setFont(f);
}

void dottedLine(Canvas& canvas, const QRect& pane, int y) {
    SetPen(canvas, kGridLine, 1, PenMode::Copy, PenStyle::Dot);
    Line(canvas, pane.left() + 1, y, pane.left() + RectWidth(pane), y);
    // The pen goes back to solid so the next drawing does not inherit the dots.
    canvas.setPenStyle(PenStyle::Solid);
}

// A series through the candle centres, indexed from the oldest record.
void DrawSeries(Canvas& canvas, const KLineChartModel& m, const TArrayOfSingle& values, const QColor& color,
                float bottom, float top, const QRect& pane) {
    if (values.empty()) return;
    SetPen(canvas, color, 1, PenMode::Copy, PenStyle::Solid);
    canvas.setBrushColor(Qt::black);
    bool first = true;
    for (int d = 0; d < m.VisibleCount(); ++d) {
        const int k = m.indexAt(d);
        // A position with no value is skipped without resetting `first`, so the line joins
        // straight across it.
        if (k < 0 || k >= static_cast<int>(values.size())) continue;
        const int x = pane.left() + m.candleCentre(d), y = ValueToY(pane, bottom, top, values[static_cast<std::size_t>(k)]);
        if (first) canvas.moveTo(x, y);
        else canvas.lineTo(x, y);
        first = false;
    }
}



// Labels of one pane, each drawn only where no earlier one stands: two XOR labels over each
// other (neighbouring candles at narrow bars) would cancel into noise.
class Labels {
public:
    void draw(Canvas& canvas, const QRect& box, const std::string& text, bool split, int fontHeight) {
        // The first label placed wins, so the order of draw calls decides which labels survive an
        // overlap.
        for (const QRect& taken : m_taken)
            if (taken.intersects(box)) return;
        m_taken.push_back(box);
        if (split) DrawCellText(canvas, box, text, false, 0, 2, Qt::black, kLabel);
        else DrawTextXor(canvas, box, text, false, true, 0, 2, Qt::black, kLabel, fontHeight);
    }

private:
    std::vector<QRect> m_taken;
};

// Strips of a pane's cell kept apart from its lines: the read-out of its series at the
// top, the month labels at the bottom of the volume pane; each only where the cell is
// tall enough to spare it.
constexpr int kLegend = 13, kAxis = 14;

QRect withLegend(QRect area, bool legend) {
    // The strip is taken only when the area is more than 52 pixels tall, leaving at least 40 for
    // the values.
    if (legend && RectHeight(area) > 4 * kLegend) area.adjust(0, kLegend, 0, 0);
    return area;
}

// Where each pane draws its values, within its cell (or the scale column's cell beside it).
QRect priceArea(const QRect& cell, const ChartSettings& settings) {
    return withLegend(cell.adjusted(0, 2, 0, -2), settings.ShowAverages);
}
QRect volumeArea(const QRect& cell, const ChartSettings& settings) {
    QRect area = cell.adjusted(0, 2, 0, -2);
    // The axis strip is taken only above 42 pixels of area, before the legend strip is considered.
    if (settings.ShowTimeAxis && RectHeight(area) > 3 * kAxis) area.adjust(0, 0, 0, -kAxis);
    return withLegend(area, settings.ShowAverages);
}
// The indicator and flow panes always ask for a legend, whatever ShowAverages says.
QRect indicatorArea(const QRect& cell) { return withLegend(cell.adjusted(0, 2, 0, -2), true); }
QRect flowArea(const QRect& cell) { return withLegend(cell.adjusted(0, 2, 0, -2), true); }

// Texts in their colours, left to right, in the strip above the pane's area, as many as fit
// whole (nothing when the area has no strip).
using LegendItems = std::vector<std::pair<std::string, QColor>>;
void drawLegend(Canvas& canvas, const QRect& cell, const QRect& area, const LegendItems& items) {
    // When the area starts less than a strip below the cell's top, no strip was kept and nothing
    // is drawn.
    if (area.top() - cell.top() < kLegend) return;
    setChartFont(canvas, 11, false);
    int x = area.left() + 4;
    for (const auto& [text, colour] : items) {
        const int w = canvas.textWidth(text);
        // The first item that does not fit whole ends the row; later ones are dropped rather than
        // squeezed.
        if (x + w > area.left() + RectWidth(area)) return;
        canvas.setFontColor(colour);
        canvas.textRect(QRect(x, area.top() - kLegend, w + 2, kLegend), text, HAlign::Left, VAlign::Center);
        x += w + 10;
    }
}

// The values of the series at the cursor's candle, as "name value" texts in their colours.
void legend(Canvas& canvas, const QRect& cell, const QRect& area, const KLineChartModel& m,
            const char* const names[], const TArrayOfSingle series[], const QColor colours[], int n,
            int decimals) {
    // The cursor's candle position; with 50 visible candles, no right offset and CursorPos 0 it is
    // 49, the rightmost one.
    const int k = m.indexAt(m.VisibleCount() + m.RightOffset - m.CursorPos - 1);
    LegendItems items;
    // The first series too short for the candle ends the read-out there.
    for (int i = 0; i < n && k >= 0 && k < static_cast<int>(series[i].size()); ++i) {
        const float value = series[i][static_cast<std::size_t>(k)];
        items.emplace_back(std::string(names[i]) + " " + numbers::formatFixed(value, decimals), colours[i]);
    }
    drawLegend(canvas, cell, area, items);
}

void pricePane(Canvas& canvas, const QRect& cell, KLineChartModel& m, const ChartSettings& settings) {
    const KLineChartModel::PriceRangeResult range = m.PriceRange(settings.HighLowLabels);
    if (!range.valid) return;
    const float d = (range.top - range.bottom) / 20;
    // The range is padded by a twentieth above and two below: prices 10 to 20 give d = 0.5, so the
    // pane spans 9 to 20.5.
    const float top = range.top + d, bottom = range.bottom - 2 * d;
    const QRect pane = priceArea(cell, settings);
    // Six dotted lines split the pane into seven equal bands.
    if (settings.ShowGridLines)
        for (int i = 1; i <= 6; ++i) dottedLine(canvas, pane, ValueToY(pane, bottom, top, bottom + (top - bottom) * i / 7));

    if (settings.HighLowLabels) {
        // About a twentieth of the pane's height, at least 2: a 200-pixel pane gives 10 - 1 = 9
        // pixels.
        const int fontHeight = std::max(2, RoundEven(RectHeight(pane) * 0.05) - 1);
        setChartFont(canvas, fontHeight, false);
        canvas.setPenColor(Qt::black);
        const QFontMetrics metrics(canvas.font());
        Labels labels;
        const auto put = [&](int position, float value, bool above) {
            const std::string text = FormatNumber(2, false, false, value);
            const QRect box = KLineLabelBox(pane, m.candleCentre(position), ValueToY(pane, bottom, top, value),
                                       canvas.textWidth(text), metrics.height(), above);
            labels.draw(canvas, box, text, settings.SplitDecimals, fontHeight);
        };
        // Highs are labelled before lows, so where boxes overlap a high's label stays and the
        // low's is dropped.
        for (const int p : range.highs) put(p, range.highValues[static_cast<std::size_t>(p)], true);
        for (const int p : range.lows) put(p, range.lowValues[static_cast<std::size_t>(p)], false);
    }

    for (int e = 0; e < m.VisibleCount(); ++e) {
        const std::optional<DayRecord> r = m.recordAt(e);
        if (!r) continue;
        const int yO = ValueToY(pane, bottom, top, r->Open), yH = ValueToY(pane, bottom, top, r->High);
        const int yL = ValueToY(pane, bottom, top, r->Low), yC = ValueToY(pane, bottom, top, r->Close);
        const int upper = std::min(yO, yC), lower = std::max(yO, yC);
        // Screen y grows downward, so yC < yO means the close stands above the open: an up day,
        // red.
        const QColor color = yC < yO ? kRed : yC > yO ? kAqua : kLime;
        const int xc = pane.left() + m.candleCentre(e);
        // Each candle owns a slot of BarWidth pixels from e * BarWidth, one pixel of which is left
        // as a gap.
        const int x0 = pane.left() + e * m.BarWidth + 1, x1 = pane.left() + (e + 1) * m.BarWidth;
        if (m.BarWidth >= 3) {
            // The wick's colour is chosen from the prices themselves, not from their rounded rows.
            SetPen(canvas, r->Open < r->Close ? kRed : kAqua, 1, PenMode::Copy, PenStyle::Solid);
            Line(canvas, xc, yH, xc, upper);
            Line(canvas, xc, lower, xc, yL);
            // When open and close fall on the same row, the body is a lime line across the slot.
            if (yO == yC) {
                ColorLine(canvas, x0, yO, x1, yO, kLime);
            } else if (yC < yO) {  // close above open: hollow, red border
                canvas.setPenColor(kRed);
                canvas.setBrushColor(Qt::black);
                canvas.rectangle(QRect(QPoint(x0, upper), QPoint(x1 - 1, lower - 1)));
            } else {
                canvas.setPenColor(kAqua);
                canvas.setBrushColor(kAqua);
                canvas.rectangle(QRect(QPoint(x0, upper), QPoint(x1 - 1, lower - 1)));
            }
        } else if (m.BarWidth == 2) {
            // At two pixels there is no body: the close is a short white tick toward the next
            // candle's centre, beside the wick.
            ColorLine(canvas, xc, yC, pane.left() + m.candleCentre(e + 1), yC, Qt::white);
            ColorLine(canvas, xc, yH, xc, yL, color);
        } else {
            ColorLine(canvas, xc, yH, xc, yL, color);
        }
    }
    if (settings.ShowAverages) {
        for (int k = 0; k < 4; ++k) DrawSeries(canvas, m, m.closeAverages[k], kCloseAverageColours[k], bottom, top, pane);
        static const char* const names[] = {"MA5", "MA10", "MA20", "MA60"};
        legend(canvas, cell, pane, m, names, m.closeAverages, kCloseAverageColours, 4, 2);
    }
}

void volumePane(Canvas& canvas, const QRect& cell, const KLineChartModel& m, const ChartSettings& settings) {
    const KLineChartModel::VolumeRangeResult range = m.VolumeRange();
    if (!range.valid) return;
    // The time axis keeps a strip of its own at the bottom, so its labels hide no bar.
    const QRect pane = volumeArea(cell, settings);
    // The top is raised by a tenth of the highest volume so the tallest bar does not touch the
    // pane's top.
    const float top = range.top + range.top / 10, bottom = range.bottom;
    if (settings.ShowGridLines)
        for (int i = 1; i <= 3; ++i) dottedLine(canvas, pane, ValueToY(pane, bottom, top, bottom + (top - bottom) * i / 4));
    const int paneBottom = pane.top() + RectHeight(pane);
    // Volume bars are drawn only when each slot is wider than 2 pixels.
    for (int e = 0; e < m.VisibleCount() && m.BarWidth > 2; ++e) {
        const std::optional<DayRecord> r = m.recordAt(e);
        if (!r) continue;
        // Up days are hollow (black fill), flat days have a lime border and down days are filled.
        const QColor pen = r->Close > r->Open ? kLightRed : r->Close == r->Open ? kLime : kAqua;
        const QColor fill = r->Close > r->Open ? Qt::black : kAqua;
        canvas.setPenColor(pen);
        canvas.setBrushColor(fill);
        const int y = ValueToY(pane, bottom, top, r->Volume);
        canvas.rectangle(QRect(QPoint(pane.left() + e * m.BarWidth + 1, y),
                               QPoint(pane.left() + (e + 1) * m.BarWidth - 1, paneBottom - 1)));
    }
    if (settings.ShowAverages) {
        for (int k = 0; k < 3; ++k) DrawSeries(canvas, m, m.volumeAverages[k], kVolumeAverageColours[k], bottom, top, pane);
        static const char* const names[] = {"VOL5", "VOL10", "VOL30"};
        legend(canvas, cell, pane, m, names, m.volumeAverages, kVolumeAverageColours, 3, 0);
    }

    // The time axis: the date of the first visible candle of each month.
    if (!settings.ShowTimeAxis || cell.bottom() - 2 - pane.bottom() < kAxis) return;
    // The axis is drawn only when the strip below the pane kept at least its height.
    setChartFont(canvas, 11, false);
    canvas.setFontColor(kSilver);
    const int axisTop = paneBottom;
    int lastMonth = -1, freeFrom = pane.left();
    for (int e = 0; e < m.VisibleCount(); ++e) {
        const std::optional<DayRecord> r = m.recordAt(e);
        if (!r) continue;
        const std::string day = DayText(r->Date);
        // DayText gives yyyy-mm-dd, so characters 5 and 6 are the month.
        const int month = std::atoi(day.substr(5, 2).c_str());
        if (month == lastMonth) continue;
        const bool first = lastMonth < 0;
        lastMonth = month;
        // The first visible candle only sets the starting month; its label would mark a month
        // already begun.
        if (first) continue;  // the view starts inside that month
        const std::string text = day.substr(0, 7);
        const int x = pane.left() + e * m.BarWidth;
        const int w = canvas.textWidth(text);
        // A label is skipped if it would start within 8 pixels after the previous one or run past
        // the pane's right edge.
        if (x < freeFrom || x + w > pane.left() + RectWidth(pane)) continue;
        canvas.textRect(QRect(x + 2, axisTop, w + 2, kAxis), text, HAlign::Left, VAlign::Bottom);
        freeFrom = x + w + 8;
    }
}

void indicatorPane(Canvas& canvas, const QRect& cell, KLineChartModel& m, const ChartSettings& settings) {
    const QRect pane = indicatorArea(cell);
    // The RSI pane has a fixed 0 to 100 scale, with dotted lines at 80, 50 and 20.
    if (settings.ShowGridLines)
        for (const float v : {80.0f, 50.0f, 20.0f}) dottedLine(canvas, pane, ValueToY(pane, 0, 100, v));
    for (int k = 0; k < 2; ++k) DrawSeries(canvas, m, m.rsi[k], kRsiColours[k], 0, 100, pane);
    static const char* const names[] = {"RSI5", "RSI10"};
    legend(canvas, cell, pane, m, names, m.rsi, kRsiColours, 2, 2);
    if (!settings.HighLowLabels || m.rsi[0].empty()) return;
    // The candles of the price highs and lows mark the RSI5 line: S above at highs, B below at
    // lows.
    const KLineChartModel::PriceRangeResult range = m.PriceRange(true);
    setChartFont(canvas, 20, true);
    const QFontMetrics metrics(canvas.font());
    Labels labels;
    const auto put = [&](int position, const char* text, const QColor& pen, bool above) {
        const int k = m.indexAt(position);
        // A candle without an RSI5 value gets no mark.
        if (k < 0 || k >= static_cast<int>(m.rsi[0].size())) return;
        const int row = ValueToY(pane, 0, 100, m.rsi[0][static_cast<std::size_t>(k)]);
        canvas.setPenColor(pen);
        const QRect box = KLineLabelBox(pane, m.candleCentre(position), row, canvas.textWidth(text), metrics.height(), above);
        labels.draw(canvas, box, text, settings.SplitDecimals, 20);
    };
    for (const int p : range.highs) put(p, "S点", Qt::red, true);
    for (const int p : range.lows) put(p, "B点", bgrColor(0xFF0000), false);
}

// The flow pane: per day the four classes' net flow stacked from the zero line in the
// middle, the DDX line on its own scale over them, the cursor's day read out above.
void flowPane(Canvas& canvas, const QRect& cell, const KLineChartModel& m, const ChartSettings& settings) {
    const QRect pane = flowArea(cell);
    const FlowRange range = m.VisibleFlowRange();
    setChartFont(canvas, 11, false);
    // Without a flow range for the visible days the pane shows only a message, the model's if it
    // has one.
    if (!range.valid) {
        canvas.setFontColor(kSilver);
        const std::string text = m.flowMessage.empty() ? "资金历史中没有这些日子的数据" : m.flowMessage;
        canvas.textRect(pane, text, HAlign::Center, VAlign::Center);
        return;
    }
    // Dotted lines at half the scale above and below the zero line.
    if (settings.ShowGridLines)
        for (const double v : {range.top / 2, -range.top / 2}) dottedLine(canvas, pane, FlowValueToY(pane, range.top, v));
    for (int e = 0; e < m.VisibleCount(); ++e) {
        const std::optional<DayFlow> day = m.FlowAt(e);
        if (!day) continue;
        // Wide slots leave a pixel at the left and two at the right; at width 1 both ends meet,
        // and max keeps the box from turning inside out.
        const int x0 = pane.left() + e * m.BarWidth + (m.BarWidth > 2 ? 1 : 0);
        const int x1 = pane.left() + (e + 1) * m.BarWidth - (m.BarWidth > 2 ? 2 : 1);
        const std::array<QRect, 4> boxes = FlowBarBoxes(pane, range, *day, x0, std::max(x0, x1));
        for (int k = 0; k < 4; ++k) {
            if (boxes[static_cast<std::size_t>(k)].isEmpty()) continue;
            // A net of zero or below takes the outflow shade.
            canvas.setBrushColor(day->classNet[k] > 0 ? kClassInflow[k] : kClassOutflow[k]);
            canvas.fillRect(boxes[static_cast<std::size_t>(k)]);
        }
    }
    // The zero line is drawn after the bars so it stays visible over them.
    const int zero = FlowValueToY(pane, range.top, 0);
    ColorLine(canvas, pane.left() + 1, zero, pane.left() + RectWidth(pane), zero, kSilver);
    SetPen(canvas, kDdxColour, 1, PenMode::Copy, PenStyle::Solid);
    bool first = true;
    for (int e = 0; e < m.VisibleCount(); ++e) {
        const std::optional<DayFlow> day = m.FlowAt(e);
        if (!day || !std::isfinite(day->ddx)) {
            first = true;  // a day missing from the history breaks the line
            continue;
        }
        // The DDX line uses its own scale, range.ddxTop, not the bars' range.top.
        const int x = pane.left() + m.candleCentre(e), y = FlowValueToY(pane, range.ddxTop, day->ddx);
        if (first) {
            // A short mark across the candle's centre, so a day without neighbours shows too.
            canvas.moveTo(x - 1, y);
            // With the moveTo back to the centre the next day's segment starts from the candle's
            // middle.
            canvas.lineTo(x + 1, y);
            canvas.moveTo(x, y);
        } else {
            canvas.lineTo(x, y);
        }
        first = false;
    }

    // The DDX line's own scale, at the pane's left edge.
    canvas.setFontColor(kDdxColour);
    // The scale is symmetric, so only +ddxTop at the top and -ddxTop at the bottom are labelled.
    const int labelHeight = canvas.textHeight() + 2;
    const std::string ddxTop = "DDX " + numbers::formatFixed(range.ddxTop, 2);
    canvas.textRect(QRect(pane.left() + 2, pane.top() + 1, canvas.textWidth(ddxTop) + 2, labelHeight), ddxTop, HAlign::Left,
                    VAlign::Top);
    const std::string ddxBottom = numbers::formatFixed(-range.ddxTop, 2);
    canvas.textRect(QRect(pane.left() + 2, pane.top() + RectHeight(pane) - labelHeight, canvas.textWidth(ddxBottom) + 2,
                          labelHeight),
                    ddxBottom, HAlign::Left, VAlign::Bottom);

    // The cursor's day, named: 主力 (特大单 and 大单) and each class's net in 万, red in and
    // green out, and the DDX.
    const int position = m.VisibleCount() + m.RightOffset - m.CursorPos - 1;
    // The same cursor position as the other read-outs, so the flow line and the header describe
    // the same candle.
    const std::optional<DayFlow> day = m.FlowAt(position);
    const std::optional<DayRecord> record = m.recordAt(position);
    LegendItems items;
    if (record) items.emplace_back(DayText(record->Date), kSilver);
    if (!day) {
        items.emplace_back("此日无资金数据", kSilver);
    } else {
        // Zero counts as inflow here, shown in red.
        const auto signedColour = [](double v, const QColor& in, const QColor& out) { return v >= 0 ? in : out; };
        // 主力 adds the two largest classes, 特大单 and 大单.
        const double main = day->classNet[0] + day->classNet[1];
        items.emplace_back("资金(万) 主力 " + numbers::formatFixed(main, 2), signedColour(main, kRed, kLime));
        for (int k = 0; k < 4; ++k)
            items.emplace_back(std::string(kClassNames[k]) + " " + numbers::formatFixed(day->classNet[k], 2),
                               signedColour(day->classNet[k], kClassInflow[0], kClassOutflow[0]));
        items.emplace_back("DDX " + numbers::formatFixed(day->ddx, 2), kDdxColour);
    }
    drawLegend(canvas, cell, pane, items);
}

void scaleColumn(Canvas& canvas, const KLineLayout& layout, KLineChartModel& m, const ChartSettings& settings) {
    setChartFont(canvas, 12, false);
    const KLineChartModel::PriceRangeResult prices = m.PriceRange(settings.HighLowLabels);
    if (prices.valid) {
        const float d = (prices.top - prices.bottom) / 20;
        const QRect rect = priceArea(layout.cell(1, 1), settings);
        DrawValueScale(canvas, rect, RectHeight(rect) / 25, true, prices.top + d, prices.bottom - d, prices.top,
                       prices.bottom);
    }
    const KLineChartModel::VolumeRangeResult volumes = m.VolumeRange();
    if (volumes.valid) {
        const QRect bars = volumeArea(layout.cell(1, 2), settings);
        // The volume scale runs from 0 to the top plus a tenth, as the volume pane draws it.
        DrawValueScale(canvas, bars, RectHeight(bars) / 25, true, volumes.top + volumes.top / 10, 0, volumes.top, 0);
    }
    DrawScaleLabels(canvas, indicatorArea(layout.cell(1, 3)), {80, 50, 20}, 100, 0, 100);
    // The flow scale is drawn only when the layout has its fifth row.
    if (layout.paneRows() < 5) return;
    const FlowRange flow = m.VisibleFlowRange();
    if (!flow.valid) return;
    // Labels at half the scale on each side and at zero.
    const auto top = static_cast<float>(flow.top);
    // Measured by the negative label, the widest.
    DrawScaleLabels(canvas, flowArea(layout.cell(1, 4)), {top / 2, 0, -top / 2}, top, -top, -top);
}

void cursorCross(Canvas& canvas, const KLineLayout& layout, const KLineChartModel& m, const ChartSettings& settings) {
    const int e = m.VisibleCount() + m.RightOffset - m.CursorPos - 1;
    const std::optional<DayRecord> r = m.recordAt(e);
    if (!r) return;
    const KLineChartModel::PriceRangeResult range = m.PriceRange(settings.HighLowLabels);
    const QRect price = priceArea(layout.cell(0, 1), settings);
    const int x = m.candleCentre(e);
    SetPen(canvas, kSilver, 1, PenMode::Copy, PenStyle::Dot);
    // The dotted vertical line runs from the price pane's top through the bottom of the last pane
    // row.
    Line(canvas, x, layout.cell(0, 1).top(), x, layout.cell(0, layout.paneRows() - 1).bottom() + 1);
    if (range.valid) {
        const float d = (range.top - range.bottom) / 20;
        // The row uses the price pane's own padded range, so the line meets the candle's close.
        const int y = ValueToY(price, range.bottom - 2 * d, range.top + d, r->Close);
        Line(canvas, price.left() + 1, y, price.left() + RectWidth(price), y);
        // The row's price on the scale column, over its labels.
        const QRect scale = layout.cell(1, 1).adjusted(1, 0, -1, 0);
        // The label's height follows this bold 12-pixel font, so it is set before measuring.
        setChartFont(canvas, 12, true);
        const int h = canvas.textHeight() + 2;
        // The label box is kept inside the scale cell, a pixel from its top and bottom, even when
        // the close sits near an edge.
        const int top = std::clamp(y - h / 2, scale.top() + 1, scale.top() + RectHeight(scale) - h - 1);
        const QRect box(scale.left(), top, RectWidth(scale), h);
        canvas.setPenStyle(PenStyle::Solid);
        canvas.setPenColor(kSilver);
        canvas.setBrushColor(bgrColor(0x800000));
        canvas.rectangle(box);
        canvas.setFontColor(Qt::white);
        canvas.textRect(box, FormatNumber(2, false, false, r->Close), HAlign::Center, VAlign::Center);
    }
    // Restores the solid pen after the dotted crosshair.
    canvas.setPenStyle(PenStyle::Solid);
}

}  // namespace

std::string DayText(double date) {
    // The reader drops records of impossible dates; a date outside any calendar is shown as none.
    if (!std::isfinite(date) || std::abs(date) > 1e6) return "----------";
    // The date is floored so a fractional day number still falls on its day before the epoch
    // shift.
    const int ymd = civil::yyyymmddFromDays(static_cast<int>(std::floor(date)) + civil::daysFromCivil(1899, 12, 30));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd / 10000, ymd / 100 % 100, ymd % 100);
    return text;
}

std::vector<std::string> KLineHeader(const KLineChartModel& m, bool cursor) {
    // The title text always comes first; the cursor's figures follow only when asked for.
    std::vector<std::string> texts{m.header};
    // After a failed open the chart still holds the previous stock: its figures would read
    // as the missing stock's.
    if (!cursor || m.header == KLineChartModel::kMissingData) return texts;
    // Also returns just the title when the cursor stands on no record.
    const std::optional<DayRecord> r = m.recordAt(m.VisibleCount() + m.RightOffset - m.CursorPos - 1);
    if (!r) return texts;
    const auto number = [](const char* name, double v, int decimals) { return std::string(name) + numbers::formatFixed(v, decimals); };
    texts.push_back(DayText(r->Date));
    texts.push_back(number("开 ", r->Open, 2));
    texts.push_back(number("高 ", r->High, 2));
    texts.push_back(number("低 ", r->Low, 2));
    texts.push_back(number("收 ", r->Close, 2));
    texts.push_back(number("涨幅 ", r->ChangePct, 2) + "%");
    texts.push_back(number("振幅 ", r->Amplitude, 2) + "%");
    texts.push_back(number("量 ", r->Volume, 0));
    // The amount is shown in 万, divided by 10000 and without decimals.
    texts.push_back(number("额 ", r->Amount / 10000.0, 0) + "万");
    return texts;
}

void PaintKLineChart(Canvas& canvas, QSize size, KLineChartModel& m, const ChartSettings& settings, bool cursor) {
    const KLineLayout layout = LayOutKLineChart(size.width(), size.height(), m.ShowFlow);
    // The model is given the chart column's width before any pane asks it for candle positions.
    m.setPaneWidth(layout.columns[0]);
    canvas.setBrushColor(Qt::black);
    canvas.fillRect(QRect(QPoint(0, 0), size));
    // Each cell's black frame, then its pane clipped to the frame's inside: a line beyond a
    // pane's range (a long average at wide bars) ends at the pane's edge instead of running
    // through the next pane or the header.
    const int rows = layout.paneRows();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column) {
            QRect frame = layout.cell(column, row);
            // Each frame is widened by a pixel to the right and below, so neighbouring cells share
            // one border line.
            if (column == 0) frame.adjust(0, 0, 1, 0);
            if (row < rows - 1) frame.adjust(0, 0, 0, 1);
            canvas.setPenColor(kFrame);
            canvas.setPenWidth(1);
            canvas.setBrushColor(Qt::black);
            canvas.rectangle(frame);
            // Only the chart column below the header holds a pane; the header row and the scale
            // column get just their frames.
            if (column != 0 || row == 0) continue;
            canvas.pushClip(frame.adjusted(1, 1, -1, -1));
            const QRect cell = layout.cell(0, row);
            // Rows past 3 can only be the flow pane, present when the layout has five rows.
            if (row == 1) pricePane(canvas, cell, m, settings);
            else if (row == 2) volumePane(canvas, cell, m, settings);
            else if (row == 3) indicatorPane(canvas, cell, m, settings);
            else flowPane(canvas, cell, m, settings);
            canvas.popClip();
        }
    // The scale column and the cursor are drawn after popClip, so the cursor line crosses every
    // pane.
    scaleColumn(canvas, layout, m, settings);
    if (cursor) cursorCross(canvas, layout, m, settings);

    // The header over cell (0, 0): bold red, the day's figures smaller.
    const QRect header = layout.cell(0, 0).adjusted(1, 1, -1, -1);
    const std::vector<std::string> texts = KLineHeader(m, cursor);
    const auto headerFont = [&](std::size_t i) {
        // The title fills the header's height less a pixel; every other text is at most 14 pixels.
        setChartFont(canvas, i == 0 ? RectHeight(header) - 1 : std::min(14, RectHeight(header) - 1), true);
    };
    std::vector<int> widths;
    // Each width is measured in that text's own font, and the font is set again before drawing
    // since measuring leaves the last one set.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        headerFont(i);
        widths.push_back(canvas.textWidth(texts[i]));
    }
    canvas.setFontColor(Qt::red);
    const std::vector<QRect> boxes = LayOutKLineHeader(header, widths);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        headerFont(i);
        canvas.textRect(boxes[i], texts[i], HAlign::Left, VAlign::Center);
    }
}

std::vector<QRect> LayOutKLineHeader(const QRect& header, const std::vector<int>& textWidths) {
    std::vector<QRect> boxes;
    const int right = header.left() + RectWidth(header);
    int x = header.left();
    for (std::size_t i = 0; i < textWidths.size() && x < right; ++i) {
        // Texts after the first are dropped once one would run past the header's right edge; the
        // first is always placed, clipped to the header.
        if (i > 0 && x + textWidths[i] > right) break;
        // Each box is the text plus 16 pixels, the title's capped at 550: in a 600-wide header,
        // widths 300, 100 and 200 give boxes of 316 and 116, and the third is dropped.
        const int width = std::min(i == 0 ? 550 : 1 << 20, textWidths[i] + 16);
        boxes.emplace_back(x, header.top(), std::min(width, right - x), RectHeight(header));
        x += width;
    }
    return boxes;
}
