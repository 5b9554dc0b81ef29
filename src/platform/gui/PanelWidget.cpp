// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelWidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// The paint event fills the whole rectangle with m_background before drawing anything else, so Qt
// does not need to erase the widget first.
PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PanelWidget::setPanel(const Panel& panel) {
    setCaption(panel.caption);
    setFontColor(toQColor(panel.color));
}

void PanelWidget::setCaption(std::string_view utf8) {
    const QString caption = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // An unchanged caption returns here, so setting the same text again causes no width change and
    // no repaint.
    if (caption == m_caption) return;
    m_caption = caption;
    growToCaption();
    update();
}

void PanelWidget::setGrowToFit(bool grow) {
    m_growToFit = grow;
    growToCaption();
}

void PanelWidget::growToCaption() {
    // Only single-line captions are measured, and only while growing is on; a caption with a line
    // break keeps the current width.
    if (!m_growToFit || m_caption.contains(QLatin1Char('\n'))) return;
    // The caption is drawn one pixel in from each side.
    const int needed = fontMetrics().horizontalAdvance(m_caption) + 2 + 2;
    // The panel only ever widens. setFixedWidth also pins the minimum and maximum width, so a
    // layout cannot shrink it again. For example, an advance of 60 gives needed = 64; a 50-pixel
    // panel becomes fixed at 64, while an 80-pixel one stays as it is.
    if (needed > width()) setFixedWidth(needed);
}

void PanelWidget::setFontColor(const QColor& color) {
    if (color == m_fontColor) return;
    m_fontColor = color;
    update();
}

void PanelWidget::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void PanelWidget::setAlignment(HAlign alignment) {
    m_alignment = alignment;
    update();
}

void PanelWidget::setBevel(Bevel bevel) {
    m_bevel = bevel;
    update();
}

void PanelWidget::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, m_background);
    // A lowered bevel draws a one-pixel frame, dark on the top and left and light on the bottom
    // and right. The text area then shrinks inside that frame.
    if (m_bevel == Bevel::Lowered) {
        painter.fillRect(r.left(), r.top(), r.width(), 1, palette().color(QPalette::Dark));
        painter.fillRect(r.left(), r.top(), 1, r.height(), palette().color(QPalette::Dark));
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, palette().color(QPalette::Light));
        painter.fillRect(r.right(), r.top(), 1, r.height(), palette().color(QPalette::Light));
        r.adjust(1, 1, -1, -1);
    }
    painter.setPen(m_fontColor);
    // The text is inset one more pixel on the left and right inside the area left after any bevel.
    painter.drawText(r.adjusted(1, 0, -1, 0), toQtAlignment(m_alignment), m_caption);
}

void PanelWidget::mouseReleaseEvent(QMouseEvent* event) {
    // clicked fires only for a left-button release inside the widget, so pressing and then
    // dragging off the panel does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
