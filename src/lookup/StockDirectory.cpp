// SPDX-License-Identifier: GPL-3.0-or-later
#include "StockDirectory.h"

#include <algorithm>

#include "CodeIndex.h"
#include "Numbers.h"
#include "TextGrid.h"

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Latin letters only, so the bytes of Chinese text pass unchanged.
std::string asciiUpper(std::string_view text) {
    std::string out(text);
    // Only a to z change; every other byte, including each byte of Chinese text, stays as it is.
    for (char& c : out) c = asciiUpper(c);
    return out;
}

// Whether text begins with the upper-case `prefix`, Latin letters of text compared upper-cased.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiUpper(text[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> JXCode(const TextGrid& directory, std::string_view query) {
    std::vector<std::string> lines;
    // An empty query after trimming gives no lines, not the whole directory.
    const std::string wanted = asciiUpper(numbers::trim(query));
    if (wanted.empty()) return lines;
    // A byte with its high bit set marks non-ASCII text such as Chinese, and only then is the name
    // column searched.
    const bool byName = std::any_of(wanted.begin(), wanted.end(), [](char c) { return c & 0x80; });
    std::vector<int> named;
    const auto line = [&](int r) {
        return std::string(numbers::trim(directory.cell(kDirectoryCodeColumn, r))) + "=" +
               std::string(numbers::trim(directory.cell(kDirectoryNameColumn, r)));
    };
    for (int r = 0; r < directory.rowCount(); ++r) {
        const std::string_view code = numbers::trim(directory.cell(kDirectoryCodeColumn, r));
        const std::string_view initials = numbers::trim(directory.cell(kDirectoryInitialsColumn, r));
        // A code must start with the query exactly; initials match in any letter case. "pa"
        // becomes "PA" and matches initials "PAYH" or "payh", and "600" matches codes starting
        // with 600.
        if (code.starts_with(wanted) || startsWithIgnoringCase(initials, wanted))
            lines.push_back(line(r));
        else if (byName && directory.cell(kDirectoryNameColumn, r).find(wanted) != std::string::npos)
            named.push_back(r);
    }
    // Name matches come after all code and initials matches; the else-if keeps any row from
    // appearing twice.
    for (const int r : named) lines.push_back(line(r));
    return lines;
}

const std::string* RememberedEntry(const std::vector<std::string>& lines, int rememberedRow) {
    if (lines.empty()) return nullptr;
    const int last = static_cast<int>(lines.size());
    // The row is clamped into 1..size: with three lines, 0 picks the first and 7 picks the third.
    return &lines[static_cast<std::size_t>(std::clamp(rememberedRow, 1, last) - 1)];
}

void FillResultGrid(const std::vector<std::string>& lines, TextGrid& grid) {
    grid.setColumnCount(2);
    // One row more than there are lines, for the title row.
    grid.setRowCount(static_cast<int>(lines.size()) + 1);
    grid.setCell(0, 0, "代码");
    grid.setCell(1, 0, "名称");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t eq = lines[i].find('=');
        const int row = static_cast<int>(i) + 1;
        grid.setCell(0, row, std::string_view(lines[i]).substr(0, eq));
        // A line without '=' gives an empty name.
        grid.setCell(1, row, eq == std::string::npos ? std::string_view() : std::string_view(lines[i]).substr(eq + 1));
    }
}

bool HasDayLines(const TextGrid& directory, int row) {
    const std::string_view floatShares = numbers::trim(directory.cell(kDirectoryFloatSharesColumn, row));
    // The band, the float shares and the code must be non-empty, and the float shares must not be
    // the text "0"; "0.0" passes, since this is a text comparison.
    return !numbers::trim(directory.cell(kDirectoryBandColumn, row)).empty() && !floatShares.empty() &&
           floatShares != "0" && !numbers::trim(directory.cell(kDirectoryCodeColumn, row)).empty();
}

void indexStockDirectory(const TextGrid& directory, TIntegerHash& index) {
    // Clearing first means codes from an earlier directory do not linger.
    index.clear();
    for (int r = 0; r < directory.rowCount(); ++r) {
        const std::string_view code = numbers::trim(directory.cell(kDirectoryCodeColumn, r));
        // Empty codes are skipped, which also keeps set from throwing. When a code appears twice
        // the later row wins, since set replaces the value.
        if (!code.empty()) index.set(code, r);
    }
}

void CopyDirectoryColumns(const TextGrid& directory, const TIntegerHash& index, TextGrid& quote, int row) {
    // Each pair is a directory column and the quote column it is copied into.
    static constexpr std::pair<int, int> kDirectoryToQuote[] = {{7, 15}, {2, 36}, {3, 35}, {4, 37}, {5, 38}, {6, 39}};
    // The code is read from the quote row's column 1, where a pick puts it.
    const std::string_view code = numbers::trim(quote.cell(1, row));
    if (code.empty()) return;
    const int found = index.find(code);
    // kNotFound fails the rowCount check unless the directory has more than 999999 rows.
    if (found < 0 || found >= directory.rowCount()) return;
    for (const auto& [from, to] : kDirectoryToQuote) quote.setCell(to, row, directory.cell(from, found));
}
