// SPDX-License-Identifier: GPL-3.0-or-later
// The post-market windows' work on files of 5,000 stocks over 20 days: the whole
// screening model, pumping messages as the window does, and loading the detail table
// with one sort by a column.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "../tests/support/SampleAnalysis.h"
#include "PostMarketModel.h"
#include "ScreeningModel.h"

namespace {

constexpr int kStocks = 5000, kDays = 20;

const std::filesystem::path& sampleFolder() {
    static QTemporaryDir dir;
    static const bool written = [] {
        SampleAnalysis(SampleDirectory(kStocks), kStocks, kDays).write(dir.path().toStdString());
        return true;
    }();
    (void)written;
    static const std::filesystem::path path = dir.path().toStdString();
    return path;
}

void BM_ScreeningModel(benchmark::State& state) {
    int argc = 1;
    char name[] = "postmarket_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PostMarketTableModel summary(PostMarketKind::Summary, sampleFolder()), other(PostMarketKind::Other, sampleFolder());
    TfrmXG_NGModel model(summary, other);
    long long pumps = 0;
    model.processMessages = [&] {
        ++pumps;
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        model.pnlStartClick();
        benchmark::DoNotOptimize(model.SG04.rowCount());
    }
    state.counters["pumps/run"] = benchmark::Counter(static_cast<double>(pumps) / static_cast<double>(state.iterations()));
    state.counters["SG04 rows"] = model.SG04.rowCount();
}
BENCHMARK(BM_ScreeningModel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LoadDetailAndSort(benchmark::State& state) {
    PostMarketTableModel detail(PostMarketKind::Detail, sampleFolder());
    for (auto _ : state) {
        detail.btnLoadClick();
        detail.SGStockSelectCell(5, 2);
        detail.SGStockDblClick();
        benchmark::DoNotOptimize(detail.SGStock.cell(5, 2));
    }
    state.counters["columns"] = detail.SGStock.columnCount();
    state.counters["rows"] = detail.SGStock.rowCount();
}
BENCHMARK(BM_LoadDetailAndSort)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
