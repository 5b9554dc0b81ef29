// SPDX-License-Identifier: GPL-3.0-or-later
// The fund-flow history database: its schema, a replay table's day written and read back
// column by column, a day that fails half-way leaving the days before it, and files that
// are not ours (or of a newer program) refused without a byte changed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "FlowDatabase.h"

namespace {

// Builds a path inside the temporary directory, which goes away with the QTemporaryDir.
std::filesystem::path pathIn(const QTemporaryDir& dir, const char* name) {
    return std::filesystem::path(dir.path().toStdString()) / name;
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents, creating the file if needed.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a file with SQLite's own connection; the first column of the last row.
std::string sql(const std::filesystem::path& path, const std::string& statement) {
    // sqlite3_open creates a missing file, which the tests use to make foreign databases; a
    // statement that yields no row leaves the result empty.
    sqlite3* db = nullptr;
    sqlite3_open(path.string().c_str(), &db);
    std::string out;
    // The callback runs once per result row and overwrites out, so the last row wins; a SQL NULL
    // comes back as the text NULL.
    sqlite3_exec(
        db, statement.c_str(),
        [](void* o, int, char** values, char**) {
            *static_cast<std::string*>(o) = values[0] ? values[0] : "NULL";
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

// A replay table of three stocks: every cell of a stock's row holds a number made of its
// row and column, so a value read back names the cell it came from; the middle stock had
// no trade that day.
TextGrid sampleTable() {
    // Rows 2 to 4 hold the stocks, with the code in column 1 and the name in column 2. Columns 3
    // and 4 get a .25 fraction, so stock row 4 reads 4003.25 and 4004.25 there.
    TextGrid table(136, 5);
    const char* const codes[] = {"600000", "000002", "300750"};
    for (int r = 2; r < 5; ++r) {
        for (int c = 3; c < 136; ++c) table.setCell(c, r, std::to_string(r * 1000 + c) + (c == 3 || c == 4 ? ".25" : ""));
        table.setCell(1, r, codes[r - 2]);
        table.setCell(2, r, "浦发银行");
    }
    // Setting column 135, the trades cell, of the middle stock to 0 is what makes FlowRowsOfTable
    // drop it.
    table.setCell(135, 3, "0");
    return table;
}

// Opens for writing. On failure it records a non-fatal failure with the status message and returns
// the null pointer.
std::unique_ptr<FlowDatabase> openOk(const std::filesystem::path& path) {
    std::unique_ptr<FlowDatabase> db;
    const Status s = FlowDatabase::open(path, db);
    EXPECT_TRUE(s.isOk()) << s.message();
    return db;
}

}  // namespace

TEST(FlowDatabase, ANewFileHasTheSchemaItsVersionAndTheIndexes) {
    QTemporaryDir dir;
    const auto path = pathIn(dir, "flow.sqlite");
    // The database is closed before SQLite's own connection reads the file.
    openOk(path).reset();
    EXPECT_EQ(sql(path, "PRAGMA user_version"), "2");
    EXPECT_EQ(sql(path, "PRAGMA journal_mode"), "wal");
    // The first 99 characters are exactly the nine listed columns, date through neutral.
    EXPECT_EQ(sql(path, "SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('daily_flow')").substr(0, 99),
              "date:INTEGER code:TEXT name:TEXT close:REAL change_pct:REAL net:REAL ddx:REAL dmd:REAL neutral:REAL");
    EXPECT_EQ(sql(path, "SELECT group_concat(name, ',') FROM pragma_table_info('daily_flow') WHERE pk > 0"), "date,code");
    // 63 columns in all, with (date, code) as the primary key; daily_flow_code covers code then
    // date, and daily_flow_net covers date then net.
    EXPECT_EQ(sql(path, "SELECT count(*) FROM pragma_table_info('daily_flow')"), "63");
    EXPECT_EQ(sql(path, "SELECT type FROM pragma_table_info('daily_flow') WHERE name = 'b3_big_count'"), "INTEGER");
    EXPECT_EQ(sql(path, "SELECT group_concat(name, ',') FROM pragma_index_info('daily_flow_code')"), "code,date");
    EXPECT_EQ(sql(path, "SELECT group_concat(name, ',') FROM pragma_index_info('daily_flow_net')"), "date,net");
    EXPECT_EQ(sql(path, "SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('empty_days')"),
              "date:INTEGER asked:INTEGER");
    // Opened again, it is taken as it is.
    openOk(path).reset();
    // Reopening adds nothing: the schema still holds four entries.
    EXPECT_EQ(sql(path, "SELECT count(*) FROM sqlite_schema"), "4");
}

TEST(FlowDatabase, EachColumnHoldsItsReplayTableCell) {
    QTemporaryDir dir;
    auto db = openOk(pathIn(dir, "flow.sqlite"));
    // The stock rows become FlowRows dated 20261210 with source replay; the middle stock, whose
    // trades cell is 0, yields none.
    const std::vector<FlowRow> rows = FlowRowsOfTable(sampleTable(), 20261210, "replay");
    ASSERT_EQ(rows.size(), 2u) << "the stock without trades has no row";
    ASSERT_TRUE(db->writeDay(rows).isOk());

    const struct {
        const char* column;
        int cell;
    } cases[] = {{"net", 42},           {"ddx", 43},           {"dmd", 44},
                 {"neutral", 134},         {"trades", 135},       {"super_net", 94},     {"small_net", 97},
                 {"super_buy", 118},       {"medium_buy", 120},   {"large_sell", 123},   {"small_sell", 125},
                 {"super_buy_shares", 126}, {"small_buy_shares", 129}, {"super_sell_shares", 130},
                 {"small_sell_shares", 133}, {"b0_net", 46},      {"b0_big_shares", 47}, {"b0_big_amount", 49},
                 {"b0_big_count", 51},     {"b7_net", 88},        {"b7_big_shares", 89}, {"b7_big_amount", 91},
                 {"b7_big_count", 93},     {"b4_big_amount", 73}};
    std::vector<FlowRow> read;
    // 300750 is stock row 4, so every value read back is 4000 plus the table column it came from.
    ASSERT_TRUE(db->history("300750", 20260101, 20261231, read).isOk());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].date, 20261210u);
    EXPECT_EQ(read[0].name, "浦发银行");
    EXPECT_EQ(read[0].source, "replay");
    const auto value = [&](const char* column) {
        return read[0].values.at(FlowColumnIndex(column));
    };
    // close comes from column 4 and change_pct from column 3, the two cells that carry .25.
    EXPECT_EQ(value("close"), 4004.25);
    EXPECT_EQ(value("change_pct"), 4003.25);
    for (const auto& c : cases) EXPECT_EQ(value(c.column), 4000 + c.cell) << c.column;
    // FlowColumns lists 59 value columns, four fewer than the 63 table columns.
    EXPECT_EQ(FlowColumns().size(), 59u);
}

TEST(FlowDatabase, TopRanksADayByAListedColumnOnly) {
    QTemporaryDir dir;
    auto db = openOk(pathIn(dir, "flow.sqlite"));
    ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), 20261210, "replay")).isOk());
    std::vector<FlowRow> top;
    // Ranked by net (column 42), largest first: 300750 has 4042 and 600000 has 2042.
    ASSERT_TRUE(db->top(20261210, "net", 10, top).isOk());
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].code, "300750");
    EXPECT_EQ(top[1].code, "600000");
    ASSERT_TRUE(db->top(20261210, "super_net", 1, top).isOk());
    EXPECT_EQ(top.size(), 1u);
    // Any column outside the listed value columns is refused, including text columns, SQL
    // fragments and the empty string. The call after the loop shows the table still holds both
    // rows.
    for (const char* bad : {"name", "code", "source", "net; DROP TABLE daily_flow", "net DESC --", ""})
        EXPECT_FALSE(db->top(20261210, bad, 10, top).isOk()) << bad;
    ASSERT_TRUE(db->top(20261210, "net", 10, top).isOk());
    EXPECT_EQ(top.size(), 2u);
}

TEST(FlowDatabase, ADayThatFailsHalfWayLeavesNothingAndKeepsTheDaysBefore) {
    QTemporaryDir dir;
    auto db = openOk(pathIn(dir, "flow.sqlite"));
    // A first day goes in with no limit set, and it must survive the failing write.
    ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), 20261209, "replay")).isOk());
    // A day large enough to need pages the limit no longer grants: the disk is full.
    std::vector<FlowRow> big;
    // 3000 copies of stock 600000 under codes 100000 to 102999, far more than 64 KiB can hold.
    for (int i = 0; i < 3000; ++i) {
        FlowRow row = FlowRowsOfTable(sampleTable(), 20261210, "replay").front();
        row.code = std::to_string(100000 + i);
        big.push_back(row);
    }
    // setMaxBytes caps the file at 64 KiB, so the write runs out of room part-way and must be
    // rolled back whole.
    ASSERT_TRUE(db->setMaxBytes(64 * 1024).isOk());
    const Status full = db->writeDay(big);
    EXPECT_FALSE(full.isOk());
    std::vector<std::uint32_t> days;
    ASSERT_TRUE(db->days(days).isOk());
    EXPECT_EQ(days, std::vector<std::uint32_t>{20261209});
    bool present = true;
    ASSERT_TRUE(db->hasDay(20261210, present).isOk());
    EXPECT_FALSE(present);

    // With room again the same day goes in whole, and saved rows do not replace it.
    ASSERT_TRUE(db->setMaxBytes(0).isOk());
    ASSERT_TRUE(db->writeDay(big).isOk());
    for (FlowRow& row : big) row.source = "saved";
    // The false argument writes without replacing: rows already stored for that day and code keep
    // source replay.
    ASSERT_TRUE(db->writeDay(big, false).isOk());
    std::vector<FlowRow> rows;
    ASSERT_TRUE(db->history("100007", 0, 99999999, rows).isOk());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "replay");
    ASSERT_TRUE(db->days(days).isOk());
    EXPECT_EQ(days, (std::vector<std::uint32_t>{20261209, 20261210}));
}

TEST(FlowDatabase, AFileThatIsNotOursOrIsNewerIsRefusedAndLeftAsItIs) {
    // ours is a valid database with one day, larger than one 4096-byte page. other is an SQLite
    // file with only a foreign table, and lookalike has a bare daily_flow at version 1.
    QTemporaryDir dir;
    const auto ours = pathIn(dir, "ours.sqlite");
    {
        auto db = openOk(ours);
        ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), 20261210, "replay")).isOk());
    }
    const std::string good = bytesOf(ours);
    ASSERT_GT(good.size(), 4096u);
    const auto other = pathIn(dir, "other.sqlite");
    sql(other, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)");
    const auto lookalike = pathIn(dir, "lookalike.sqlite");
    sql(lookalike, "CREATE TABLE daily_flow (date, code); PRAGMA user_version = 1");

    std::string newer = good, garbled = good;
    // The four bytes from offset 60 of an SQLite header hold the big-endian user_version, so
    // setting byte 63 turns version 2 into 3. garbled overwrites the rest of the first page after
    // the 100-byte header.
    newer[63] = 3;
    for (std::size_t i = 100; i < 4096; ++i) garbled[i] = '\xAA';
    const struct {
        const char* name;
        std::string bytes;  // empty: the file as made above
        const char* said;
    } cases[] = {
        {"text.sqlite", "date,code\n" + std::string(200, '7'), "not an SQLite file"},
        {"short.sqlite", "SQLite format 3", "too short"},
        {"newer.sqlite", newer, "schema version 3, newer"},
        {"garbled.sqlite", garbled, "damaged"},
        {"other.sqlite", "", "another program"},
        {"lookalike.sqlite", "", "daily_flow is missing or not as written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = pathIn(dir, c.name);
        // Cases with empty bytes open the files made above as they stand.
        if (!c.bytes.empty()) writeBytes(path, c.bytes);
        // Every refusal must leave the bytes unchanged, report both the reason and the path, and
        // hand back no database.
        const std::string before = bytesOf(path);
        std::unique_ptr<FlowDatabase> db;
        const Status s = FlowDatabase::open(path, db);
        EXPECT_FALSE(s.isOk());
        EXPECT_EQ(db, nullptr);
        EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
        EXPECT_NE(s.message().find(path.string()), std::string::npos) << "the message names the file";
        EXPECT_EQ(bytesOf(path), before) << "the file is not written";
    }
}

// Days the server had no ticks of are remembered with the day they were asked, and
// forgotten once written; a history of the first version gets the table when it is next
// written to, and is read as it is.
TEST(FlowDatabase, DaysWithoutTicksAreRememberedUntilWritten) {
    QTemporaryDir dir;
    const auto path = pathIn(dir, "flow.sqlite");
    {
        auto db = openOk(path);
        // Three days are marked empty, all asked on 20261213. Writing 20261002 then removes that
        // day, leaving the other two keyed by day with their asked date.
        ASSERT_TRUE(db->markEmpty({20261001, 20261002, 20150105}, 20261213).isOk());
        ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), 20261002, "replay")).isOk());
        std::map<std::uint32_t, std::uint32_t> empty;
        ASSERT_TRUE(db->emptyDays(empty).isOk());
        EXPECT_EQ(empty, (std::map<std::uint32_t, std::uint32_t>{{20150105, 20261213}, {20261001, 20261213}}));
    }
    const auto old = pathIn(dir, "old.sqlite");
    std::string schema;
    {
        auto db = openOk(old);
        ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), 20261002, "replay")).isOk());
    }
    // Turns the file back into the first version: no empty_days table and user_version 1.
    sql(old, "DROP TABLE empty_days; PRAGMA user_version = 1");
    const std::string before = bytesOf(old);
    std::unique_ptr<FlowDatabase> reader;
    ASSERT_TRUE(FlowDatabase::open(old, reader, FlowAccess::Read).isOk());
    // Starts non-empty, so the check shows that emptyDays clears the map when the table is absent.
    std::map<std::uint32_t, std::uint32_t> empty{{1, 1}};
    ASSERT_TRUE(reader->emptyDays(empty).isOk());
    EXPECT_TRUE(empty.empty());
    reader.reset();
    EXPECT_EQ(bytesOf(old), before) << "a reader leaves it as it is";
    // Opening for writing upgrades the file to version 2 and keeps its two rows of 20261002.
    openOk(old).reset();
    EXPECT_EQ(sql(old, "PRAGMA user_version"), "2");
    EXPECT_EQ(sql(old, "SELECT count(*) FROM daily_flow"), "2") << "its days stay";
}

// Readers never write: a missing or empty file is named, not made; a history that may not
// be written (immutable here: root may write any file a mode forbids) is read as it is.
TEST(FlowDatabase, AReaderWritesNothingAndReadsAFileItMayNotWrite) {
    QTemporaryDir dir;
    const auto missing = pathIn(dir, "missing.sqlite"), empty = pathIn(dir, "empty.sqlite");
    // A zero-byte file, used to test the message for an empty history.
    writeBytes(empty, "");
    std::unique_ptr<FlowDatabase> db;
    Status s = FlowDatabase::open(missing, db, FlowAccess::Read);
    EXPECT_EQ(s.message(), "no fund-flow history at " + missing.string());
    EXPECT_FALSE(std::filesystem::exists(missing));
    s = FlowDatabase::open(empty, db, FlowAccess::Read);
    EXPECT_EQ(s.message(), empty.string() + " is empty: it holds no fund-flow history yet");
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    const std::filesystem::path folder = pathIn(dir, "locked");
    std::filesystem::create_directory(folder);
    const auto path = folder / "flow.sqlite";
    // The writer is closed at the end of this statement; afterwards only the database file is left
    // in the folder.
    openOk(path)->writeDay(FlowRowsOfTable(sampleTable(), 20261210, "replay"));
    const std::string before = bytesOf(path);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        ASSERT_EQ(entry.path(), path) << "nothing beside it once closed";
    const std::string both = "'" + folder.string() + "' '" + path.string() + "'";
    // chattr +i makes the folder and the file immutable when it succeeds. on records that, and the
    // destructor lifts the flag so the temporary directory can be removed. The initialiser of on
    // sees files already set, since files is declared first.
    struct Lock {
        std::string files;
        bool on = std::system(("chattr +i " + files + " 2>/dev/null").c_str()) == 0;
        ~Lock() {
            if (on) (void)std::system(("chattr -i " + files).c_str());
        }
    } lock{both};
    std::vector<FlowRow> rows;
    // A reader must open and read a file it may not write, then leave its bytes unchanged and no
    // file beside it once closed.
    s = FlowDatabase::open(path, db, FlowAccess::Read);
    ASSERT_TRUE(s.isOk()) << s.message();
    ASSERT_TRUE(db->history("600000", 0, 99999999, rows).isOk());
    EXPECT_EQ(rows.size(), 1u);
    db.reset();
    const bool locked = lock.on;
    EXPECT_EQ(bytesOf(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) EXPECT_EQ(entry.path(), path);
    // The checks run either way; without chattr the test is reported as skipped.
    if (!locked) GTEST_SKIP() << "no chattr here: the read-only folder itself was not tried";
}

// Values of another type than the program writes (as another program may store them) stop
// the reader that meets them, with one line naming the file, the row and the value; none
// loops over them.
TEST(FlowDatabase, AValueOfAnotherTypeStopsTheReaderNamingIt) {
    QTemporaryDir dir;
    // Each case alters one stored value by SQL, then calls the reader that meets it and expects
    // the offending value in the error.
    const struct {
        const char* change;
        std::function<Status(FlowDatabase&)> read;
        const char* said;
    } cases[] = {
        {"UPDATE daily_flow SET date = '2026-12-07' WHERE code = '600000'",
         [](FlowDatabase& db) {
             std::vector<std::uint32_t> days;
             return db.days(days);
         },
         "daily_flow holds the date '2026-12-07'"},
        {"UPDATE daily_flow SET date = 20261210.5 WHERE code = '600000'",
         [](FlowDatabase& db) {
             std::vector<std::uint32_t> days;
             return db.days(days);
         },
         "holds the date '20261210.5'"},
        {"UPDATE daily_flow SET net = 'lots' WHERE code = '300750'",
         [](FlowDatabase& db) {
             std::vector<FlowRow> rows;
             return db.day(20261210, rows);
         },
         "the row of 300750 on 20261210 holds 'lots' as net, not a number"},
        {"INSERT INTO empty_days VALUES (20261211, 'today')",
         [](FlowDatabase& db) {
             std::map<std::uint32_t, std::uint32_t> days;
             return db.emptyDays(days);
         },
         "empty_days holds the date 'today'"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case gets its own file, so earlier changes do not carry over.
        const auto path = pathIn(dir, ("db" + std::to_string(n++) + ".sqlite").c_str());
        ASSERT_TRUE(openOk(path)->writeDay(FlowRowsOfTable(sampleTable(), 20261210, "replay")).isOk());
        sql(path, c.change);
        std::unique_ptr<FlowDatabase> db;
        ASSERT_TRUE(FlowDatabase::open(path, db, FlowAccess::Read).isOk());
        const Status s = c.read(*db);
        EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
        EXPECT_NE(s.message().find(path.string()), std::string::npos);
    }
}

// A page damaged after the file was written passes the open check but not the quick check;
// a file another program holds locked is told as locked, not as damaged.
TEST(FlowDatabase, TheCheckFindsADamagedPageAndALockIsToldAsALock) {
    QTemporaryDir dir;
    const auto path = pathIn(dir, "flow.sqlite");
    {
        auto db = openOk(path);
        // Thirty days make the file span more than six pages.
        for (std::uint32_t day = 20261201; day <= 20261230; ++day)
            ASSERT_TRUE(db->writeDay(FlowRowsOfTable(sampleTable(), day, "replay")).isOk());
        EXPECT_TRUE(db->check().isOk());
    }
    std::string bytes = bytesOf(path);
    ASSERT_GT(bytes.size(), 6 * 4096u);
    // The start of a page near the middle: for a file of 10 pages, 40960 / 4096 / 2 * 4096 =
    // 20480, which is page 5 counted from 0.
    const std::size_t page = bytes.size() / 4096 / 2 * 4096;
    for (std::size_t i = page; i < page + 4096; ++i) bytes[i] = '\x5A';
    writeBytes(path, bytes);
    std::unique_ptr<FlowDatabase> db;
    // The open check passes because the first page is untouched; only check reads the damaged
    // page.
    ASSERT_TRUE(FlowDatabase::open(path, db, FlowAccess::Read).isOk()) << "the first page is sound";
    const Status checked = db->check();
    EXPECT_NE(checked.message().find(path.string() + " is damaged ("), std::string::npos) << checked.message();
    db.reset();

    const auto locked = pathIn(dir, "locked.sqlite");
    // Creates the file with its schema and closes it at once.
    openOk(locked);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(locked.string().c_str(), &other), SQLITE_OK);
    // Exclusive locking mode, with a write inside an exclusive transaction, holds the file's lock
    // while the reader tries to open it.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM empty_days", nullptr, nullptr, nullptr), SQLITE_OK);
    const Status s = FlowDatabase::open(locked, db, FlowAccess::Read);
    EXPECT_NE(s.message().find(locked.string() + " is locked by another program"), std::string::npos) << s.message();
    sqlite3_close(other);
}

// Two first runs on a new file at once: each finds the schema made, once.
TEST(FlowDatabase, TwoFirstRunsOnANewFileMakeTheSchemaOnce) {
    QTemporaryDir dir;
    // Twenty rounds, each on a new file, give the two opens many chances to overlap, and both must
    // succeed every time.
    for (int round = 0; round < 20; ++round) {
        const auto path = pathIn(dir, ("new" + std::to_string(round) + ".sqlite").c_str());
        // Both slots start as ok, and each changes only through its own open.
        Status results[2] = {Status::ok(), Status::ok()};
        std::thread first([&] {
            std::unique_ptr<FlowDatabase> db;
            results[0] = FlowDatabase::open(path, db);
        });
        std::unique_ptr<FlowDatabase> db;
        results[1] = FlowDatabase::open(path, db);
        first.join();
        for (const Status& r : results) EXPECT_TRUE(r.isOk()) << r.message();
    }
}
