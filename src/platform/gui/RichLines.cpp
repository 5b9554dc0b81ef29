// SPDX-License-Identifier: GPL-3.0-or-later
#include "RichLines.h"

#include <QFontMetrics>
#include <QPainter>

// The paint event always fills the whole widget first, so no background erase is needed.
RichLines::RichLines(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void RichLines::setLines(const std::vector<ColoredLine>& lines) {
    // Equal line lists return early and skip the repaint.
    if (lines == m_lines) return;
    m_lines = lines;
    update();
}

void RichLines::setAlignment(HAlign alignment) {
    m_alignment = alignment;
    update();
}

void RichLines::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void RichLines::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const int lineHeight = QFontMetrics(font(), this).lineSpacing();
    int y = 0;
    for (const ColoredLine& line : m_lines) {
        // For example, with a height of 50 and a line spacing of 16, lines start at 0, 16 and 32.
        // A fourth line would end at 64, past 50, so the loop stops there.
        if (y + lineHeight > height()) break;  // only whole lines: half a figure misleads
        painter.setPen(toQColor(line.color));
        // Each line is inset one pixel on both sides, and TextSingleLine keeps a line's text on
        // that one line.
        painter.drawText(QRect(1, y, width() - 2, lineHeight),
                         toQtAlignment(m_alignment) | Qt::TextSingleLine, QString::fromStdString(line.text));
        y += lineHeight;
    }
}
