// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <optional>

class MinuteCharts;

// The stock's minute chart ("分时图"), embedded without a border in the main window's
// chart area: it paints the stock store of MinuteCharts (PaintMinuteChart) and, under
// the mouse, marks and reads out that minute. Call update() when the store changed.
class TfrmF050 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmF050(MinuteCharts& charts, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MinuteCharts& m_charts;
    std::optional<int> m_mouseX;  // in the chart grid's columns
};

// The market index's minute chart, embedded in the main window's index panel.
class TfrmF051 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmF051(MinuteCharts& charts, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MinuteCharts& m_charts;
};
