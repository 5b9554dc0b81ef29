// SPDX-License-Identifier: GPL-3.0-or-later
#include "StockDrawCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "KLineModel.h"
#include "Numbers.h"

namespace {

// Serves both as the family for Chinese text and as the fallback after the Latin family in
// chartFont, so a glyph that the Latin face lacks can still come from it.
const QString kChineseFamily = QStringLiteral("WenQuanYi Micro Hei");

// Copies the base font and sets its families from the text's content. A pixelHeight of 0 or less
// keeps the base's size. For example, "12.5" at 14 gives the Latin family at 14 px, with the
// Chinese face as fallback.
QFont chartFont(const QFont& base, std::string_view text, int pixelHeight) {
    QFont f = base;
    f.setFamilies({ChartFontFamily(text), kChineseFamily});
    if (pixelHeight > 0) f.setPixelSize(pixelHeight);
    return f;
}

// Empty and one-byte texts always return false, because the loop only looks at bytes before the
// last.
bool hasChinese(std::string_view text) {
    // Every character but the last (a trailing "点" of "B点" still counts: its first bytes do).
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) > 127) return true;
    return false;
}

// Any value other than 0 or 1 (for example 2 or -1) centres the text; vAlignOf works the same way
// with 0 and 2.
HAlign hAlignOf(int h) { return h == 0 ? HAlign::Left : h == 1 ? HAlign::Right : HAlign::Center; }
VAlign vAlignOf(int v) { return v == 0 ? VAlign::Top : v == 2 ? VAlign::Bottom : VAlign::Center; }

// A font sized in points reports a pixel size of -1, so its metrics' line height is used instead.
// That gives chartFont and the split layout a pixel height to work with.
int pixelHeightOf(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height(); }

}  // namespace

void SetPen(Canvas& canvas, const QColor& color, int width, PenMode mode, PenStyle style) {
    canvas.setPenColor(color);
    canvas.setPenWidth(width);
    canvas.setPenMode(mode);
    canvas.setPenStyle(style);
}

void SetBrush(Canvas& canvas, const QColor& color) { canvas.setBrushColor(color); }

// Leaves the canvas's current position at (x2, y2).
void Line(Canvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
}

// The pen colour stays changed for whatever is drawn next.
void ColorLine(Canvas& canvas, int x1, int y1, int x2, int y2, const QColor& color) {
    canvas.setPenColor(color);
    Line(canvas, x1, y1, x2, y2);
}

QString ChartFontFamily(std::string_view text) {
    // "◆" and "□" are multibyte, so hasChinese would count them. They are named here so that these
    // marks keep the Latin face.
    if (text.empty() || text == "." || text == "◆" || text == "□" || !hasChinese(text))
        return QStringLiteral("Arial");
    return kChineseFamily;
}

// The lambdas capture a copy of the font as it is now, so later font changes on the canvas do not
// reach them. Width picks the family from the measured text, the same way drawing does. Height
// measures "0", so it always uses the Latin family.
TextMeasure CanvasMeasure(const Canvas& canvas) {
    const QFont base = canvas.font();
    return {[base](std::string_view text, int height) {
                return QFontMetrics(chartFont(base, text, height))
                    .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            },
            [base](int height) { return QFontMetrics(chartFont(base, "0", height)).height(); }};
}

// Both paths restore the caller's font before returning. The font colour and brush colour are left
// set to fontColor and back.
void DrawCellText(Canvas& canvas, const QRect& rect, std::string_view text, bool keepBackground, int vAlign,
                  int hAlign, const QColor& back, const QColor& fontColor) {
    const QFont saved = canvas.font();
    // Taken before the family changes, so the split parts are sized from the caller's height.
    const int height = pixelHeightOf(saved);
    canvas.setFontColor(fontColor);
    canvas.setBrushColor(back);
    canvas.setFont(chartFont(saved, text, height));
    if (!keepBackground) canvas.fillRect(rect);
    if (!SharedChartSettings().SplitDecimals || hasChinese(text)) {
        canvas.textRect(rect, text, hAlignOf(hAlign), vAlignOf(vAlign));
        canvas.setFont(saved);
        return;
    }
    // Set before CanvasMeasure copies the font, so the layout measures the bold widths that are
    // then drawn.
    canvas.setFontBold(true);
    const SplitNumber split = LayOutSplitNumber(rect, text, hAlign, height, CanvasMeasure(canvas));
    canvas.textRect(split.integerBox, split.integer, hAlignOf(split.integerAlign), vAlignOf(vAlign));
    // A plain integer with no fraction or percent gets only the one bold box.
    if (!split.fraction.empty() || !split.percent.empty()) {
        canvas.setFontPixelHeight(SplitFractionHeight(height));
        canvas.setFontUnderline(true);
        // Placed in the raised box, but clipped by the cell only: the underline lies below
        // the box.
        canvas.pushClip(rect);
        canvas.textRect(split.fractionBox, split.fraction, HAlign::Left, vAlignOf(vAlign), false);
        canvas.popClip();
        canvas.setFontUnderline(false);
        // The font is still at the fraction height here, so the percent sign comes out at the same
        // small size as the fraction, without underline.
        if (!split.percent.empty()) canvas.textRect(split.percentBox, split.percent, HAlign::Left, vAlignOf(vAlign));
    }
    canvas.setFont(saved);
}

void DrawTextXor(Canvas& canvas, const QRect& rect, std::string_view text, bool bold, bool keepBackground,
                 int vAlign, int hAlign, const QColor& back, const QColor& fontColor, int fontHeight) {
    // Returns early because an empty rectangle would give an empty picture.
    if (rect.isEmpty()) return;
    QImage picture(rect.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    // The inner canvas paints into the picture, starting from the caller's font, brush and pen
    // colour.
    Canvas inner(painter);
    inner.setFont(canvas.font());
    inner.setBrushColor(canvas.brushColor());
    inner.setPenColor(canvas.pen().color());
    const QRect local(QPoint(0, 0), rect.size());
    inner.rectangle(local);  // brush fill, pen border (the caller's pen colour)
    QFont font = inner.font();
    // The size is clamped to at least 1 px, so a fit of 0 becomes 1.
    font.setPixelSize(std::max(1, fontHeight == -1 ? FitFontHeight(local, text) : fontHeight));
    font.setBold(bold);
    inner.setFont(font);
    // In the split form, the left half fills the background and the right half keeps it, so the
    // first half is not erased. The caller's keepBackground and hAlign are ignored in this form.
    const std::size_t bar = text.find('|');
    if (bar != std::string_view::npos) {
        DrawCellText(inner, local, numbers::trim(text.substr(0, bar)), false, vAlign, 0, back, fontColor);
        DrawCellText(inner, local, numbers::trim(text.substr(bar + 1)), true, vAlign, 1, back, fontColor);
    } else {
        DrawCellText(inner, local, text, keepBackground, vAlign, hAlign, back, fontColor);
    }
    // The painter must end before the picture is read by xorCopy.
    painter.end();
    canvas.xorCopy(rect, picture);
}

// high is passed as the layout's reference value.
void DrawValueScale(Canvas& canvas, const QRect& rect, int maxLabels, bool rounded, float topValue, float bottomValue,
                    float high, float low) {
    DrawScaleLabels(canvas, rect, ScaleLabelValues(maxLabels, rounded, high, low), topValue, bottomValue, high);
}

void DrawScaleLabels(Canvas& canvas, const QRect& rect, const TArrayOfSingle& labels, float topValue,
                     float bottomValue, float reference) {
    // With no labels, nothing is drawn and the brush stays as it was.
    if (labels.empty()) return;
    canvas.setBrushColor(Qt::black);
    const ScaleLayout layout = LayOutScaleLabels(rect, labels, topValue, bottomValue, reference, CanvasMeasure(canvas));
    const QFont saved = canvas.font();
    // DrawCellText reads this height back through pixelHeightOf, so each label is drawn at the
    // layout's size. The value is at least 1.
    canvas.setFontPixelHeight(std::max(1, layout.fontHeight));
    for (const ScaleLabel& label : layout.labels)
        DrawCellText(canvas, label.box, label.text, false, 1, 1, Qt::black, QColor(192, 192, 192));
    canvas.setFont(saved);
}
