// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "MinuteChartModel.h"
#include "ReplyRecords.h"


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

// A past day's minute chart in a window of its own, opened from a K-line candle: its
// title names the stock and the day; it draws the day once the server's minute lines of
// that day are in, or says that the server has none.
class PastMinuteWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoMinutes = "服务器没有此日的分时数据";

    explicit PastMinuteWindow(QWidget* parent = nullptr);
    // The day asked for, and its previous close (from its day line).
    void expect(const std::string& code, const std::string& name, std::uint32_t date, float prevClose);
    // A reply of past minute lines: false when it is not the day expected.
    bool take(const TCallBackStockInfo& info, std::span<const TTDX_MIN> data, std::uint32_t date);
    MinuteCharts charts;

private:
    void setTitle(const std::string& note);
    // The chart's label: the name and the day.
    std::string label() const;
    TfrmF050* m_chart;
    std::string m_code, m_name;
    std::uint32_t m_date = 0;
    float m_prevClose = 0;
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
