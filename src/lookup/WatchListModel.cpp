// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchListModel.h"

#include <algorithm>

#include <system_error>

#include "IniFile.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "StockDirectory.h"
#include "TableFile.h"

namespace {

// Slot keys count from 1, so index 0 with the prefix "Code_" gives "Code_1" and index 4 gives
// "Code_5".
std::string slotKey(const char* prefix, std::size_t k) { return prefix + std::to_string(k + 1); }

}  // namespace

TfrmStockModel::TfrmStockModel(std::filesystem::path programFolder) : m_folder(std::move(programFolder)) {}

// Without band.bin it returns ok at once and touches neither the directory, the index nor the
// slots. Otherwise the index is rebuilt and the watch list applied whether or not the read
// succeeded, and the read's status is what the caller gets.
Status TfrmStockModel::btnLoadClick(QuoteTable& quote) {
    const std::filesystem::path band = m_folder / "band.bin";
    std::error_code ec;
    if (!std::filesystem::exists(band, ec)) return Status::ok();
    Status loaded = readTableFile(band, SGStock, TableReadMode::StopAtBlankRow);
    // A failed read leaves no partial rows, so the index and the search see an empty directory
    // rather than a half-read one.
    if (!loaded.isOk()) SGStock.setRowCount(0);
    indexStockDirectory(SGStock, index);
    try {
        InitData(quote);
    } catch (...) {
        // The slots stay as they were; the window still opens.
    }
    return loaded;
}

// Blanks every data row of the quote table, then puts each slot from config.ini whose code is not
// blank into row k + kQuoteFirstDataRow and mirrors it into codes and names. A slot stored blank
// keeps whatever codes[k] and names[k] held before.
void TfrmStockModel::InitData(QuoteTable& quote) {
    TextGrid& grid = quote.SGStock;
    for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row) {
        for (int c = 0; c < grid.columnCount(); ++c) grid.setCell(c, row, "");
        // Column 0 is the row's label, row - 1, so row 2 shows "1".
        grid.setCell(0, row, std::to_string(row - 1));
    }
    const IniFile ini(m_folder / "config.ini");
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string code = ini.readString("Tikvane", slotKey("Code_", k), "");
        const std::string name = ini.readString("Tikvane", slotKey("Name_", k), "");
        if (numbers::trim(code).empty()) continue;
        const int row = static_cast<int>(k) + kQuoteFirstDataRow;
        grid.setCell(1, row, code);
        grid.setCell(2, row, name);
        codes[k] = code;
        names[k] = name;
    }
    // Runs after the codes are in place, because it reads column 1 of each row to find the
    // directory row.
    btnSetCodeClick(quote);
}

void TfrmStockModel::btnSetCodeClick(QuoteTable& quote) {
    TextGrid& grid = quote.SGStock;
    for (int row = kQuoteFirstDataRow; row < grid.rowCount(); ++row) {
        CopyDirectoryColumns(SGStock, index, grid, row);
    }
    // The current code and name are whatever CurrentRow now holds, which is empty for a blank
    // slot.
    quote.CurrentCode = grid.cell(1, quote.CurrentRow);
    quote.CurrentName = grid.cell(2, quote.CurrentRow);
}

// Slots are written in order, code before name, and writing stops at the first failure, so later
// slots keep their old values in config.ini. The table is reapplied from the file either way, and
// the first failure's status is returned.
Status TfrmStockModel::btnOKClick(QuoteTable& quote) {
    const IniFile ini(m_folder / "config.ini");
    Status saved = Status::ok();
    for (std::size_t k = 0; k < codes.size() && saved.isOk(); ++k) {
        saved = ini.writeString("Tikvane", slotKey("Code_", k), codes[k]);
        if (saved.isOk()) saved = ini.writeString("Tikvane", slotKey("Name_", k), names[k]);
    }
    try {
        InitData(quote);
    } catch (...) {
    }
    return saved;
}

bool TfrmStockModel::AllSlotsEmpty() const {
    // Whitespace-only codes count as empty, the same test InitData and VLE_CNDblClick use.
    return std::ranges::all_of(codes, [](const std::string& code) { return numbers::trim(code).empty(); });
}

void TfrmStockModel::btnCancelClick() {
    // Only the model's slots are emptied; config.ini keeps the old list until 确定 saves.
    for (int slot = 1; slot <= 5; ++slot) sbtnClick(slot);
}

void TfrmStockModel::sbtnClick(int slot) {
    // Slots outside 1..5 are ignored; slot 1 is index 0.
    if (slot < 1 || slot > 5) return;
    codes[static_cast<std::size_t>(slot - 1)].clear();
    names[static_cast<std::size_t>(slot - 1)].clear();
}

void TfrmStockModel::edt_CNChange(std::string_view text) {
    try {
        VLE_CN = JXCode(SGStock, text);
    } catch (...) {
        // The list keeps what it had.
    }
}

bool TfrmStockModel::VLE_CNDblClick() {
    const std::string* remembered = RememberedEntry(VLE_CN, rememberedRow);
    // When there is no entry, or its trimmed text is four characters or fewer, nothing is taken
    // and the slots stay as they are.
    if (!remembered || numbers::trim(*remembered).size() <= 4) return false;
    const std::string& entry = *remembered;
    const std::size_t eq = entry.find('=');
    // An entry without "=" becomes the whole code with an empty name, because substr(0, npos)
    // takes the full string.
    const std::string code = entry.substr(0, eq);
    const std::string name = eq == std::string::npos ? "" : entry.substr(eq + 1);
    std::size_t slot = 0;
    while (slot < codes.size() && !numbers::trim(codes[slot]).empty()) ++slot;
    if (slot == codes.size()) slot = 0;  // all five full: the first one gives way
    codes[slot] = code;
    names[slot] = name;
    return true;
}
