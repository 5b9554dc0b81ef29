// SPDX-License-Identifier: GPL-3.0-or-later
#include "GpData.h"

#include <QDate>

#include <algorithm>

#include "AnalysisArchive.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "ReplayModel.h"
#include "SampleData.h"
#include "TableFile.h"
#include "TradeFlow.h"
#include "TradingDay.h"

namespace {

// A trade as the client decodes it from a tick reply.
TTDX_DEALInfo dealOf(const Trade& t) {
    // The trade's second of the day becomes a minute of the day (09:30:00, second 34200, gives
    // 570). The price in 0.01 yuan is multiplied by ten, so 10.50 yuan (1050) is stored as 10500.
    TTDX_DEALInfo d{};
    d.Time = static_cast<std::uint16_t>(t.second / 60);
    d.Price = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.price) * 10u);
    d.Volume = t.volume;
    d.Num = t.num;
    d.Side = t.side;
    return d;
}

// Splits a yyyymmdd number by division, so 20240315 becomes year 2024, month 3, day 15.
QDate qdate(std::uint32_t yyyymmdd) {
    return QDate(static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100), static_cast<int>(yyyymmdd % 100));
}

}  // namespace

std::vector<std::uint32_t> ArchiveDates(const SyntheticMarket& market, int days) {
    // Asks for days - 1 earlier trading days, then appends the market's own date and reverses the
    // list. With days 3 the result is today and then the two days before it. Zero or a negative
    // count still yields today alone.
    std::vector<std::uint32_t> dates = tradingDaysBefore(market.date(), std::max(days - 1, 0));
    dates.push_back(static_cast<std::uint32_t>(market.date()));
    std::reverse(dates.begin(), dates.end());
    return dates;
}

TextGrid ReplayOfDay(const SyntheticMarket& market, const TextGrid& directory, std::uint32_t date) {
    // The table has two more rows than the directory: directory row i is written to table row i +
    // 2.
    TextGrid table(kQuoteColumnCount, directory.rowCount() + 2);
    std::vector<TTDX_DEALInfo> deals;
    for (int i = 0; i < directory.rowCount(); ++i) {
        const int row = i + 2;
        SetReplayRow(table, directory, i);
        const std::optional<ReplayRequest> request = ReplayRequestOfRow(directory, i);
        if (!request) continue;
        // Only rows the replay asks for are zeroed and filled. Other rows keep just what
        // SetReplayRow wrote.
        ZeroReplayRow(table, row);
        const Security* s = market.find(static_cast<int>(request->market), request->key.substr(0, 6));
        // Unknown codes and indices keep their zeroed row; only stocks and funds get trades.
        if (!s || s->kind == SecurityKind::Index) continue;
        // The whole day, booked at once as the program books a stock's windows.
        deals.clear();
        for (const Trade& t : market.tradesOn(*s, date)) deals.push_back(dealOf(t));
        if (!deals.empty()) AccumulateTrades(table, row, deals);
    }
    return table;
}

AnalysisTables BuildMarketAnalysis(const SyntheticMarket& market, int days) {
    const TextGrid directory = StockDirectoryTable(market);
    const std::vector<std::uint32_t> dates = ArchiveDates(market, days);
    std::vector<TextGrid> replays;
    // Reserving first means the push_backs below never reallocate, so the &replays[k] pointers
    // taken afterwards stay valid.
    replays.reserve(dates.size());
    for (const std::uint32_t d : dates) replays.push_back(ReplayOfDay(market, directory, d));
    std::vector<DayReplay> newestFirst;
    for (std::size_t k = 0; k < dates.size(); ++k) newestFirst.push_back({qdate(dates[k]), &replays[k]});
    return BuildAnalysisTables(newestFirst, directory);
}

Status WriteAnalysisData(const SyntheticMarket& market, int days, const std::filesystem::path& folder) {
    const AnalysisTables tables = BuildMarketAnalysis(market, days);
    // The order of these tables must match kAnalysisFiles, since index k pairs each table with its
    // file name.
    const TextGrid* all[] = {&tables.hz, &tables.ddx, &tables.dmd, &tables.fj, &tables.qt};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Status::error("cannot create " + folder.string() + ": " + ec.message());
    // The first failed write returns its status, and the files after it are not written.
    for (int k = 0; k < 5; ++k)
        if (Status s = writeTableFile(*all[k], folder / kAnalysisFiles[k]); !s.isOk()) return s;
    return Status::ok();
}

std::string BuildAnalysisArchive(const SyntheticMarket& market, int days) {
    const AnalysisTables tables = BuildMarketAnalysis(market, days);
    const TextGrid* all[] = {&tables.hz, &tables.ddx, &tables.dmd, &tables.fj, &tables.qt};
    std::vector<std::pair<std::string, std::string>> files;
    // The same five tables as WriteAnalysisData, serialized in memory and zipped instead of
    // written to disk.
    for (int k = 0; k < 5; ++k) files.emplace_back(kAnalysisFiles[k], serializeTableFile(*all[k]));
    return MakeZipArchive(files);
}
