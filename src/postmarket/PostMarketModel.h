// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Status.h"
#include "TextGrid.h"

struct QuoteTable;
class TfrmStockModel;

// The post-market tables (TfrmPH_HZ, TfrmPH_FJ, TfrmPH_QT) without their windows: one
// family over a table file of the program folder (docs/analysis-files.md), with load,
// find, track, sort and, for the summary and detail tables, the cumulative analysis.
enum class PostMarketKind {
    Summary,  // hskhz.bin, hskddx.bin or hskdmd.bin: one column a day
    Detail,   // hskfj.bin: four columns a day
    Other,    // hskqt.bin: no cumulative analysis
};

class PostMarketTableModel {
public:
    PostMarketTableModel(PostMarketKind kind, std::filesystem::path programFolder);

    const PostMarketKind kind;
    std::string fileName;  // in the program folder; the summary's is chosen by the menu
    std::string caption;
    TextGrid SGStock;
    int selectedColumn = 0;
    bool sortDescending = false;  // the first sort is ascending

    // The summary window's file and its caption: "hskhz.bin", "hskddx.bin" or "hskdmd.bin".
    void chooseSummaryFile(std::string_view file);
    // The file into the grid; false (the grid as it was) when the file is missing or damaged.
    bool btnLoadClick();
    // Selects the first row from row 1 whose code (column 1, untrimmed) equals the trimmed
    // text; false when there is none.
    bool btnFindClick(std::string_view code);
    // Puts the selected row's code and name into watch-list slot 1 and confirms the watch
    // list as its OK button does; true when the window should close.
    bool btnGoClick(TfrmStockModel& watchList, QuoteTable& quote);
    // Running sums over the days, after reloading the file: per column (summary, "0.00") or
    // per column of the groups of four (detail, "0.000"), the header of each day saying how
    // many days it sums ("N日内"). A non-blank cell that is no number stops it with an error
    // naming the cell; the sums made so far stay.
    Status btnAnsDDClick();
    void SGStockSelectCell(int column, int row);
    // Sorts by the selected column (not the name); true when sorted.
    bool SGStockDblClick();

private:
    std::filesystem::path m_folder;
};
