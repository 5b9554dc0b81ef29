// SPDX-License-Identifier: GPL-3.0-or-later
// The stock search runs on every keystroke in the watch-list window and the keyboard
// wizard: over a directory of 5,000 rows each search must stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <string>

#include "StockDirectory.h"
#include "TextGrid.h"

namespace {

// 5,000 stocks: Shenzhen and Shanghai codes, two-character names from a small set, their
// initials in either case, as band.bin holds them.
TextGrid directory() {
    const char* const syllables[][2] = {{"中", "Z"}, {"金", "J"}, {"发", "F"}, {"银", "Y"}, {"浦", "P"},
                                        {"信", "X"}, {"黄", "H"}, {"科", "K"}, {"东", "D"}, {"方", "F"}};
    TextGrid grid(8, 5000);
    for (int r = 0; r < 5000; ++r) {
        const int code = r < 2500 ? r * 3 : 600000 + (r - 2500) * 2;
        std::string text = std::to_string(code);
        grid.setCell(0, r, std::string(6 - text.size(), '0') + text);
        const auto* a = syllables[r % 10];
        const auto* b = syllables[r / 10 % 10];
        const auto* c = syllables[r / 100 % 10];
        grid.setCell(1, r, std::string(a[0]) + b[0] + c[0] + "股份");
        std::string initials = std::string(a[1]) + b[1] + c[1] + "GF";
        if (r % 2) for (char& ch : initials) ch = static_cast<char>(ch - 'A' + 'a');
        grid.setCell(2, r, initials);
    }
    return grid;
}

void BM_JXCode(benchmark::State& state, const char* query) {
    const TextGrid grid = directory();
    std::size_t found = 0;
    for (auto _ : state) {
        found = JXCode(grid, query).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_JXCode, first_digit, "6")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JXCode, six_digits, "600488")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JXCode, initials, "zj")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JXCode, chinese_name, "金发")->Unit(benchmark::kMicrosecond);

}  // namespace
