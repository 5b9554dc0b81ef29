// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableText.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "Numbers.h"

namespace {

// A cell a spreadsheet would take for a formula (or for a command, after a tab or CR) when
// it is not a number: written after an apostrophe, which spreadsheets show as text.
bool looksLikeFormula(std::string_view cell) {
    // Signed numbers such as "-1.5" or "+3" stay as they are, because parseFloat accepts them.
    // Only non-numeric text starting with one of these characters gets the apostrophe.
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos &&
           !numbers::parseFloat(cell);
}

std::string csvField(std::string_view cell) {
    std::string text = looksLikeFormula(cell) ? "'" + std::string(cell) : std::string(cell);
    // The cell is quoted only when it holds a comma, a quote, CR or LF, and each inner quote is
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// One CSV record from text[at..]; quoted fields may hold separators and line breaks.
std::vector<std::string> csvRecord(std::string_view text, std::size_t& at) {
    // The record starts with one empty field, so an empty line reads as a single empty cell.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote.
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            // at moves past the LF so the next call starts on the next line. A CR outside quotes
            // is dropped, which lets CRLF files read the same as LF files.
            ++at;
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string> tsvRecord(std::string_view text, std::size_t& at) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // On a last line without LF, at passes text.size(), which ends the loop in tableFromText. A
    // final LF therefore adds no empty row.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> fields;
    // TSV has no quoting: every tab splits, so N tabs give N + 1 fields.
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
        fields.emplace_back(line.substr(0, tab));
    fields.emplace_back(line);
    return fields;
}

void writeText(std::ostream& out, const TextGrid& grid, TextTableFormat format, bool shownOnly) {
    std::string line;
    for (int r = 0; r < grid.rowCount(); ++r) {
        line.clear();
        bool first = true;
        for (int c = 0; c < grid.columnCount(); ++c) {
            // With shownOnly, columns of width zero or less are left out, together with their
            // separators.
            if (shownOnly && grid.columnWidth(c) <= 0) continue;
            if (!first) line += format == TextTableFormat::Csv ? ',' : '\t';
            first = false;
            if (format == TextTableFormat::Csv) {
                line += csvField(grid.cell(c, r));
            } else {
                std::string cell(grid.cell(c, r));
                // Tabs in a cell become blanks so the cell cannot add columns.
                std::replace(cell.begin(), cell.end(), '\t', ' ');
                line += cell;
            }
        }
        line += '\n';
        out << line;
    }
}

}  // namespace

void writeTableText(std::ostream& out, const TextGrid& grid, TextTableFormat format) {
    writeText(out, grid, format, false);
}

std::string tableToText(const TextGrid& grid, TextTableFormat format) {
    std::ostringstream out;
    writeText(out, grid, format, false);
    return std::move(out).str();
}

std::string tableToSpreadsheet(const TextGrid& grid) {
    std::ostringstream out;
    // A UTF-8 byte order mark goes first; tableFromText strips it again on reading.
    out << "\xEF\xBB\xBF";
    writeText(out, grid, TextTableFormat::Csv, true);
    return std::move(out).str();
}

TextGrid tableFromText(std::string_view text, TextTableFormat format) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<TextGrid::Row> rows;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        rows.push_back(format == TextTableFormat::Csv ? csvRecord(text, at) : tsvRecord(text, at));
        // Rows may differ in length; the grid is as wide as the longest row.
        columns = std::max(columns, rows.back().size());
    }
    TextGrid grid(0, 0);
    grid.replaceCells(static_cast<int>(columns), std::move(rows));
    return grid;
}
