// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "AnalysisData.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "TableFile.h"

// Made-up replays of the directory's first `stocks` rows over `days` days, newest first,
// and the five analysis tables the builder makes of them: the same seed, the same files.
// A stock's DDX and DMD lean on a strength of its own, so the same stocks tend to lead
// day after day, as leaders do.
struct SampleAnalysis {
    std::vector<TextGrid> replays;
    AnalysisTables tables;

    SampleAnalysis(const TextGrid& directory, int stocks, int days, unsigned seed = 7) {
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        stocks = std::min(stocks, directory.rowCount());
        std::vector<double> strength(static_cast<std::size_t>(stocks));
        for (double& s : strength) s = noise(random);
        for (int d = 0; d < days; ++d) {
            TextGrid t(kQuoteColumnCount, 2 + stocks);
            for (int k = 0; k < stocks; ++k) {
                const int r = 2 + k;
                const double s = strength[static_cast<std::size_t>(k)] + noise(random);
                t.setCell(0, r, std::to_string(k + 1));
                t.setCell(1, r, directory.cell(0, k));
                t.setCell(2, r, directory.cell(1, k));
                t.setCell(15, r, directory.cell(7, k));
                t.setCell(35, r, directory.cell(3, k));
                t.setCell(42, r, numbers::formatFixed(s * 1.0e6, 0));
                t.setCell(43, r, numbers::formatFixed(s * 0.8, 2));
                t.setCell(44, r, numbers::formatFixed(10 + (s + noise(random)) * 4, 2));
                for (int c = 0; c < 4; ++c) t.setCell(94 + c, r, numbers::formatFixed((s + noise(random)) * 2.5e5, 0));
                t.setCell(135, r, "100");
            }
            replays.push_back(std::move(t));
        }
        std::vector<DayReplay> newestFirst;
        for (int d = 0; d < days; ++d)
            newestFirst.push_back({QDate(2026, 12, 11).addDays(-d), &replays[static_cast<std::size_t>(d)]});
        tables = BuildAnalysisTables(newestFirst, directory);
    }

    void write(const std::filesystem::path& folder) const {
        const TextGrid* all[] = {&tables.hz, &tables.ddx, &tables.dmd, &tables.fj, &tables.qt};
        for (int k = 0; k < 5; ++k) (void)writeTableFile(*all[k], folder / kAnalysisFiles[k]);
    }
};

// A directory of `count` made-up stocks: code, name, initials, band value, …, float shares.
inline TextGrid SampleDirectory(int count) {
    TextGrid d(8, count);
    for (int k = 0; k < count; ++k) {
        const std::string number = std::to_string(k / 2 + 1);
        d.setCell(0, k, (k % 2 ? "6" : "0") + std::string(5 - std::min<std::size_t>(5, number.size()), '0') + number);
        d.setCell(1, k, "样本" + std::to_string(k));
        d.setCell(3, k, "5.0");
        d.setCell(5, k, "行业");
        d.setCell(7, k, "10000");
    }
    return d;
}
