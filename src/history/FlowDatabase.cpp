// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlowDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "Numbers.h"

namespace {

// Each entry gives a name, the grid column it is read from, its decimals, and whether it is stored
// as an integer. The order here is both the table's column order and the order of FlowRow::values.
// The list has 7 fixed entries, 20 from the classes loop and 32 from the bands loop, 59 in all.
std::vector<FlowColumn> makeColumns() {
    std::vector<FlowColumn> c{{"close", 4, 2, false}, {"change_pct", 3, 2, false}, {"net", 42, 0, false},
                              {"ddx", 43, 2, false},  {"dmd", 44, 2, false},       {"neutral", 134, 0, false},
                              {"trades", 135, 0, true}};
    const char* const classes[] = {"super", "large", "medium", "small"};
    // For example, k = 1 ("large") reads net from 95, buy from 119, sell from 123, buy_shares from
    // 127 and sell_shares from 131.
    for (int k = 0; k < 4; ++k) {
        const std::string n = classes[k];
        c.push_back({n + "_net", 94 + k, 0, false});
        c.push_back({n + "_buy", 118 + k, 0, false});
        c.push_back({n + "_sell", 122 + k, 0, false});
        c.push_back({n + "_buy_shares", 126 + k, 0, false});
        c.push_back({n + "_sell_shares", 130 + k, 0, false});
    }
    // The bands are 6 grid columns apart. For b = 2 the reads are 58, 59, 61 and 63; the last
    // band, b = 7, reads 88, 89, 91 and 93.
    for (int b = 0; b < 8; ++b) {
        const std::string n = "b" + std::to_string(b);
        c.push_back({n + "_net", 46 + 6 * b, 0, false});
        c.push_back({n + "_big_shares", 47 + 6 * b, 0, false});
        c.push_back({n + "_big_amount", 49 + 6 * b, 0, false});
        c.push_back({n + "_big_count", 51 + 6 * b, 0, true});
    }
    return c;
}

// The same comma-joined list is used by INSERT and SELECT, so bound and read positions both follow
// FlowTableColumnNames.
std::string columnList() {
    std::string out;
    for (const std::string& n : FlowTableColumnNames()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string createTable() {
    std::string sql = "CREATE TABLE daily_flow (date INTEGER NOT NULL, code TEXT NOT NULL, name TEXT NOT NULL";
    for (const FlowColumn& c : FlowColumns()) sql += ", " + c.name + (c.integer ? " INTEGER NOT NULL" : " REAL NOT NULL");
    // Rows kept in (date, code) order: a day is written at the end of the file, and the
    // key needs no second copy in an index of its own.
    return sql + ", source TEXT NOT NULL, PRIMARY KEY (date, code)) WITHOUT ROWID";
}

// A prepared statement, finalized when it goes.
class Statement {
public:
    // m_rc keeps the prepare result. On failure, m_stmt can be null, and sqlite3_finalize accepts
    // a null pointer.
    Statement(sqlite3* db, const std::string& sql) { m_rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // Not copyable, so each statement is finalized exactly once.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};

// open searches error messages for this text to tell a lock apart from other failures.
constexpr const char* kLocked = " is locked by another program";

// The last error of the file at `where`, in one line naming it: a lock as a lock.
Status failure(sqlite3* db, const std::string& where, const std::string& what) {
    // The mask reduces an extended code to its primary one. SQLITE_BUSY_SNAPSHOT (517) & 0xFF
    // gives 5, which is SQLITE_BUSY.
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return Status::error(where + kLocked + " (" + sqlite3_errmsg(db) + "); try again once it is done");
    return Status::error(where + ": " + what + ": " + sqlite3_errmsg(db));
}

// No callback or message buffer is passed; the error text comes from sqlite3_errmsg inside
// failure.
Status exec(sqlite3* db, const std::string& sql, const std::string& where, const std::string& what) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? Status::ok() : failure(db, where, what);
}

// The first value of a one-row query as an integer.
Status queryInt(sqlite3* db, const std::string& sql, std::int64_t& value, const std::string& where, const std::string& what) {
    // A failed prepare and a query that yields no row are both reported the same way.
    Statement s(db, sql);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return failure(db, where, what);
    value = sqlite3_column_int64(s.get(), 0);
    return Status::ok();
}

std::string textOf(sqlite3_stmt* s, int column) {
    // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so embedded
    // zero bytes are kept.
    const unsigned char* t = sqlite3_column_text(s, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// Only integer or real storage counts: a text "12" is not a number.
bool isNumber(sqlite3_stmt* s, int column) {
    const int type = sqlite3_column_type(s, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

}  // namespace

// Built once on first use. The pointers handed out by FindFlowColumn stay valid for the rest of
// the run.
const std::vector<FlowColumn>& FlowColumns() {
    static const std::vector<FlowColumn> columns = makeColumns();
    return columns;
}

// Exact, case-sensitive match. "date", "code", "name" and "source" are not in the list, so they
// give nullptr.
const FlowColumn* FindFlowColumn(std::string_view name) {
    for (const FlowColumn& c : FlowColumns())
        if (c.name == name) return &c;
    return nullptr;
}

// The index is found by pointer difference. An unknown name returns size() as an out-of-range
// marker; for example, "change_pct" gives 1.
std::size_t FlowColumnIndex(std::string_view name) {
    const FlowColumn* c = FindFlowColumn(name);
    return c ? static_cast<std::size_t>(c - FlowColumns().data()) : FlowColumns().size();
}

// date, code, name, the 59 numeric columns, then source: 63 names. openChecked compares them
// against the file's table.
std::vector<std::string> FlowTableColumnNames() {
    std::vector<std::string> names{"date", "code", "name"};
    for (const FlowColumn& c : FlowColumns()) names.push_back(c.name);
    names.emplace_back("source");
    return names;
}

std::string FormatFlowValue(const FlowColumn& column, double value) { return numbers::formatFixed(value, column.decimals); }

// Column 135 (trades) is read, so the table needs at least 136 columns. The first two rows are
// skipped. A row with trades of 0 or less, or with an empty code in column 1, is left out.
std::vector<FlowRow> FlowRowsOfTable(const TextGrid& table, std::uint32_t date, const std::string& source) {
    std::vector<FlowRow> rows;
    if (table.columnCount() <= 135) return rows;
    for (int r = 2; r < table.rowCount(); ++r) {
        // A cell reads as the table reads it: what is not a number counts 0.
        const auto number = [&](int column) { return numbers::parseFloat(table.cell(column, r)).value_or(0.0); };
        if (number(135) <= 0 || table.cell(1, r).empty()) continue;
        FlowRow row{date, std::string(table.cell(1, r)), std::string(table.cell(2, r)), {}, source};
        for (const FlowColumn& c : FlowColumns()) row.values.push_back(number(c.tableColumn));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Out is set only on success. The first open's error is the one returned when the retry also
// fails.
Status FlowDatabase::open(const std::filesystem::path& path, std::unique_ptr<FlowDatabase>& out, FlowAccess access) {
    const std::string where = path.string();
    // The header is read by hand first: a file that is no SQLite database, or one of a
    // newer schema, is refused before SQLite opens it at all.
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const std::uintmax_t size = exists ? std::filesystem::file_size(path, ec) : 0;
    if (ec) return Status::error(where + ": " + ec.message());
    // In Write mode a missing file goes on to openChecked, where SQLite creates it.
    if (access == FlowAccess::Read && !exists) return Status::error("no fund-flow history at " + where);
    if (access == FlowAccess::Read && size == 0) return Status::error(where + " is empty: it holds no fund-flow history yet");
    if (size > 0) {
        // Bytes 60–63 of the SQLite header hold user_version, big-endian; bytes 00 00 00 02 give
        // 2.
        std::array<unsigned char, 100> header{};
        std::ifstream in(path, std::ios::binary);
        // A file of 1 to 99 bytes is refused here.
        if (size < header.size() || !in.read(reinterpret_cast<char*>(header.data()), header.size()))
            return Status::error(where + " is not a fund-flow history database: too short for an SQLite file");
        if (std::string_view(reinterpret_cast<const char*>(header.data()), 16) != std::string_view("SQLite format 3\0", 16))
            return Status::error(where + " is not a fund-flow history database: not an SQLite file");
        const std::uint32_t version = std::uint32_t(header[60]) << 24 | std::uint32_t(header[61]) << 16 |
                                      std::uint32_t(header[62]) << 8 | header[63];
        if (version > kSchemaVersion)
            return Status::error(where + " has schema version " + std::to_string(version) + ", newer than this program's " +
                                 std::to_string(kSchemaVersion) + "; it is left as it is");
    }
    Status opened = openChecked(path, access, false, out);
    // A database in a folder this user may not write: SQLite cannot make the files it keeps
    // beside it while reading, so it is read as a file nobody writes meanwhile. Not one
    // that another program holds locked: it is being written.
    if (!opened.isOk() && access == FlowAccess::Read && opened.message().find(kLocked) == std::string::npos) {
        // The retry goes into its own pointer, so out stays untouched if the retry fails too.
        std::unique_ptr<FlowDatabase> fixed;
        if (openChecked(path, access, true, fixed).isOk()) {
            out = std::move(fixed);
            return Status::ok();
        }
    }
    return opened;
}

Status FlowDatabase::openChecked(const std::filesystem::path& path, FlowAccess access, bool immutable,
                                 std::unique_ptr<FlowDatabase>& out) {
    // where stays the plain path for messages, while name may become a URI.
    const std::string where = path.string();
    std::string name = where;
    int flags = access == FlowAccess::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // For example, "/d/a?b#1%.db" becomes "file:/d/a%3fb%231%25.db?immutable=1".
    if (immutable) {
        // As a URI: the characters that end or escape a path there are escaped.
        name = "file:";
        for (const char c : where) {
            if (c == '%') name += "%25";
            else if (c == '?') name += "%3f";
            else if (c == '#') name += "%23";
            else name += c;
        }
        name += "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    // The handle is owned from here on, so every early return below closes it through the
    // destructor.
    std::unique_ptr<FlowDatabase> db(new FlowDatabase(raw, where));
    if (rc != SQLITE_OK) return failure(raw, where, "cannot open it");
    // Waits up to 5000 ms for another connection's lock before a step reports busy.
    sqlite3_busy_timeout(raw, 5000);
    // Reads only, until every check has passed.
    const std::string damaged = where + " is damaged or not a fund-flow history database";
    const std::string damagedWhat = "damaged or not a fund-flow history database";
    // The version and the tables in one read, so that another program making them meanwhile
    // is seen either before or after.
    std::int64_t version = 0, objects = 0;
    {
        // count(*) over sqlite_schema counts every table, index, view and trigger.
        Statement s(raw, "SELECT (SELECT user_version FROM pragma_user_version), count(*) FROM sqlite_schema");
        if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return failure(raw, where, damagedWhat);
        version = sqlite3_column_int64(s.get(), 0);
        objects = sqlite3_column_int64(s.get(), 1);
    }
    if (version > kSchemaVersion)
        return Status::error(where + " has schema version " + std::to_string(version) + ", newer than this program's " +
                             std::to_string(kSchemaVersion) + "; it is left as it is");
    // A file with objects but user_version 0 was not made by this code.
    if (version == 0 && objects > 0) return Status::error(damaged + ": it holds tables of another program");
    if (version == 0 && access == FlowAccess::Read) return Status::error(where + " holds no fund-flow history yet");
    // Column 1 of table_info is the column name. The names must match in both content and order,
    // so changing makeColumns without a schema step makes existing files fail here.
    if (version >= 1) {
        Statement info(raw, "PRAGMA table_info(daily_flow)");
        std::vector<std::string> names;
        while (info.ok() && sqlite3_step(info.get()) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        if (names != FlowTableColumnNames()) return Status::error(damaged + ": its table daily_flow is missing or not as written");
    }
    // writeDay and emptyDays consult m_version to know whether empty_days exists.
    db->m_version = static_cast<int>(version);

    if (access == FlowAccess::Write && version < kSchemaVersion) {
        // Made or brought up to date under the write lock, from the version found under it:
        // two first runs on a new file create the tables once.
        if (Status s = exec(raw, "BEGIN IMMEDIATE", where, "cannot create the tables"); !s.isOk()) return s;
        // Re-read under the lock, overwriting version, so the steps below start from what the file
        // holds now. For example, 0 gives the table, two indexes and empty_days, while 1 gives
        // only empty_days.
        Status made = queryInt(raw, "PRAGMA user_version", version, where, damagedWhat);
        std::string upgrade;
        if (version == 0)
            upgrade = createTable() +
                      "; CREATE INDEX daily_flow_code ON daily_flow (code, date)"
                      "; CREATE INDEX daily_flow_net ON daily_flow (date, net); ";
        if (version < 2) upgrade += "CREATE TABLE IF NOT EXISTS empty_days (date INTEGER PRIMARY KEY, asked INTEGER NOT NULL); ";
        // user_version is set in the same transaction as the tables, so a failed upgrade leaves
        // the old number.
        if (made.isOk() && !upgrade.empty())
            made = exec(raw, upgrade + "PRAGMA user_version = " + std::to_string(kSchemaVersion), where, "cannot create the tables");
        if (made.isOk()) made = exec(raw, "COMMIT", where, "cannot create the tables");
        // The rollback's own result is ignored; the first error is the one returned.
        if (!made.isOk()) {
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return made;
        }
        db->m_version = kSchemaVersion;
    }
    if (access == FlowAccess::Write) {
        // Only writers switch to WAL. The mode is kept in the file, so later opens use it too.
        if (Status s = exec(raw, "PRAGMA journal_mode=WAL", where, "cannot open it to write"); !s.isOk()) return s;
    }
    out = std::move(db);
    return Status::ok();
}

// Every Statement is a local that finalizes on leaving its scope, so no statement is left open at
// close.
FlowDatabase::~FlowDatabase() { sqlite3_close(m_db); }

Status FlowDatabase::setMaxBytes(std::int64_t bytes) {
    std::int64_t pageSize = 0, pages = 0;
    if (Status s = queryInt(m_db, "PRAGMA page_size", pageSize, m_path, "page size"); !s.isOk()) return s;
    const std::int64_t most = bytes > 0 ? std::max<std::int64_t>(1, bytes / pageSize) : 4294967294;
    return queryInt(m_db, "PRAGMA max_page_count = " + std::to_string(most), pages, m_path, "size limit");
}

// The whole day is written in one transaction. replace chooses whether rows already present for a
// (date, code) are overwritten or kept.
Status FlowDatabase::writeDay(const std::vector<FlowRow>& rows, bool replace) {
    if (rows.empty()) return Status::ok();
    const std::uint32_t date = rows.front().date;
    for (const FlowRow& row : rows)
        if (row.date != date || row.values.size() != FlowColumns().size())
            return Status::error("the rows of a day must share its date and hold every column");
    // One placeholder plus one per remaining name gives 63 placeholders, matching columnList.
    std::string sql = std::string(replace ? "INSERT OR REPLACE" : "INSERT OR IGNORE") + " INTO daily_flow (" + columnList() +
                      ") VALUES (?";
    for (std::size_t i = 1; i < FlowTableColumnNames().size(); ++i) sql += ", ?";
    sql += ")";
    const std::string what = "cannot write the day " + std::to_string(date);
    // BEGIN IMMEDIATE takes the write lock before any insert; a busy lock waits through the busy
    // timeout.
    if (Status s = exec(m_db, "BEGIN IMMEDIATE", m_path, what); !s.isOk()) return s;
    Status result = Status::ok();
    {
        Statement insert(m_db, sql);
        if (!insert.ok()) result = failure(m_db, m_path, what);
        for (std::size_t r = 0; result.isOk() && r < rows.size(); ++r) {
            const FlowRow& row = rows[r];
            sqlite3_stmt* s = insert.get();
            // The binding order (date, code, name, values, source) must stay the same as
            // FlowTableColumnNames.
            int at = 1;
            sqlite3_bind_int64(s, at++, row.date);
            sqlite3_bind_text(s, at++, row.code.c_str(), static_cast<int>(row.code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, at++, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
            for (std::size_t c = 0; c < row.values.size(); ++c) {
                // Integer columns are rounded, so 12.6 is stored as 13.
                if (FlowColumns()[c].integer) sqlite3_bind_int64(s, at++, std::llround(row.values[c]));
                else sqlite3_bind_double(s, at++, row.values[c]);
            }
            sqlite3_bind_text(s, at++, row.source.c_str(), static_cast<int>(row.source.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) result = failure(m_db, m_path, what);
            // The reset lets the next row reuse the statement; each binding is overwritten in the
            // next pass.
            sqlite3_reset(s);
        }
    }
    // empty_days exists only from version 2 on.
    if (result.isOk() && m_version >= 2) {
        // A day once found without ticks, now written, is no longer one.
        Statement forget(m_db, "DELETE FROM empty_days WHERE date = ?");
        sqlite3_bind_int64(forget.get(), 1, date);
        if (!forget.ok() || sqlite3_step(forget.get()) != SQLITE_DONE) result = failure(m_db, m_path, what);
    }
    if (result.isOk()) result = exec(m_db, "COMMIT", m_path, what);
    // A failed step or commit leaves the transaction open (or SQLite has rolled it back
    // already); either way nothing of the day stays.
    if (!result.isOk() && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

// present is set only when the query succeeds.
Status FlowDatabase::hasDay(std::uint32_t date, bool& present) {
    Statement s(m_db, "SELECT 1 FROM daily_flow WHERE date = ? LIMIT 1");
    if (!s.ok()) return failure(m_db, m_path, "cannot read the history");
    sqlite3_bind_int64(s.get(), 1, date);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(m_db, m_path, "cannot read the history");
    present = rc == SQLITE_ROW;
    return Status::ok();
}

// The result maps each date to the asked value stored with it, in date order.
Status FlowDatabase::emptyDays(std::map<std::uint32_t, std::uint32_t>& out) {
    out.clear();
    if (m_version < 2) return Status::ok();  // a history of before the table: none recorded
    Statement s(m_db, "SELECT date, asked FROM empty_days ORDER BY date");
    if (!s.ok()) return failure(m_db, m_path, "cannot read the days without ticks");
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        for (const int c : {0, 1})
            if (sqlite3_column_type(s.get(), c) != SQLITE_INTEGER) return notADate("empty_days", s.get(), c);
        out[static_cast<std::uint32_t>(sqlite3_column_int64(s.get(), 0))] =
            static_cast<std::uint32_t>(sqlite3_column_int64(s.get(), 1));
    }
    return rc == SQLITE_DONE ? Status::ok() : failure(m_db, m_path, "cannot read the days without ticks");
}

// A date already noted gets its asked value replaced. All dates go in one transaction that is
// rolled back on the first failure.
Status FlowDatabase::markEmpty(const std::vector<std::uint32_t>& dates, std::uint32_t asked) {
    if (dates.empty()) return Status::ok();
    const std::string what = "cannot note the days without ticks";
    if (Status s = exec(m_db, "BEGIN IMMEDIATE", m_path, what); !s.isOk()) return s;
    Status result = Status::ok();
    {
        Statement insert(m_db, "INSERT OR REPLACE INTO empty_days (date, asked) VALUES (?, ?)");
        if (!insert.ok()) result = failure(m_db, m_path, what);
        for (std::size_t i = 0; result.isOk() && i < dates.size(); ++i) {
            sqlite3_bind_int64(insert.get(), 1, dates[i]);
            sqlite3_bind_int64(insert.get(), 2, asked);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) result = failure(m_db, m_path, what);
            sqlite3_reset(insert.get());
        }
    }
    if (result.isOk()) result = exec(m_db, "COMMIT", m_path, what);
    if (!result.isOk() && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

// Returns distinct dates in ascending order. Starting after -1 means a date of 0 is included.
Status FlowDatabase::days(std::vector<std::uint32_t>& out) {
    out.clear();
    // One step of the key per day, not a scan of every row.
    Statement s(m_db, "SELECT date FROM daily_flow WHERE date > ? ORDER BY date LIMIT 1");
    if (!s.ok()) return failure(m_db, m_path, "cannot read the history");
    for (std::int64_t after = -1;;) {
        sqlite3_bind_int64(s.get(), 1, after);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_DONE) return Status::ok();
        if (rc != SQLITE_ROW) return failure(m_db, m_path, "cannot read the history");
        // A date of another type sorts among or after the days and cannot be stepped over.
        if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER) return notADate("daily_flow", s.get(), 0);
        after = sqlite3_column_int64(s.get(), 0);
        out.push_back(static_cast<std::uint32_t>(after));
        // The reset is needed before the statement can take a new binding and run again.
        sqlite3_reset(s.get());
    }
}

// tail is appended to the SELECT. text is bound first (when it is not empty), then ints in order,
// so tail's placeholders must follow that order. The integer columns come back as doubles.
Status FlowDatabase::readRows(const std::string& tail, const std::vector<std::int64_t>& ints, const std::string& text,
                              std::vector<FlowRow>& out) {
    out.clear();
    Statement s(m_db, "SELECT " + columnList() + " FROM daily_flow " + tail);
    if (!s.ok()) return failure(m_db, m_path, "cannot read the history");
    int at = 1;
    if (!text.empty()) sqlite3_bind_text(s.get(), at++, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    for (const std::int64_t v : ints) sqlite3_bind_int64(s.get(), at++, v);
    int rc;
    const int n = static_cast<int>(FlowColumns().size());
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        // Column 0 is date; it must be stored as an integer.
        if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER) return notADate("daily_flow", s.get(), 0);
        FlowRow row{static_cast<std::uint32_t>(sqlite3_column_int64(s.get(), 0)), textOf(s.get(), 1), textOf(s.get(), 2), {}, {}};
        for (int c = 0; c < n; ++c) {
            if (!isNumber(s.get(), 3 + c))
                return Status::error(m_path + ": the row of " + row.code + " on " + std::to_string(row.date) + " holds '" +
                                     textOf(s.get(), 3 + c) + "' as " + FlowColumns()[static_cast<std::size_t>(c)].name +
                                     ", not a number: the file was changed by another program");
            row.values.push_back(sqlite3_column_double(s.get(), 3 + c));
        }
        // source is the last column, after the n numeric ones.
        row.source = textOf(s.get(), 3 + n);
        out.push_back(std::move(row));
    }
    return rc == SQLITE_DONE ? Status::ok() : failure(m_db, m_path, "cannot read the history");
}

Status FlowDatabase::notADate(const char* table, sqlite3_stmt* s, int column) const {
    return Status::error(m_path + ": " + table + " holds the date '" + textOf(s, column) +
                         "', not a day written as yyyymmdd: the file was changed by another program");
}

Status FlowDatabase::check() {
    // quick_check(1) returns at most one line of problems, or "ok".
    Statement s(m_db, "PRAGMA quick_check(1)");
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return failure(m_db, m_path, "damaged: its check could not run");
    std::string result = textOf(s.get(), 0);
    // Newlines are replaced so the message stays on one line.
    std::ranges::replace(result, '\n', ' ');
    if (result != "ok") return Status::error(m_path + " is damaged (" + result + "); it is left as it is");
    return Status::ok();
}

Status FlowDatabase::history(const std::string& code, std::uint32_t from, std::uint32_t to, std::vector<FlowRow>& out) {
    // BETWEEN includes both ends; from greater than to gives no rows.
    return readRows("WHERE code = ? AND date BETWEEN ? AND ? ORDER BY date", {from, to}, code, out);
}

Status FlowDatabase::day(std::uint32_t date, std::vector<FlowRow>& out) {
    // No code is bound, so the empty text is skipped and only the date fills the placeholder.
    return readRows("WHERE date = ? ORDER BY code", {date}, {}, out);
}

Status FlowDatabase::top(std::uint32_t date, const std::string& column, int limit, std::vector<FlowRow>& out) {
    // The column's name comes from the list, never from the caller's text.
    const FlowColumn* c = FindFlowColumn(column);
    if (!c) return Status::error("no numeric column " + column + " in daily_flow");
    // Ties are broken by code. In SQLite, a negative limit means no limit.
    return readRows("WHERE date = ? ORDER BY " + c->name + " DESC, code LIMIT ?", {date, limit}, {}, out);
}
