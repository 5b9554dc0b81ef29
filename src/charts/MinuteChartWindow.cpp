// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinuteChartWindow.h"

#include <QMouseEvent>
#include <QPainter>

#include "Canvas.h"
#include "MinuteChartModel.h"
#include "MinuteChartPainter.h"

TfrmF050::TfrmF050(MinuteCharts& charts, QWidget* parent) : QWidget(parent), m_charts(charts) {
    setWindowTitle(QStringLiteral("分时图"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TfrmF050::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    PaintMinuteChart(canvas, size(), m_charts.stock, m_charts.labName, m_mouseX);
}

void TfrmF050::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x()) - MinuteChartLayout::kLabelWidth;
    m_mouseX = x;
    update();
}

void TfrmF050::leaveEvent(QEvent*) {
    m_mouseX.reset();
    update();
}

TfrmF051::TfrmF051(MinuteCharts& charts, QWidget* parent) : QWidget(parent), m_charts(charts) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("大盘走势图"));
}

void TfrmF051::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    PaintIndexChart(canvas, size(), m_charts.index);
}
