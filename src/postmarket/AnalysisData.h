// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

#include <filesystem>
#include <vector>

#include "Status.h"
#include "TextGrid.h"

// The post-market analysis files (hskhz.bin, hskddx.bin, hskdmd.bin, hskfj.bin,
// hskqt.bin) built from the day's and the earlier days' saved replays. Their layout is
// described in docs/analysis-files.md.

// One day's full replay table (zijin/yyyymmddall.bin).
struct DayReplay {
    QDate day;
    const TextGrid* table;
};

struct AnalysisTables {
    TextGrid hz, ddx, dmd, fj, qt;
};

// The five tables from replays given newest first: a row for every stock replayed on the
// newest day, day columns newest first, blank where a stock was not replayed that day.
// The directory (band.bin) gives the industry of the other-data table.
AnalysisTables BuildAnalysisTables(const std::vector<DayReplay>& newestFirst, const TextGrid& directory);

// The dates of the full replays saved in folder/zijin, newest first.
std::vector<QDate> SavedReplayDays(const std::filesystem::path& folder);

// Builds the five files into the folder from its newest `days` saved replays, each file
// replaced whole; `used` receives the dates. An error when there is no saved replay or a
// file cannot be read or written (files written before it stay).
Status BuildAnalysisData(const std::filesystem::path& folder, int days, std::vector<QDate>* used = nullptr);

// A day of the tables built from a range, and where its figures came from.
struct AnalysisSourceDay {
    QDate day;
    enum Source { History, SavedReplay } source;
};

// Builds the five files from every day from `from` to `to` (both kept): the days of the
// fund-flow history (flow.sqlite) in that range, and the saved replays of the days it
// lacks. The float shares and band values of a history day come from the directory.
// An error when no day of the range is in either, or the history cannot be read (it is
// only read); `used` receives the days, newest first.
Status BuildAnalysisDataOfRange(const std::filesystem::path& folder, const QDate& from, const QDate& to,
                                std::vector<AnalysisSourceDay>* used = nullptr);

// The five files' names, in the order of AnalysisTables.
inline constexpr const char* kAnalysisFiles[5] = {"hskhz.bin", "hskddx.bin", "hskdmd.bin", "hskfj.bin", "hskqt.bin"};
