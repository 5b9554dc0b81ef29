// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"
#include "TextGrid.h"

struct sqlite3;
struct sqlite3_stmt;

// The fund-flow history: flow.sqlite in the program folder, table daily_flow with one row
// per stock and trading day holding the whole-day value of the replay table's flow
// columns (docs/flow-history.md). Written a day at a time, in one transaction; a file
// that is not a history database of this or an older schema is refused on open and left
// as it is. Every error names the file; a file another program holds locked is told as
// locked. Readers take only values of the types written (a date as a whole number, the
// flow as numbers) and stop on anything else, naming it. One object owns one connection;
// it is used on one thread.

// A numeric column of daily_flow: its name, the replay table's column whose whole-day
// value it holds, and the decimals the table writes it with (0: a whole number).
struct FlowColumn {
    std::string name;
    int tableColumn;
    int decimals;
    bool integer;  // a count, stored as INTEGER; the others are REAL
};
// close, change_pct, net, ddx, dmd, neutral, trades, the four classes' columns, the
// eight half hours' columns, in the order of the table.
const std::vector<FlowColumn>& FlowColumns();
// The numeric column of that name, nullptr for any other text.
const FlowColumn* FindFlowColumn(std::string_view name);
// The place of a numeric column in FlowColumns() and FlowRow::values; FlowColumns().size()
// for any other text.
std::size_t FlowColumnIndex(std::string_view name);

struct FlowRow {
    std::uint32_t date = 0;  // yyyymmdd
    std::string code, name;
    std::vector<double> values;  // one per FlowColumns()
    std::string source;          // "replay" or "saved"
};

// The rows of a replay table (the quote table's layout, data from row 2) for `date`: one
// for every row whose stock traded that day (trade count above 0).
std::vector<FlowRow> FlowRowsOfTable(const TextGrid& table, std::uint32_t date, const std::string& source);

// How a database is opened: to read (the file must exist; nothing is ever written, so a
// read-only file or folder serves) or to write (created when missing, its schema brought
// up to this program's).
enum class FlowAccess { Read, Write };

class FlowDatabase {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr const char* kFileName = "flow.sqlite";
    static std::filesystem::path file(const std::filesystem::path& folder) { return folder / kFileName; }

    // Opens the database. A file that is not SQLite, a SQLite file of another program, a
    // damaged one or one of a newer schema is an error, and the file is not written: every
    // check reads before the first write. To read, a missing file is an error naming it.
    static Status open(const std::filesystem::path& path, std::unique_ptr<FlowDatabase>& out,
                       FlowAccess access = FlowAccess::Write);
    ~FlowDatabase();
    FlowDatabase(const FlowDatabase&) = delete;
    FlowDatabase& operator=(const FlowDatabase&) = delete;

    // SQLite's quick check of every page and record (not the indexes against the table):
    // a file damaged since it was written is refused, naming it, before a build or an
    // analysis reads it.
    Status check();
    // Writes a day's rows (all of one date) in one transaction: all of them, or, on any
    // error, none, and the days written before stay. `replace` lets the rows replace
    // those already stored under the same date and code; without it they are kept.
    Status writeDay(const std::vector<FlowRow>& rows, bool replace = true);
    // The most the file may grow to (0: no limit): a write beyond it fails and rolls back
    // as on a full disk.
    Status setMaxBytes(std::int64_t bytes);
    // Whether any row of that date is stored.
    Status hasDay(std::uint32_t date, bool& present);
    // The days the server had no ticks of (a holiday, or older than it keeps), each with the
    // day it was asked (yyyymmdd both): table empty_days. Writing a day forgets it there.
    Status emptyDays(std::map<std::uint32_t, std::uint32_t>& out);
    Status markEmpty(const std::vector<std::uint32_t>& dates, std::uint32_t asked);
    // The stored days, oldest first.
    Status days(std::vector<std::uint32_t>& out);
    // A day's rows, by code.
    Status day(std::uint32_t date, std::vector<FlowRow>& out);
    // A stock's rows from `from` to `to` (yyyymmdd, both kept), oldest first.
    Status history(const std::string& code, std::uint32_t from, std::uint32_t to, std::vector<FlowRow>& out);
    // A day's rows by a numeric column, largest first, at most `limit`; an unknown column
    // is an error.
    Status top(std::uint32_t date, const std::string& column, int limit, std::vector<FlowRow>& out);

private:
    FlowDatabase(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    static Status openChecked(const std::filesystem::path& path, FlowAccess access, bool immutable,
                              std::unique_ptr<FlowDatabase>& out);
    Status readRows(const std::string& where, const std::vector<std::int64_t>& ints, const std::string& text,
                    std::vector<FlowRow>& out);
    Status notADate(const char* table, sqlite3_stmt* s, int column) const;
    sqlite3* m_db;
    std::string m_path;
    int m_version = kSchemaVersion;  // of the file as opened
};

// The whole names of daily_flow in order: date, code, name, the numeric columns, source.
std::vector<std::string> FlowTableColumnNames();
// A value as `tikvane-cli history` and the documentation write it: with the column's
// decimals.
std::string FormatFlowValue(const FlowColumn& column, double value);
