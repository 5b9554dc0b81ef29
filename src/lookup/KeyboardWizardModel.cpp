// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardWizardModel.h"

#include "CodeIndex.h"
#include "MainModel.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "StockDirectory.h"

void TfrmMagicStockModel::edt_CNChange(const TextGrid& directory, std::string_view text) {
    try {
        VLE_CN = JXCode(directory, text);
    } catch (...) {
        // The list keeps what it had.
    }
}

bool TfrmMagicStockModel::VLE_CNDblClick(MainModel& model, const TextGrid& directory,
                                         const TIntegerHash& index) const {
    const std::string* entry = RememberedEntry(VLE_CN, rememberedRow);
    if (!entry) return false;
    const std::size_t eq = entry->find('=');
    const std::string code = entry->substr(0, eq);
    if (numbers::trim(code).size() != 6) return false;
    TextGrid& grid = model.quote.SGStock;
    const int row = model.quote.CurrentRow;
    if (row < kQuoteFirstDataRow || row >= grid.rowCount()) return false;
    // Nothing of the stock that held the row stays: its quote, flows, signal and the
    // directory columns its turnover, DDX and signal were computed with.
    for (int c = 3; c < grid.columnCount(); ++c) grid.setCell(c, row, "");
    grid.setCell(1, row, code);
    grid.setCell(2, row, eq == std::string::npos ? "" : entry->substr(eq + 1));
    CopyDirectoryColumns(directory, index, grid, row);
    model.SGStockSelectCell(1, row);
    return true;
}

WizardPlace WizardPosition(int mainLeft, int mainTop, int mainWidth, int mainHeight, int wizardWidth) {
    return {mainLeft + mainWidth - wizardWidth - 34, mainTop + mainHeight - 286};
}
