// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "Status.h"

class KLineChartModel;
struct DayFlow;
struct FlowRow;

// A history row as the K-line chart's flow pane shows it: the classes' net flow in 万
// yuan and the DDX.
DayFlow DayFlowOfRow(const FlowRow& row);

// Gives the chart's flow pane its stock's days from folder/flow.sqlite (read only: a
// missing file is not created). Without the file, or with one that cannot be used
// (damaged, of another program, of a newer version), the pane is left without days and
// says why, and the error is returned; the file is left as it is.
Status LoadKLineFlow(const std::filesystem::path& folder, KLineChartModel& chart);
