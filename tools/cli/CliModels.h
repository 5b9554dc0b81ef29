// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "MainModel.h"
#include "WatchListModel.h"

// What the network commands start from, as the desktop program does: the main model with
// its quote table, and the stock directory and watch list loaded from the folder. `status`
// names a file a command cannot start from: a settings file (config.ini, connect.cfg) over
// IniFile::kMaxFileBytes, or a band.bin that cannot be read (the directory is then empty).
struct CliModels {
    explicit CliModels(const std::filesystem::path& folder);
    MainModel model;
    TfrmStockModel directory;
    Status status = Status::ok();
};

// The --folder option, or the folder of the program. Needs the QCoreApplication.
std::filesystem::path FolderOrProgramFolder(const std::string& folder);

// Columns as a terminal shows them: Chinese characters take two cells.
int displayWidth(const std::string& utf8);

// Lines of cells as an aligned table on standard output: the first leftColumns columns
// (names) to the left, the rest (numbers) to the right; then an empty line.
void printAligned(const std::vector<std::vector<std::string>>& lines, int leftColumns = 2);
