// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisData.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "CodeIndex.h"
#include "Numbers.h"
#include "StockDirectory.h"
#include "TableFile.h"

namespace {

constexpr int kFirstDay = 3;
constexpr int kFiveDays = 5;

// The replay table's cell as a number; none for a stock not replayed (blank) or a damaged cell.
std::optional<double> value(const TextGrid& table, int column, int row) {
    if (row < 0) return std::nullopt;
    return numbers::parseFloat(table.cell(column, row));
}

std::string format(const std::optional<double>& v, const char* pattern) {
    return v ? numbers::formatFloat(pattern, *v) : std::string();
}

std::optional<double> wan(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return *v / 10000.0;
}

// Row of each code in one replay table: replayed rows only (their trade count is set).
std::map<std::string, int> rowsByCode(const TextGrid& table) {
    std::map<std::string, int> rows;
    for (int r = 2; r < table.rowCount(); ++r) {
        const std::string code(numbers::trim(table.cell(1, r)));
        if (!code.empty() && !numbers::trim(table.cell(135, r)).empty()) rows.emplace(code, r);
    }
    return rows;
}

void headers(TextGrid& t, int columns) {
    t.replaceCells(columns, std::vector<TextGrid::Row>{});
    t.setRowCount(2);
    t.setCell(0, 1, "序号");
    t.setCell(1, 1, "代码");
    t.setCell(2, 1, "名称");
}

std::string dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

}  // namespace

AnalysisTables BuildAnalysisTables(const std::vector<DayReplay>& days, const TextGrid& directory) {
    AnalysisTables out;
    const int n = static_cast<int>(days.size());
    headers(out.hz, kFirstDay + n);
    headers(out.ddx, kFirstDay + n);
    headers(out.dmd, kFirstDay + n);
    headers(out.fj, kFirstDay + 4 * n);
    headers(out.qt, 17);
    if (days.empty()) return out;

    const char* const classTitles[4] = {"超大户", "大户", "中户", "散户"};
    for (int d = 0; d < n; ++d) {
        const std::string date = dayText(days[static_cast<std::size_t>(d)].day);
        for (TextGrid* t : {&out.hz, &out.ddx, &out.dmd}) t->setCell(kFirstDay + d, 0, date);
        out.hz.setCell(kFirstDay + d, 1, "资金流向.万");
        out.ddx.setCell(kFirstDay + d, 1, "DDX");
        out.dmd.setCell(kFirstDay + d, 1, "DMD");
        out.fj.setCell(kFirstDay + 4 * d, 0, date);
        for (int k = 0; k < 4; ++k) out.fj.setCell(kFirstDay + 4 * d + k, 1, classTitles[k]);
    }
    const char* const qtTitles[] = {"资金流向.万", "DDX",       "DMD",      "超大户", "大户",           "中户", "散户",
                                    "5日资金流向.万", "5日DDX", "5日DMD", "5日大单净流入.万", "流通股本", "波段值", "行业"};
    for (int c = 0; c < 14; ++c) out.qt.setCell(kFirstDay + c, 1, qtTitles[c]);
    out.qt.setCell(kFirstDay, 0, dayText(days.front().day));

    std::vector<std::map<std::string, int>> rows;
    for (const DayReplay& d : days) rows.push_back(rowsByCode(*d.table));
    TIntegerHash directoryIndex;
    indexStockDirectory(directory, directoryIndex);

    // The stocks replayed on the newest day, in its row order.
    const TextGrid& newest = *days.front().table;
    std::vector<TextGrid::Row> hz, ddx, dmd, fj, qt;
    for (int r = 2; r < newest.rowCount(); ++r) {
        const std::string code(numbers::trim(newest.cell(1, r)));
        if (!rows.front().contains(code)) continue;
        const std::string name(numbers::trim(newest.cell(2, r)));
        const std::string number = std::to_string(hz.size() + 1);
        TextGrid::Row h{number, code, name}, x{number, code, name}, m{number, code, name}, f{number, code, name};
        double fiveFlow = 0, fiveDdx = 0, fiveDmd = 0, fiveBig = 0;
        int dmdDays = 0;
        for (int d = 0; d < n; ++d) {
            const TextGrid& t = *days[static_cast<std::size_t>(d)].table;
            const auto found = rows[static_cast<std::size_t>(d)].find(code);
            const int row = found == rows[static_cast<std::size_t>(d)].end() ? -1 : found->second;
            const auto flow = wan(value(t, 42, row)), dx = value(t, 43, row), dm = value(t, 44, row);
            h.push_back(format(flow, "0.00"));
            x.push_back(format(dx, "0.00"));
            m.push_back(format(dm, "0.00"));
            for (int k = 0; k < 4; ++k) f.push_back(format(wan(value(t, 94 + k, row)), "0.000"));
            if (d < kFiveDays && row >= 0) {
                fiveFlow += flow.value_or(0);
                fiveDdx += dx.value_or(0);
                if (dm) {
                    fiveDmd += *dm;
                    ++dmdDays;
                }
                fiveBig += (value(t, 94, row).value_or(0) + value(t, 95, row).value_or(0)) / 10000.0;
            }
        }
        const int nr = r;  // the newest day's row
        const int d = directoryIndex.find(code);
        const std::string industry =
            d >= 0 && d < directory.rowCount() ? std::string(numbers::trim(directory.cell(kDirectoryIndustryColumn, d))) : "";
        TextGrid::Row q{"", code, name};
        q.push_back(format(wan(value(newest, 42, nr)), "0.00"));
        q.push_back(format(value(newest, 43, nr), "0.00"));
        q.push_back(format(value(newest, 44, nr), "0.00"));
        for (int k = 0; k < 4; ++k) q.push_back(format(wan(value(newest, 94 + k, nr)), "0.000"));
        q.push_back(numbers::formatFloat("0.00", fiveFlow));
        q.push_back(numbers::formatFloat("0.00", fiveDdx));
        q.push_back(numbers::formatFloat("0.00", dmdDays ? fiveDmd / dmdDays : 0.0));
        q.push_back(numbers::formatFloat("0.00", fiveBig));
        q.push_back(std::string(numbers::trim(newest.cell(15, nr))));
        q.push_back(std::string(numbers::trim(newest.cell(35, nr))));
        q.push_back(industry);
        hz.push_back(std::move(h));
        ddx.push_back(std::move(x));
        dmd.push_back(std::move(m));
        fj.push_back(std::move(f));
        qt.push_back(std::move(q));
    }
    // The screening searches the other-data table forward: by code.
    std::stable_sort(qt.begin(), qt.end(), [](const TextGrid::Row& a, const TextGrid::Row& b) { return a[1] < b[1]; });
    for (std::size_t i = 0; i < qt.size(); ++i) qt[i][0] = std::to_string(i + 1);

    const auto fill = [](TextGrid& t, std::vector<TextGrid::Row>&& data) {
        std::vector<TextGrid::Row> all{t.row(0), t.row(1)};
        for (TextGrid::Row& row : data) all.push_back(std::move(row));
        t.replaceCells(t.columnCount(), std::move(all));
    };
    fill(out.hz, std::move(hz));
    fill(out.ddx, std::move(ddx));
    fill(out.dmd, std::move(dmd));
    fill(out.fj, std::move(fj));
    fill(out.qt, std::move(qt));
    return out;
}

std::vector<QDate> SavedReplayDays(const std::filesystem::path& folder) {
    std::vector<QDate> days;
    std::error_code ec;
    const std::filesystem::path zijin = folder / "zijin";
    if (!std::filesystem::is_directory(zijin, ec)) return days;
    static const QRegularExpression name(QStringLiteral("^(\\d{8})all\\.bin$"));
    for (const auto& entry : std::filesystem::directory_iterator(zijin, ec)) {
        const QRegularExpressionMatch m = name.match(QString::fromStdString(entry.path().filename().string()));
        if (!m.hasMatch()) continue;
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (day.isValid()) days.push_back(day);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

Status BuildAnalysisData(const std::filesystem::path& folder, int days, std::vector<QDate>* used) {
    std::vector<QDate> dates = SavedReplayDays(folder);
    if (dates.empty()) return Status::error("no saved replay in " + (folder / "zijin").string());
    if (static_cast<int>(dates.size()) > days) dates.resize(static_cast<std::size_t>(std::max(days, 1)));
    std::vector<TextGrid> tables(dates.size(), TextGrid(0, 0));
    std::vector<DayReplay> replays;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const std::filesystem::path file =
            folder / "zijin" / (dates[i].toString(QStringLiteral("yyyyMMdd")).toStdString() + "all.bin");
        if (Status s = readTableFile(file, tables[i]); !s.isOk()) return s;
        replays.push_back({dates[i], &tables[i]});
    }
    TextGrid directory(8, 0);
    (void)readTableFile(folder / "band.bin", directory, TableReadMode::StopAtBlankRow);  // the industries, if there
    const AnalysisTables built = BuildAnalysisTables(replays, directory);
    const TextGrid* outputs[5] = {&built.hz, &built.ddx, &built.dmd, &built.fj, &built.qt};
    for (int i = 0; i < 5; ++i)
        if (Status s = writeTableFile(*outputs[i], folder / kAnalysisFiles[i]); !s.isOk()) return s;
    if (used) *used = dates;
    return Status::ok();
}
