// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinuteChartPainter.h"

#include <QPainter>

#include <cmath>

#include "Numbers.h"
#include "StockDrawCanvas.h"

namespace {

const QColor kGridLine = bgrColor(0x000064);
const QColor kVolume = bgrColor(0x00C0C0);
const QColor kSilver(192, 192, 192);
const QColor kLime(0, 255, 0);
constexpr int kLabelPixels = 11;

QColor againstClose(double value, double prevClose) {
    const double d = value - prevClose;
    return d > 0.0005 ? Qt::red : d < -0.0005 ? kLime : Qt::white;
}

// Draws dotted lines at the seven inner half-hour boundaries, at i * width / 8 rounded
// ties-to-even, which is the same split into eight blocks that MinuteX uses. The pen is set back
// to solid afterwards, so whatever draws next on the canvas does not inherit the dotted style.
void verticalGrid(Canvas& canvas, const QRect& pane, int width) {
    SetPen(canvas, kGridLine, 1, PenMode::Copy, PenStyle::Dot);
    for (int i = 1; i <= 7; ++i) {
        const int x = pane.left() + RoundEven(i * width / 8.0);
        Line(canvas, x, pane.top(), x, pane.top() + RectHeight(pane));
    }
    canvas.setPenStyle(PenStyle::Solid);
}

// The price line and its running mean over a pane mapped low..high.
void priceLines(Canvas& canvas, const QRect& pane, const MinuteSeries& s, int width) {
    // Each point sits one pixel right of its minute's column (the + 1 below), and pane.left()
    // carries the grid-relative MinuteX value into canvas coordinates.
    const auto x = [&](std::size_t i) { return pane.left() + MinuteX(static_cast<int>(i), width); };
    SetPen(canvas, Qt::white, 1, PenMode::Copy, PenStyle::Solid);
    for (std::size_t i = 0; i < s.prices.size(); ++i) {
        const int y = ValueToY(pane, s.priceLow, s.priceHigh, s.prices[i]);
        if (i == 0) canvas.moveTo(x(i) + 1, y);
        else canvas.lineTo(x(i) + 1, y);
    }
    // The mean starts with moveTo at x + 1 like the price line, while each following point goes to
    // x + 2.
    const std::vector<float> mean = RunningAverage(s.prices);
    canvas.setPenColor(Qt::yellow);
    for (std::size_t i = 0; i < mean.size(); ++i) {
        const int y = ValueToY(pane, s.priceLow, s.priceHigh, mean[i]);
        if (i == 0) canvas.moveTo(x(i) + 1, y);
        else canvas.lineTo(x(i) + 2, y);
    }
}

// Sets the font colour first because textRect draws in the canvas's current font colour.
void label(Canvas& canvas, const QRect& box, const std::string& text, HAlign align, const QColor& color) {
    canvas.setFontColor(color);
    canvas.textRect(box, text, align, VAlign::Top);
}

}  // namespace

void PaintMinuteChart(Canvas& canvas, QSize size, MinuteSeries& s, const std::string& labName,
                      std::optional<int> mouseX) {
    // All x positions below come from the grid's width, so the label columns never take part in
    // the minute mapping.
    const MinuteChartLayout l = LayOutMinuteChart(size.width(), size.height());
    canvas.setBrushColor(Qt::black);
    canvas.fillRect(QRect(QPoint(0, 0), size));
    const int width = RectWidth(l.grid);
    // The font is set before any textWidth call, since the title's running x and the readout box
    // are measured with it.
    QFont font = canvas.font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(kLabelPixels);
    font.setBold(false);
    canvas.setFont(font);

    // The title strip: the name, then the legend.
    int x = l.title.left() + MinuteChartLayout::kLabelWidth + 4;
    // Each item advances x by its width plus a 12-pixel gap. After the legend, x is its right end,
    // and the mouse readout at the end of this function must start beyond it.
    const auto titleText = [&](const std::string& text, const QColor& color) {
        label(canvas, QRect(x, l.title.top() + 5, canvas.textWidth(text) + 1, l.title.height() - 5), text,
              HAlign::Left, color);
        x += canvas.textWidth(text) + 12;
    };
    titleText(labName, kSilver);
    titleText("分时", Qt::white);
    titleText("均线", Qt::yellow);
    titleText("成交量", kVolume);

    // The price pane.
    if (s.symmetricPriceRange()) {
        // This is reached only when symmetricPriceRange found a previous close; otherwise the
        // store was reset and the price pane stays black with no grid. The two-pixel shrink at the
        // top and bottom is the pane LayOutPricePane expects.
        const QRect pane = l.pricePane.adjusted(0, 2, 0, -2);
        const PricePaneLabels p = LayOutPricePane(pane, s);
        for (int i = 1; i <= 14; ++i) {
            SetPen(canvas, kGridLine, i == 7 ? 2 : 1, PenMode::Copy, PenStyle::Solid);
            const int y = p.lineRows[static_cast<std::size_t>(i - 1)];
            Line(canvas, pane.left() + 1, y, pane.left() + width, y);
        }
        for (std::size_t k = 0; k < p.left.size(); ++k) {
            // Starting 6 pixels above the line roughly centres the 14-pixel box on the line for
            // the 11-pixel font.
            const int top = p.labelRows[k] - 6;
            // The colour comes from the label's own text parsed back to a number, so a label that
            // prints equal to the close is white, and the left and right labels of a row share one
            // colour.
            const QColor color = againstClose(*numbers::parseFloat(p.left[k]), s.prevClose);
            label(canvas, QRect(l.leftLabels.left(), top, l.leftLabels.width() - 2, 14), p.left[k], HAlign::Right, color);
            label(canvas, QRect(l.rightLabels.left() + 2, top, l.rightLabels.width() - 2, 14), p.right[k], HAlign::Left,
                  color);
        }
        verticalGrid(canvas, pane, width);
        priceLines(canvas, pane, s, width);
    }

    // The volume pane and the time strip.
    const QRect pane = l.volumePane.adjusted(0, 2, 0, -2);
    // The volume pane is laid out whether or not the price pane was drawn. When the scale top
    // exceeds 10,000,000, neither the volume pane nor the time strip is drawn.
    const VolumePaneLabels v = LayOutVolumePane(pane, s);
    if (v.drawn) {
        for (int i = 1; i <= 8; ++i) {
            SetPen(canvas, kGridLine, i == 8 ? 2 : 1, PenMode::Copy, PenStyle::Solid);
            const int y = v.lineRows[static_cast<std::size_t>(i - 1)];
            Line(canvas, pane.left() + 1, y, pane.left() + width, y);
            const std::string& text = v.labels[static_cast<std::size_t>(i - 1)];
            label(canvas, QRect(l.leftLabels.left(), y - 4, l.leftLabels.width() - 2, 14), text, HAlign::Right, kVolume);
            label(canvas, QRect(l.rightLabels.left() + 2, y - 4, l.rightLabels.width() - 2, 14), text, HAlign::Left,
                  kVolume);
        }
        verticalGrid(canvas, pane, width);
        // Block numbers of the eight half-hour blocks: block 4 is where the morning's end meets
        // 13:00. Each text is placed to end at lineX + kLabelWidth, which shifts the grid column
        // by the label column's width.
        const struct {
            int line;
            const char* text;
        } times[] = {{0, "09:30"}, {2, "10:30"}, {4, "13:00"}, {6, "14:00"}, {8, "15:00"}};
        for (const auto& t : times) {
            const int lineX = RoundEven(t.line * width / 8.0);
            const int textWidth = canvas.textWidth(t.text);
            label(canvas, QRect(lineX + MinuteChartLayout::kLabelWidth - textWidth, l.times.top() + 4, textWidth + 1, 16),
                  t.text, HAlign::Left, Qt::red);
        }
        // bottom is the first row below the pane. A volume equal to volumeLow maps to it, so zero
        // bars are skipped by the y < bottom test. Bars are scaled to v.top rather than
        // volumeHigh, so the tallest bar stops short of the top: with low 0, high 1000 and top
        // 1100 in a 110-pixel pane, step is 10 and a volume of 1000 lands 10 pixels down.
        const int bottom = pane.top() + RectHeight(pane);
        canvas.setBrushColor(kVolume);
        for (std::size_t i = 0; i < s.volumes.size(); ++i) {
            const int y = ValueToY(pane, s.volumeLow, v.top, s.volumes[i]);
            const int column = pane.left() + MinuteX(static_cast<int>(i), width) + 1;
            if (y < bottom) canvas.fillRect(QRect(column, y, 1, bottom - y));
        }
    }

    // The minute under the mouse: a line through it and its figures in the title strip.
    const std::optional<int> minute = mouseX ? MinuteAtX(*mouseX, width, static_cast<int>(s.prices.size())) : std::nullopt;
    // The readout's percentage divides by prevClose, which is why it needs one of at least 0.0001.
    if (minute && s.prevClose >= 0.0001f) {
        const std::size_t i = static_cast<std::size_t>(*minute);
        const int column = l.grid.left() + MinuteX(*minute, width) + 1;
        SetPen(canvas, kSilver, 1, PenMode::Copy, PenStyle::Dot);
        Line(canvas, column, l.grid.top(), column, l.grid.top() + RectHeight(l.grid));
        canvas.setPenStyle(PenStyle::Solid);
        // RunningAverage is recomputed over the whole series for this single element on every
        // paint.
        const float price = s.prices[i];
        const std::string text = MinuteTime(*minute) + "  " + numbers::formatFixed(price, 2) + "  " +
                                 numbers::formatFixed((price - s.prevClose) * 100.0 / s.prevClose, 2) + "%  均 " +
                                 numbers::formatFixed(RunningAverage(s.prices)[i], 2) + "  量 " +
                                 numbers::formatFixed(i < s.volumes.size() ? s.volumes[i] : 0.0f, 0);
        const int textWidth = canvas.textWidth(text);
        // The box is right-aligned so that it ends kLabelWidth + 2 pixels inside the title's right
        // edge. It is drawn only when it starts right of the legend's end (x); otherwise the
        // readout is left out rather than overlapping the legend.
        const QRect box(l.title.right() - MinuteChartLayout::kLabelWidth - textWidth - 4, l.title.top() + 5, textWidth + 2,
                        l.title.height() - 5);
        if (box.left() > x) label(canvas, box, text, HAlign::Left, againstClose(price, s.prevClose));
    }
}

// The index chart has no label columns or strips: the whole widget is the pane, without the
// two-pixel shrink, and its 14 lines are spaced evenly at i * height / 14.
void PaintIndexChart(Canvas& canvas, QSize size, MinuteSeries& s) {
    const QRect rect(QPoint(0, 0), size);
    canvas.setBrushColor(Qt::black);
    canvas.fillRect(rect);
    if (!s.symmetricPriceRange()) return;
    const int width = size.width();
    for (int i = 1; i <= 14; ++i) {
        SetPen(canvas, kGridLine, i == 7 ? 2 : 1, PenMode::Copy, PenStyle::Solid);
        const int y = RoundEven(i * size.height() / 14.0);
        Line(canvas, 0, y, width, y);
    }
    verticalGrid(canvas, rect, width);
    priceLines(canvas, rect, s, width);
}
