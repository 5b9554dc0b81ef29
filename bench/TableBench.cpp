// SPDX-License-Identifier: GPL-3.0-or-later
// Table files of a whole market (5000 rows of the 136 quote columns) and the cell
// read/write path every handler takes.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "Numbers.h"
#include "QuoteTable.h"
#include "TableFile.h"

namespace {

// Column 0 stays empty. Column 1 gets codes from 600000 upward, column 2 one fixed name, and the
// rest a value fixed by row and column with c % 3 decimals: r = 1, c = 4 gives (131 + 68) / 7.0 ≈
// 28.43 at one decimal.
TextGrid marketTable() {
    TextGrid grid(kQuoteColumnCount, 5000);
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setCell(1, r, numbers::formatInt("%d", 600000 + r));
        grid.setCell(2, r, "中金黄金");
        for (int c = 3; c < grid.columnCount(); ++c)
            grid.setCell(c, r, numbers::formatFixed((r * 131 + c * 17) % 100000 / 7.0, c % 3));
    }
    return grid;
}

void BM_TableFileSave(benchmark::State& state) {
    const TextGrid grid = marketTable();
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("t.bin")).toStdString();
    for (auto _ : state) {
        if (!writeTableFile(grid, file).isOk()) state.SkipWithError("write failed");
    }
    // The byte count is the serialized size of the grid, computed once after the loop rather than
    // read from the file.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(serializeTableFile(grid).size()));
}
BENCHMARK(BM_TableFileSave)->Unit(benchmark::kMillisecond);

void BM_TableFileLoad(benchmark::State& state) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("t.bin")).toStdString();
    const TextGrid source = marketTable();
    // The file is written once before the loop; every iteration reads the same file into grid.
    writeTableFile(source, file);
    // The grid starts empty, and readTableFile fills it on each read.
    TextGrid grid(0, 0);
    for (auto _ : state) {
        if (!readTableFile(file, grid).isOk()) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(serializeTableFile(source).size()));
}
BENCHMARK(BM_TableFileLoad)->Unit(benchmark::kMillisecond);

// One booking step: read a cell with CellFloat, add, write it back formatted.
void BM_CellFloatRoundTrip(benchmark::State& state) {
    TextGrid grid(kQuoteColumnCount, 1);
    for (int c = 0; c < grid.columnCount(); ++c) grid.setCell(c, 0, "123456.78");
    // c walks the columns and wraps at kQuoteColumnCount, so each cell grows by 1.25 per visit;
    // for example, 123456.78 becomes 123458.03 on the first visit.
    int c = 0;
    for (auto _ : state) {
        const float v = CellFloat(grid, c, 0);
        grid.setCell(c, 0, numbers::formatFloat("0.00", v + 1.25));
        c = (c + 1) % kQuoteColumnCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellFloatRoundTrip);

}  // namespace
