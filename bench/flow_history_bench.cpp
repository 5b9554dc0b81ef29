// SPDX-License-Identifier: GPL-3.0-or-later
// The fund-flow history at the size of a year of the whole market: 250 days of 4,600
// stocks written a day at a time (each day one transaction), the file's size, a stock's
// year as history show reads it, a day's ranking as history top reads it, and the check
// of the whole file a build runs first.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <random>

#include "FlowDatabase.h"

namespace {

constexpr int kStocks = 4600, kDays = 250;

std::string codeOf(int i) { return (i % 2 ? "60" : "00") + std::to_string(1000 + i / 2).substr(0, 4); }

// The trading days of the year: weekdays from 2026-01-05.
std::uint32_t dateOf(int day) {
    int y = 2026, m = 1, d = 5, weekday = 1;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int n = 0; n < day;) {
        if (++d > monthDays[m - 1]) d = 1, ++m;
        if (m > 12) m = 1, ++y;
        weekday = weekday % 7 + 1;
        if (weekday <= 5) ++n;
    }
    return static_cast<std::uint32_t>(y * 10000 + m * 100 + d);
}

// A day's rows with values of the sizes the replay books: sums in yuan and shares as
// whole numbers of a busy or quiet stock, prices and ratios with two decimals.
std::vector<FlowRow> dayRows(int day) {
    std::mt19937_64 random(static_cast<std::uint64_t>(day) * 7919 + 17);
    std::vector<FlowRow> rows;
    rows.reserve(kStocks);
    for (int i = 0; i < kStocks; ++i) {
        const double scale = std::pow(10.0, 5 + static_cast<double>(random() % 400) / 100.0);  // turnover 1e5..1e9
        FlowRow row{dateOf(day), codeOf(i), "股票" + std::to_string(i), {}, "replay"};
        for (const FlowColumn& c : FlowColumns()) {
            const double u = static_cast<double>(random() % 1000000) / 1000000.0;
            double v;
            if (c.decimals == 2) v = std::round((c.name == "close" ? 5 + 95 * u : 20 * u - 10) * 100) / 100;
            else if (c.integer) v = std::floor(u * (c.name == "trades" ? 20000 : 60));
            else if (c.name.find("shares") != std::string::npos) v = std::round(scale * u / 2000) * 100;
            else v = std::round(scale * (c.name.find("net") != std::string::npos ? u - 0.5 : u));
            row.values.push_back(v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
std::filesystem::path file() { return FlowDatabase::file(folder().path().toStdString()); }

std::uintmax_t bytesOnDisk() {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        if (const auto size = std::filesystem::file_size(file().string() + suffix, ec); !ec) total += size;
    return total;
}

// The year, a day per iteration; the rows are made before the clock runs.
void BM_WriteOneDay(benchmark::State& state) {
    std::unique_ptr<FlowDatabase> db;
    if (const Status s = FlowDatabase::open(file(), db); !s.isOk()) return state.SkipWithError(s.message().c_str());
    int day = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<FlowRow> rows = dayRows(day++);
        state.ResumeTiming();
        if (const Status s = db->writeDay(rows); !s.isOk()) return state.SkipWithError(s.message().c_str());
    }
    db.reset();  // the last connection's close moves the journal into the file
    state.counters["rows"] = static_cast<double>(day) * kStocks;
    state.counters["file_MB"] = static_cast<double>(bytesOnDisk()) / 1e6;
    state.counters["bytes_per_row"] = static_cast<double>(bytesOnDisk()) / (static_cast<double>(day) * kStocks);
}
BENCHMARK(BM_WriteOneDay)->Iterations(kDays)->Unit(benchmark::kMillisecond);

void BM_ShowOneStockOverTheYear(benchmark::State& state) {
    std::unique_ptr<FlowDatabase> db;
    if (const Status s = FlowDatabase::open(file(), db); !s.isOk()) return state.SkipWithError(s.message().c_str());
    std::vector<FlowRow> rows;
    int i = 0;
    for (auto _ : state) {
        if (!db->history(codeOf(i++ * 37 % kStocks), 20260101, 20261231, rows).isOk()) return state.SkipWithError("show");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["days"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_ShowOneStockOverTheYear)->Unit(benchmark::kMillisecond);

void BM_TopOfOneDay(benchmark::State& state, const char* column) {
    std::unique_ptr<FlowDatabase> db;
    if (const Status s = FlowDatabase::open(file(), db); !s.isOk()) return state.SkipWithError(s.message().c_str());
    std::vector<FlowRow> rows;
    int day = 0;
    for (auto _ : state) {
        if (!db->top(dateOf(day++ * 13 % kDays), column, 50, rows).isOk()) return state.SkipWithError("top");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
// net has an index of its own; any other column sorts the day's rows.
BENCHMARK_CAPTURE(BM_TopOfOneDay, net, "net")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TopOfOneDay, super_net, "super_net")->Unit(benchmark::kMillisecond);

// The check a build and an analysis run first: every page of the year's file, opened anew
// each time (its pages in the system's cache, as after the build that wrote them).
void BM_QuickCheckOfTheYear(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<FlowDatabase> db;
        if (const Status s = FlowDatabase::open(file(), db, FlowAccess::Read); !s.isOk())
            return state.SkipWithError(s.message().c_str());
        if (const Status s = db->check(); !s.isOk()) return state.SkipWithError(s.message().c_str());
    }
    state.counters["file_MB"] = static_cast<double>(bytesOnDisk()) / 1e6;
}
BENCHMARK(BM_QuickCheckOfTheYear)->Unit(benchmark::kMillisecond);

}  // namespace
