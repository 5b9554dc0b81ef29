// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisData.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "CivilDate.h"
#include "CodeIndex.h"
#include "FlowDatabase.h"
#include "Numbers.h"
#include "StockDirectory.h"
#include "TableFile.h"

namespace {

// The per-day columns start after 序号, 代码 and 名称, which fill columns 0 to 2.
constexpr int kFirstDay = 3;
// The five-day sums take only the first five entries of the newest-first list.
constexpr int kFiveDays = 5;

// What the tables show of one stock on one day; none for a cell that is blank or damaged.
struct StockFigures {
    std::optional<double> flow, ddx, dmd;  // flow in 万
    // The four class nets follow the order super, large, medium, small, which matches the 超大户, 大户,
    // 中户, 散户 titles.
    std::optional<double> classNet[4];     // 万
};
// A day as the tables need it: each stock's figures; of the newest day also the stocks
// replayed that day in their order, with the cells only the newest day gives.
struct DayFigures {
    QDate day;
    // Keyed by code, so each day can be searched for a stock of the newest day.
    std::map<std::string, StockFigures> stocks;
    struct Stock {
        std::string code, name, floatShares, band;
    };
    // After addDay, only the first (newest) day keeps this list; the rows of every table follow
    // it.
    std::vector<Stock> order;
};

// An absent value becomes an empty cell, so blank or damaged source cells stay blank in the
// tables.
std::string format(const std::optional<double>& v, const char* pattern) {
    return v ? numbers::formatFloat(pattern, *v) : std::string();
}

// Divides by 10000, so 1234567 becomes 123.4567; an absent value stays absent.
std::optional<double> wan(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return *v / 10000.0;
}

// A replay table's day: its replayed rows (their trade count is set), the first row of a code kept.
DayFigures figuresOfTable(const QDate& day, const TextGrid& table) {
    DayFigures out{day, {}, {}};
    // Rows 0 and 1 are the table's header rows, so data starts at row 2.
    for (int r = 2; r < table.rowCount(); ++r) {
        std::string code(numbers::trim(table.cell(1, r)));
        // A row is skipped when its code is empty, when column 135 is blank, or when its code
        // already appeared, so the first row of a code wins.
        if (code.empty() || numbers::trim(table.cell(135, r)).empty() || out.stocks.contains(code)) continue;
        const auto value = [&](int column) { return numbers::parseFloat(table.cell(column, r)); };
        // Columns 42, 43 and 44 give flow, DDX and DMD; only the flow is scaled to 万.
        StockFigures f{wan(value(42)), value(43), value(44), {}};
        // Columns 94 to 97 hold the four class nets, each scaled to 万.
        for (int k = 0; k < 4; ++k) f.classNet[k] = wan(value(94 + k));
        // The code is copied into the map here, before it is moved into the order list on the next
        // line, so these two lines must stay in this order.
        out.stocks.emplace(code, f);
        // The name, float shares and band value come from columns 2, 15 and 35.
        out.order.push_back({std::move(code), std::string(numbers::trim(table.cell(2, r))),
                             std::string(numbers::trim(table.cell(15, r))), std::string(numbers::trim(table.cell(35, r)))});
    }
    return out;
}

// A day of the fund-flow history: its rows by code; the float shares and band value, which
// the history does not keep, from the directory as a replay takes them.
DayFigures figuresOfRows(const QDate& day, const std::vector<FlowRow>& rows, const TextGrid& directory,
                         const TIntegerHash& index) {
    // The column positions are looked up once and kept for every later call.
    static const std::size_t net = FlowColumnIndex("net"), ddx = FlowColumnIndex("ddx"), dmd = FlowColumnIndex("dmd"),
                             classes[4] = {FlowColumnIndex("super_net"), FlowColumnIndex("large_net"),
                                           FlowColumnIndex("medium_net"), FlowColumnIndex("small_net")};
    DayFigures out{day, {}, {}};
    for (const FlowRow& row : rows) {
        // A row whose value count does not match the history's columns is skipped, as is a
        // repeated code.
        if (row.values.size() != FlowColumns().size() || out.stocks.contains(row.code)) continue;
        // As with replay tables, flow and class nets are scaled to 万, while DDX and DMD are used
        // as they are.
        StockFigures f{row.values[net] / 10000.0, row.values[ddx], row.values[dmd], {}};
        for (int k = 0; k < 4; ++k) f.classNet[k] = row.values[classes[k]] / 10000.0;
        out.stocks.emplace(row.code, f);
        const int d = index.find(row.code);
        // A code missing from the index, or with an index past the directory's rows, gets empty
        // float shares and band value.
        const bool listed = d >= 0 && d < directory.rowCount();
        out.order.push_back({row.code, row.name,
                             listed ? std::string(numbers::trim(directory.cell(kDirectoryFloatSharesColumn, d))) : "",
                             listed ? std::string(numbers::trim(directory.cell(kDirectoryBandColumn, d))) : ""});
    }
    return out;
}

void headers(TextGrid& t, int columns) {
    // Replacing with no rows clears every cell at the given width. Row 0 then takes dates and row
    // 1 titles.
    t.replaceCells(columns, std::vector<TextGrid::Row>{});
    t.setRowCount(2);
    t.setCell(0, 1, "序号");
    t.setCell(1, 1, "代码");
    t.setCell(2, 1, "名称");
}

std::string dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

AnalysisTables buildTables(const std::vector<DayFigures>& days, const TextGrid& directory) {
    AnalysisTables out;
    const int n = static_cast<int>(days.size());
    headers(out.hz, kFirstDay + n);
    headers(out.ddx, kFirstDay + n);
    headers(out.dmd, kFirstDay + n);
    // Each day takes four columns here, one per class.
    headers(out.fj, kFirstDay + 4 * n);
    // There are 17 columns: the three leading columns plus the 14 titles.
    headers(out.qt, 17);
    // With no days, each table keeps only its two header rows.
    if (days.empty()) return out;

    const char* const classTitles[4] = {"超大户", "大户", "中户", "散户"};
    for (int d = 0; d < n; ++d) {
        const std::string date = dayText(days[static_cast<std::size_t>(d)].day);
        // With three days, the dates land in columns 3, 4 and 5, while fj puts them at 3 + 4d:
        // columns 3, 7 and 11.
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
    // The other-data table carries only the newest day's date.
    out.qt.setCell(kFirstDay, 0, dayText(days.front().day));

    TIntegerHash directoryIndex;
    indexStockDirectory(directory, directoryIndex);

    // The stocks replayed on the newest day, in its row order.
    const DayFigures& newest = days.front();
    std::vector<TextGrid::Row> hz, ddx, dmd, fj, qt;
    // Only stocks of the newest day get rows; a stock seen only on older days appears nowhere.
    for (const DayFigures::Stock& stock : newest.order) {
        const std::string& code = stock.code;
        const std::string number = std::to_string(hz.size() + 1);
        TextGrid::Row h{number, code, stock.name}, x{number, code, stock.name}, m{number, code, stock.name},
            f{number, code, stock.name};
        double fiveFlow = 0, fiveDdx = 0, fiveDmd = 0, fiveBig = 0;
        int dmdDays = 0;
        for (int d = 0; d < n; ++d) {
            const auto& stocks = days[static_cast<std::size_t>(d)].stocks;
            const auto found = stocks.find(code);
            const StockFigures none{};
            // A day without this stock uses empty figures, so its cells are blank.
            const StockFigures& v = found == stocks.end() ? none : found->second;
            h.push_back(format(v.flow, "0.00"));
            x.push_back(format(v.ddx, "0.00"));
            m.push_back(format(v.dmd, "0.00"));
            for (int k = 0; k < 4; ++k) f.push_back(format(v.classNet[k], "0.000"));
            // A missing day adds nothing, and blank flow, DDX or class values count as 0. DMD is
            // averaged over the days that have it: 1.2, blank and 0.6 give 1.8 / 2 = 0.90.
            if (d < kFiveDays && found != stocks.end()) {
                fiveFlow += v.flow.value_or(0);
                fiveDdx += v.ddx.value_or(0);
                if (v.dmd) {
                    fiveDmd += *v.dmd;
                    ++dmdDays;
                }
                // The five-day big-order net is the super net plus the large net.
                fiveBig += v.classNet[0].value_or(0) + v.classNet[1].value_or(0);
            }
        }
        // Every code in the newest day's order was added to its stocks in the same step, so it is
        // found here.
        const StockFigures& today = newest.stocks.at(code);
        const int d = directoryIndex.find(code);
        const std::string industry =
            d >= 0 && d < directory.rowCount() ? std::string(numbers::trim(directory.cell(kDirectoryIndustryColumn, d))) : "";
        // The number cell is left empty until the rows are sorted.
        TextGrid::Row q{"", code, stock.name};
        q.push_back(format(today.flow, "0.00"));
        q.push_back(format(today.ddx, "0.00"));
        q.push_back(format(today.dmd, "0.00"));
        for (int k = 0; k < 4; ++k) q.push_back(format(today.classNet[k], "0.000"));
        q.push_back(numbers::formatFloat("0.00", fiveFlow));
        q.push_back(numbers::formatFloat("0.00", fiveDdx));
        // The average is 0 when no day in the five had a DMD value.
        q.push_back(numbers::formatFloat("0.00", dmdDays ? fiveDmd / dmdDays : 0.0));
        q.push_back(numbers::formatFloat("0.00", fiveBig));
        q.push_back(stock.floatShares);
        q.push_back(stock.band);
        q.push_back(industry);
        hz.push_back(std::move(h));
        ddx.push_back(std::move(x));
        dmd.push_back(std::move(m));
        fj.push_back(std::move(f));
        qt.push_back(std::move(q));
    }
    // The screening searches the other-data table forward: by code.
    std::stable_sort(qt.begin(), qt.end(), [](const TextGrid::Row& a, const TextGrid::Row& b) { return a[1] < b[1]; });
    // Rows are numbered 1, 2 and so on in code order after sorting.
    for (std::size_t i = 0; i < qt.size(); ++i) qt[i][0] = std::to_string(i + 1);

    // Keeps header rows 0 and 1 and the column count, and puts the data rows after them.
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

TextGrid readDirectory(const std::filesystem::path& folder) {
    // The directory has eight columns. A failed read is ignored and leaves it empty, so float
    // shares, band value and industry are blank.
    TextGrid directory(8, 0);
    (void)readTableFile(folder / "band.bin", directory, TableReadMode::StopAtBlankRow);  // the industries, if there
    return directory;
}

Status writeAnalysisFiles(const std::filesystem::path& folder, const std::vector<DayFigures>& newestFirst,
                          const TextGrid& directory) {
    const AnalysisTables built = buildTables(newestFirst, directory);
    const TextGrid* outputs[5] = {&built.hz, &built.ddx, &built.dmd, &built.fj, &built.qt};
    // The tables are written in the order hz, ddx, dmd, fj, qt. The first failure stops the loop,
    // and the files already written stay in place.
    for (int i = 0; i < 5; ++i)
        if (Status s = writeTableFile(*outputs[i], folder / kAnalysisFiles[i]); !s.isOk()) return s;
    return Status::ok();
}

// Adds a day older than those in `newestFirst`: only the newest day's rows are listed, so
// an older day keeps its figures only.
void addDay(std::vector<DayFigures>& newestFirst, DayFigures day) {
    // The first day added is the newest and keeps its order; every later one drops it.
    if (!newestFirst.empty()) day.order = {};
    newestFirst.push_back(std::move(day));
}

std::filesystem::path replayFile(const std::filesystem::path& folder, const QDate& day) {
    // The name is the day as yyyyMMdd followed by all.bin, inside the zijin folder.
    return folder / "zijin" / (day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "all.bin");
}

}  // namespace

AnalysisTables BuildAnalysisTables(const std::vector<DayReplay>& newestFirst, const TextGrid& directory) {
    std::vector<DayFigures> days;
    // The input must be newest first, since its first entry sets the rows and the five-day sums.
    for (const DayReplay& d : newestFirst) addDay(days, figuresOfTable(d.day, *d.table));
    return buildTables(days, directory);
}

std::vector<QDate> SavedReplayDays(const std::filesystem::path& folder) {
    std::vector<QDate> days;
    std::error_code ec;
    const std::filesystem::path zijin = folder / "zijin";
    // A missing zijin folder, or an error checking it, yields an empty list.
    if (!std::filesystem::is_directory(zijin, ec)) return days;
    static const QRegularExpression name(QStringLiteral("^(\\d{8})all\\.bin$"));
    for (const auto& entry : std::filesystem::directory_iterator(zijin, ec)) {
        const QRegularExpressionMatch m = name.match(QString::fromStdString(entry.path().filename().string()));
        if (!m.hasMatch()) continue;
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        // Names with eight digits that are not a valid date are skipped.
        if (day.isValid()) days.push_back(day);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

Status BuildAnalysisData(const std::filesystem::path& folder, int days, std::vector<QDate>* used) {
    std::vector<QDate> dates = SavedReplayDays(folder);
    if (dates.empty()) return Status::error("no saved replay in " + (folder / "zijin").string());
    // Only the newest `days` days are kept, and a count below 1 keeps one: ten replays and days =
    // 0 leave just the newest.
    if (static_cast<int>(dates.size()) > days) dates.resize(static_cast<std::size_t>(std::max(days, 1)));
    std::vector<DayFigures> figures;
    for (const QDate& day : dates) {
        TextGrid table(0, 0);
        // Any unreadable replay aborts before a file is written.
        if (Status s = readTableFile(replayFile(folder, day), table); !s.isOk()) return s;
        addDay(figures, figuresOfTable(day, table));
    }
    if (Status s = writeAnalysisFiles(folder, figures, readDirectory(folder)); !s.isOk()) return s;
    // `used` is filled only on success.
    if (used) *used = dates;
    return Status::ok();
}

Status BuildAnalysisDataOfRange(const std::filesystem::path& folder, const QDate& from, const QDate& to,
                                std::vector<AnalysisSourceDay>* used) {
    const TextGrid directory = readDirectory(folder);
    TIntegerHash index;
    indexStockDirectory(directory, index);
    std::vector<DayFigures> figures;
    std::vector<AnalysisSourceDay> sources;

    const std::filesystem::path history = FlowDatabase::file(folder);
    std::vector<std::uint32_t> stored;  // oldest first
    std::unique_ptr<FlowDatabase> db;
    std::error_code ec;
    // Without a history file, `stored` stays empty and every day comes from saved replays.
    if (std::filesystem::exists(history, ec)) {
        if (Status s = FlowDatabase::open(history, db, FlowAccess::Read); !s.isOk()) return s;
        if (Status s = db->check(); !s.isOk()) return s;
        if (Status s = db->days(stored); !s.isOk()) return s;
    }
    // Newest first: the history's days, and the saved replays of the days it lacks.
    std::vector<QDate> dates;
    for (const std::uint32_t d : stored) {
        // The number is split as d / 10000 for the year, d / 100 % 100 for the month and d % 100
        // for the day; invalid combinations are skipped.
        const QDate day(static_cast<int>(d / 10000), static_cast<int>(d / 100 % 100), static_cast<int>(d % 100));
        if (day.isValid() && day >= from && day <= to) dates.push_back(day);
    }
    for (const QDate& day : SavedReplayDays(folder))
        if (day >= from && day <= to && !std::binary_search(stored.begin(), stored.end(), civil::yyyymmdd(day)))
            dates.push_back(day);
    std::sort(dates.begin(), dates.end(), std::greater<>());
    if (dates.empty())
        return Status::error("no day from " + dayText(from) + " to " + dayText(to) + " in " + history.string() +
                             " or the saved replays of " + (folder / "zijin").string());
    for (const QDate& day : dates) {
        const std::uint32_t date = civil::yyyymmdd(day);
        // The history is used for a day whenever it holds that day; otherwise the saved replay is
        // read.
        if (std::binary_search(stored.begin(), stored.end(), date)) {
            std::vector<FlowRow> rows;
            if (Status s = db->day(date, rows); !s.isOk()) return s;
            addDay(figures, figuresOfRows(day, rows, directory, index));
            sources.push_back({day, AnalysisSourceDay::History});
        } else {
            TextGrid table(0, 0);
            if (Status s = readTableFile(replayFile(folder, day), table); !s.isOk()) return s;
            addDay(figures, figuresOfTable(day, table));
            sources.push_back({day, AnalysisSourceDay::SavedReplay});
        }
    }
    if (Status s = writeAnalysisFiles(folder, figures, directory); !s.isOk()) return s;
    // The sources are newest first, like `dates`, and are handed over only on success.
    if (used) *used = std::move(sources);
    return Status::ok();
}
