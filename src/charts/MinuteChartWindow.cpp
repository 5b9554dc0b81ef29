// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinuteChartWindow.h"

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Canvas.h"
#include "MinuteChartModel.h"
#include "MinuteChartPainter.h"

// The widget paints every pixel black first, so Qt need not clear the background. Mouse tracking
// delivers moves without a pressed button, which the readout depends on.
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
    // Subtracting the left label column turns a widget x into a grid column. The result may be
    // negative, and MinuteAtX then decides whether any minute lies under it.
    const int x = static_cast<int>(event->position().x()) - MinuteChartLayout::kLabelWidth;
    m_mouseX = x;
    update();
}

// Clearing the position removes both the marker line and the readout on the next paint.
void TfrmF050::leaveEvent(QEvent*) {
    m_mouseX.reset();
    update();
}

// The chart is built on this dialog's own charts member, which is declared before m_chart and so
// exists by the time the widget is constructed.
PastMinuteWindow::PastMinuteWindow(QWidget* parent) : QDialog(parent), m_chart(new TfrmF050(charts, this)) {
    resize(800, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
}

// The store is emptied and reset so that an earlier day's lines do not show while the reply is
// awaited, and the title carries no note yet.
void PastMinuteWindow::expect(const std::string& code, const std::string& name, std::uint32_t date, float prevClose) {
    m_code = code;
    m_name = name;
    m_date = date;
    m_prevClose = prevClose;
    charts.stock.prices.clear();
    charts.stock.volumes.clear();
    charts.stock.reset();
    setTitle("");
    charts.labName = label();
    m_chart->update();
}

bool PastMinuteWindow::take(const TCallBackStockInfo& info, std::span<const TTDX_MIN> data, std::uint32_t date) {
    // A reply for another date or code returns false with the store and title untouched, leaving
    // it to whoever else handles such replies.
    if (date != m_date || FixedText(info.Code, sizeof info.Code) != m_code) return false;
    // When TakePastDay fails (fewer than two minutes or no previous close), the title gets the
    // no-data note.
    setTitle(charts.TakePastDay(data, m_prevClose, label()) ? "" : kNoMinutes);
    m_chart->update();
    return true;
}

std::string PastMinuteWindow::label() const {
    // m_date holds the day as a yyyyMMdd number. When it does not parse as a date, the QDate is
    // invalid and the day part of the label is empty.
    const QDate day = QDate::fromString(QString::number(m_date), QStringLiteral("yyyyMMdd"));
    return m_name + " " + day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

void PastMinuteWindow::setTitle(const std::string& note) {
    QString title = QStringLiteral("分时图 %1 %2").arg(QString::fromStdString(m_code), QString::fromStdString(label()));
    if (!note.empty()) title += QStringLiteral(": ") + QString::fromStdString(note);
    setWindowTitle(title);
}

// Only a tooltip is set. The chart has no mouse readout, so mouse tracking is not turned on.
TfrmF051::TfrmF051(MinuteCharts& charts, QWidget* parent) : QWidget(parent), m_charts(charts) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("大盘走势图"));
}

void TfrmF051::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    PaintIndexChart(canvas, size(), m_charts.index);
}
