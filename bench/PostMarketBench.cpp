// SPDX-License-Identifier: GPL-3.0-or-later
// The post-market windows' work on files of 5,000 stocks over 20 days: the whole
// screening model, pumping messages as the window does, and loading the detail table
// with one sort by a column. And the analysis data: the five tables built from ten
// replays of 4,700 stocks, and the archive of such files unpacked.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "../tests/support/SampleAnalysis.h"
#include "AnalysisArchive.h"
#include "PostMarketModel.h"
#include "ScreeningModel.h"

namespace {

constexpr int kStocks = 5000, kDays = 20;

// These are function-local statics: the temporary folder is made and the sample is written once,
// on the first call, and then shared by every benchmark here until the program exits.
const std::filesystem::path& sampleFolder() {
    static QTemporaryDir dir;
    static const bool written = [] {
        SampleAnalysis(SampleDirectory(kStocks), kStocks, kDays).write(dir.path().toStdString());
        return true;
    }();
    (void)written;
    // The path is held in a static so the returned reference stays valid.
    static const std::filesystem::path path = dir.path().toStdString();
    return path;
}

void BM_ScreeningModel(benchmark::State& state) {
    // The arguments are declared before the application, so they outlive it; the application
    // itself is destroyed when this benchmark returns.
    int argc = 1;
    char name[] = "postmarket_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PostMarketTableModel summary(PostMarketKind::Summary, sampleFolder()), other(PostMarketKind::Other, sampleFolder());
    TfrmXG_NGModel model(summary, other);
    long long pumps = 0;
    // The model calls this hook where the window would pump messages; each call is counted and
    // runs the event loop once.
    model.processMessages = [&] {
        ++pumps;
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        model.pnlStartClick();
        benchmark::DoNotOptimize(model.SG04.rowCount());
    }
    // Pumps per run are the total over all iterations divided by their count: 600 pumps over 3
    // iterations give 200.
    state.counters["pumps/run"] = benchmark::Counter(static_cast<double>(pumps) / static_cast<double>(state.iterations()));
    state.counters["SG04 rows"] = model.SG04.rowCount();
}
// Process CPU time takes in work done on every thread, not only this one.
BENCHMARK(BM_ScreeningModel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LoadDetailAndSort(benchmark::State& state) {
    PostMarketTableModel detail(PostMarketKind::Detail, sampleFolder());
    for (auto _ : state) {
        // Reloading first means each sort starts from the freshly loaded table, not from the order
        // the previous iteration left behind.
        detail.btnLoadClick();
        detail.SGStockSelectCell(5, 2);
        detail.SGStockDblClick();
        benchmark::DoNotOptimize(detail.SGStock.cell(5, 2));
    }
    // Both counters come from the table as the last iteration left it.
    state.counters["columns"] = detail.SGStock.columnCount();
    state.counters["rows"] = detail.SGStock.rowCount();
}
BENCHMARK(BM_LoadDetailAndSort)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BuildAnalysisTables(benchmark::State& state) {
    const TextGrid directory = SampleDirectory(4700);
    const SampleAnalysis sample(directory, 4700, 10);
    std::vector<DayReplay> newestFirst;
    // Replay d gets a date d days before the first, so index 0 is the newest. Each entry points
    // into sample, which must outlive newestFirst.
    for (std::size_t d = 0; d < sample.replays.size(); ++d)
        newestFirst.push_back({QDate(2026, 12, 11).addDays(-static_cast<int>(d)), &sample.replays[d]});
    for (auto _ : state) {
        // The tables are rebuilt from the same replays on every iteration.
        const AnalysisTables tables = BuildAnalysisTables(newestFirst, directory);
        benchmark::DoNotOptimize(tables.qt.rowCount());
    }
}
BENCHMARK(BM_BuildAnalysisTables)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_UnpackArchive(benchmark::State& state) {
    const SampleAnalysis sample(SampleDirectory(4700), 4700, 10);
    // The tables are kept in the order of kAnalysisFiles, since entry k is paired with file name k
    // below.
    const TextGrid* all[] = {&sample.tables.hz, &sample.tables.ddx, &sample.tables.dmd, &sample.tables.fj, &sample.tables.qt};
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 0; k < 5; ++k) files.emplace_back(kAnalysisFiles[k], serializeTableFile(*all[k]));
    // The archive is built once, outside the loop, so only unpacking is timed.
    const std::string archive = MakeZipArchive(files);
    QTemporaryDir folder;
    for (auto _ : state) {
        // Every iteration unpacks into the same folder, over the files the previous iteration
        // left.
        const UnpackReport report = UnpackArchive(archive, folder.path().toStdString());
        benchmark::DoNotOptimize(report.extracted.size());
    }
    state.counters["archive bytes"] = static_cast<double>(archive.size());
    // For example, 4 iterations of a 1,000,000-byte archive report 4,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(archive.size()));
}
// Real time is used since unpacking writes files to disk.
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
