// SPDX-License-Identifier: GPL-3.0-or-later
#include "KLineFlowHistory.h"

#include <system_error>

#include "FlowDatabase.h"
#include "KLineModel.h"
#include "Numbers.h"

// Turns flow-database rows into the chart's days, and loads one stock's history into the K-line
// chart. LoadKLineFlow opens the database read only and asks for the trimmed chart code's rows
// over dates 0 to 99999999. It maps each row through DayFlowOfRow and hands the days to the chart
// together with a note. DayFlowOfRow looks up the column positions once, reads a column beyond the
// row's values as 0, and divides each class's net by 10000, so 1,250,000 becomes 125.
DayFlow DayFlowOfRow(const FlowRow& row) {
    static const std::size_t classes[4] = {FlowColumnIndex("super_net"), FlowColumnIndex("large_net"),
                                           FlowColumnIndex("medium_net"), FlowColumnIndex("small_net")};
    static const std::size_t ddx = FlowColumnIndex("ddx"), close = FlowColumnIndex("close"),
                             change = FlowColumnIndex("change_pct");
    const auto value = [&row](std::size_t i) { return i < row.values.size() ? row.values[i] : 0.0; };
    DayFlow day;
    day.date = row.date;
    for (int k = 0; k < 4; ++k) day.classNet[k] = value(classes[k]) / 10000.0;
    day.ddx = value(ddx);
    day.close = value(close);
    day.changePct = value(change);
    return day;
}

Status LoadKLineFlow(const std::filesystem::path& folder, KLineChartModel& chart) {
    const std::filesystem::path file = FlowDatabase::file(folder);
    std::error_code ec;
    // An error while checking for the file counts as the file being absent: the chart gets no days
    // and a note, and the error is returned.
    if (!std::filesystem::exists(file, ec)) {
        chart.SetFlow({}, "没有资金历史: 请用 数据分析 → 建立资金历史… 建立 " + file.filename().string());
        return Status::error("no fund-flow history: " + file.string() +
                             " does not exist (数据分析 → 建立资金历史… or tikvane-cli history build makes it)");
    }
    std::unique_ptr<FlowDatabase> db;
    std::vector<FlowRow> rows;
    Status s = FlowDatabase::open(file, db, FlowAccess::Read);
    // The history is read only when the open succeeded, so a failure of either step reaches the
    // same branch.
    if (s.isOk()) s = db->history(std::string(numbers::trim(chart.ChartCode)), 0, 99999999, rows);
    if (!s.isOk()) {
        chart.SetFlow({}, "资金历史无法读取: " + s.message());
        return s;
    }
    std::vector<DayFlow> days;
    days.reserve(rows.size());
    for (const FlowRow& row : rows) days.push_back(DayFlowOfRow(row));
    // An empty history still returns ok; only the chart's note tells that the stock has no rows.
    chart.SetFlow(std::move(days), rows.empty() ? "资金历史中没有此股的数据" : "");
    return Status::ok();
}
