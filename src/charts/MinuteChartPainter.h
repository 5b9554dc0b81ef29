// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <optional>
#include <string>

#include "MinuteChartModel.h"

class Canvas;

// The minute charts' painters, shared by the windows and tikvane-cli chart. They may
// reset a store or make its price range symmetric, as painting always has.

// TfrmF050 ("分时图") whole: the title strip with the name and the legend, the label
// columns, the price and volume panes and the time strip. With mouseX (a column of the
// chart grid) the minute under it is marked and read out in the title strip.
void PaintMinuteChart(Canvas& canvas, QSize size, MinuteSeries& s, const std::string& labName,
                      std::optional<int> mouseX = std::nullopt);
// TfrmF051: the index line and its average on evenly spaced lines, no labels.
void PaintIndexChart(Canvas& canvas, QSize size, MinuteSeries& s);
