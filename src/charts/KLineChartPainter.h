// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

#include <string>
#include <vector>

#include "KLineModel.h"

class Canvas;

// The K-line chart's painter, shared by TfrmF052 and tikvane-cli chart: the header row,
// the price, volume and indicator panes and the scale column of the model at a size,
// with the model's pane width taken from the layout first. With `cursor` the cursor's
// candle is marked by a thin cross and the header's free columns read out its day.
void PaintKLineChart(Canvas& canvas, QSize size, KLineChartModel& model, const ChartSettings& settings,
                     bool cursor = true);

// "yyyy-mm-dd" of a day record's date (days since 1899-12-30).
std::string DayText(double date);
// The header's texts: cell 1 (name and code), then the cursor's day when there is one;
// only the first after a failed open (the figures shown would be the previous stock's).
std::vector<std::string> KLineHeader(const KLineChartModel& model, bool cursor);
// Where the header's texts of these widths go, left to right: the first (the name) in a
// column of its width + 16 up to 550 pixels, cut at the header's end; each figure after it
// 16 pixels apart, and only while it fits whole (none is shown cut).
std::vector<QRect> LayOutKLineHeader(const QRect& header, const std::vector<int>& textWidths);
