// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AnalysisData.h"
#include "Status.h"
#include "SyntheticMarket.h"
#include "TextGrid.h"

// The analysis data the maker's web server hands out, made from this market: the replay
// of each of its newest trading days (every stock of the directory that the replay asks
// for, its whole day of trades booked as the program's replay books them) and the five
// analysis files the program's own builder makes of them.

// The trading days of the archive: the `days` newest up to the market's date, newest first.
std::vector<std::uint32_t> ArchiveDates(const SyntheticMarket& market, int days);

// One day's full replay table, as "资金复盘" leaves it after the close of that day.
TextGrid ReplayOfDay(const SyntheticMarket& market, const TextGrid& directory, std::uint32_t date);

AnalysisTables BuildMarketAnalysis(const SyntheticMarket& market, int days);

// The five files written into the folder (each replaced whole), as the archive holds them.
Status WriteAnalysisData(const SyntheticMarket& market, int days, const std::filesystem::path& folder);

// The zip archive of the five files (gpdata.zip): the same bytes for the same seed and date.
std::string BuildAnalysisArchive(const SyntheticMarket& market, int days);
