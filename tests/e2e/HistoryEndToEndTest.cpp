// SPDX-License-Identifier: GPL-3.0-or-later
// tikvane-cli history against one tdxsim: a build of past days whose rows are an
// independent booking of tdxsim's trades of each day, a build stopped by Ctrl-C and run
// again that ends with the same rows as an uninterrupted one, a second build of a range
// that fetches nothing, a weekday without ticks skipped, saved replays imported beside
// built days, history show as the database holds it, the K-line chart's flow pane and the
// analysis files of a range read from it, and a damaged database refused without a byte
// changed, and a server that lies about a past day kept out of it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDate>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>

#include "../support/BuildPaths.h"
#include "../support/DamagingProxy.h"
#include "../support/ReferenceFlow.h"
#include "FlowDatabase.h"
#include "QuoteTable.h"
#include "ReplayModel.h"
#include "StockDirectory.h"
#include "SyntheticMarket.h"
#include "TableFile.h"
#include "TradingDay.h"

namespace {

struct CliRun {
    int exitCode;
    QByteArray out, err;
};

CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(BuildPath(TIKVANE_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(600000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QString text(std::uint32_t date) { return QString::number(date); }

constexpr std::uint32_t kServerDate = 20261210;

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every row of the database as text, in key order: what two builds are compared by.
std::vector<std::vector<std::string>> rowsOf(const std::filesystem::path& file, const std::string& where = "") {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT * FROM daily_flow " + where + " ORDER BY date, code";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(s) == SQLITE_ROW) {
        rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const unsigned char* t = sqlite3_column_text(s, c);
            rows.back().emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// One tdxsim and one clean build of five past days, shared by every test: the program runs
// as one CTest test, so they are made once.
class HistoryEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), s_folder->path()}));
        // The server's day is a Thursday, so the Friday after it is a past weekday it has
        // no ticks of.
        s_server = new TdxsimProcess({QStringLiteral("--date"), text(kServerDate)});
        ASSERT_GT(s_server->port(), 0);
        s_market = new SyntheticMarket(1, kServerDate);
        // Every tenth stock of the directory and every busy one: what a build does with the
        // whole market (ReplayEndToEnd) at a tenth of the cost, run by every test here.
        const std::filesystem::path band = std::filesystem::path(s_folder->path().toStdString()) / "band.bin";
        TextGrid directory(0, 0);
        ASSERT_TRUE(readTableFile(band, directory, TableReadMode::StopAtBlankRow).isOk());
        std::vector<TextGrid::Row> kept;
        for (int i = 0; i < directory.rowCount(); ++i) {
            const std::string code(directory.cell(kDirectoryCodeColumn, i));
            const Security* s = s_market->find(code[0] == '6' || code[0] == '9' ? 1 : 0, code);
            if (i % 10 == 0 || (s && s->liquid)) kept.push_back(directory.row(i));
        }
        directory.replaceCells(directory.columnCount(), std::move(kept));
        ASSERT_TRUE(writeTableFile(directory, band).isOk());
        const std::vector<std::uint32_t>& history = s_market->historyDates();
        s_days.assign(history.end() - 5, history.end());
        s_clean = cli(args(*s_folder, "build") + range());
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_folder;
        delete s_market;
    }

    static QStringList args(const QTemporaryDir& folder, const char* command) {
        return {QStringLiteral("history"),  QString::fromLatin1(command), QStringLiteral("--host"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--port"),      QString::number(s_server->port()),
                QStringLiteral("--folder"), folder.path(),                 QStringLiteral("--interval"),
                QStringLiteral("0"),        QStringLiteral("--connections"), QStringLiteral("4")};
    }
    static QStringList range() {
        return {QStringLiteral("--from"), text(s_days.front()), QStringLiteral("--to"), text(s_days.back())};
    }
    // Another folder with the sample files and the suite's trimmed directory.
    static bool sampleFolder(const QTemporaryDir& folder) {
        if (!TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()})) return false;
        sameDirectory(folder);
        return true;
    }
    // The suite's trimmed directory in another folder.
    static void sameDirectory(const QTemporaryDir& folder) {
        std::filesystem::copy_file(std::filesystem::path(s_folder->path().toStdString()) / "band.bin",
                                   std::filesystem::path(folder.path().toStdString()) / "band.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static std::filesystem::path database(const QTemporaryDir& folder) {
        return FlowDatabase::file(folder.path().toStdString());
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline TdxsimProcess* s_server = nullptr;
    static inline SyntheticMarket* s_market = nullptr;
    static inline std::vector<std::uint32_t> s_days;
    static inline CliRun s_clean;
};

}  // namespace

TEST_F(HistoryEndToEnd, EachBuiltDayIsABookingOfThatDaysTrades) {
    ASSERT_EQ(s_clean.exitCode, 0) << s_clean.err.toStdString();
    EXPECT_TRUE(s_clean.err.contains("5/5 days")) << s_clean.err.toStdString();
    TextGrid directory(0, 0);
    ASSERT_TRUE(readTableFile(std::filesystem::path(s_folder->path().toStdString()) / "band.bin", directory,
                              TableReadMode::StopAtBlankRow)
                    .isOk());
    std::set<std::uint32_t> dates;
    for (const auto& row : rowsOf(database(*s_folder), "")) dates.insert(static_cast<std::uint32_t>(std::stoul(row[0])));
    EXPECT_EQ(dates, std::set<std::uint32_t>(s_days.begin(), s_days.end()));

    int checked = 0, busy = 0;
    for (const std::uint32_t date : s_days) {
        const std::vector<std::vector<std::string>> rows = rowsOf(database(*s_folder), "WHERE date = " + std::to_string(date));
        int traded = 0;
        for (int i = 0; i < directory.rowCount(); ++i) {
            if (!ReplayRequestOfRow(directory, i)) continue;
            const std::string code(directory.cell(kDirectoryCodeColumn, i));
            const Security* s = s_market->find(code[0] == '6' ? 1 : 0, code);
            ASSERT_NE(s, nullptr);
            const std::vector<Trade> trades = s_market->tradesOn(*s, date);
            traded += !trades.empty();
            if (i % 15 != 0 && trades.size() <= 6000) continue;
            SCOPED_TRACE(code + " on " + std::to_string(date));
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r[1] == code; });
            ASSERT_NE(row, rows.end());
            busy += trades.size() > 6000;
            ReferenceRow reference(*numbers::parseFloat(directory.cell(kDirectoryFloatSharesColumn, i)));
            for (const Trade& t : trades) reference.book({t.second, t.price * 10, t.volume, 0, t.side});
            EXPECT_EQ((*row)[2], directory.cell(kDirectoryNameColumn, i));
            EXPECT_EQ(row->back(), "replay");
            for (std::size_t c = 0; c < FlowColumns().size(); ++c) {
                const FlowColumn& column = FlowColumns()[c];
                const double stored = *numbers::parseFloat((*row)[3 + c]);
                if (column.tableColumn >= 42) {
                    ASSERT_EQ(FormatFlowValue(column, stored), reference.text(column.tableColumn)) << column.name;
                }
            }
            EXPECT_EQ(FormatFlowValue(*FindFlowColumn("close"), *numbers::parseFloat((*row)[3])),
                      numbers::formatFixed(barOfTrades(date, trades).close / 100.0, 2));
            ++checked;
        }
        EXPECT_EQ(static_cast<int>(rows.size()), traded) << "a row for every stock that traded that day";
    }
    EXPECT_GT(checked, 60);
    EXPECT_GT(busy, 0) << "stocks of more than 6,000 trades are booked whole";
}

TEST_F(HistoryEndToEnd, ARangeAlreadyBuiltFetchesNothing) {
    ASSERT_EQ(s_clean.exitCode, 0);
    const auto before = rowsOf(database(*s_folder));
    // No server at all: a run that asked for anything would fail.
    QStringList again = args(*s_folder, "build") + range();
    again[again.indexOf(QStringLiteral("--port")) + 1] = QStringLiteral("1");
    const CliRun run = cli(again);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("nothing to fetch")) << run.err.toStdString();
    EXPECT_EQ(rowsOf(database(*s_folder)), before);
}

TEST_F(HistoryEndToEnd, ABuildStoppedByCtrlCAndRunAgainEqualsOneUninterruptedBuild) {
    ASSERT_EQ(s_clean.exitCode, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(sampleFolder(folder));
    QProcess p;
    p.start(BuildPath(TIKVANE_CLI_PATH), args(folder, "build") + range());
    ASSERT_TRUE(p.waitForStarted());
    // Once the first day (the newest) is written, in the middle of the second one's replay.
    QByteArray said;
    const QByteArray second = text(s_days[s_days.size() - 2]).toLatin1() + ": ";
    while (!said.contains(second) && p.state() == QProcess::Running) {
        p.waitForReadyRead(50);
        said += p.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("1/5 days")) << said.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    said += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 1) << said.toStdString();
    const QList<QByteArray> lines = said.trimmed().split('\n');
    EXPECT_TRUE(lines.back().startsWith("tikvane-cli: interrupted")) << said.toStdString();
    // Only whole days: the newest, as the clean build wrote it.
    const std::string first = "WHERE date = " + std::to_string(s_days.back());
    EXPECT_EQ(rowsOf(database(folder)), rowsOf(database(*s_folder), first));

    const CliRun resumed = cli(args(folder, "build") + range());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("4 days of")) << "the day written is not fetched again: " << resumed.err.toStdString();
    EXPECT_EQ(rowsOf(database(folder)), rowsOf(database(*s_folder)));
}

TEST_F(HistoryEndToEnd, AWeekdayWithoutTicksIsReportedAndSkipped) {
    const QString friday = text(kServerDate + 1);
    QTemporaryDir folder;
    ASSERT_TRUE(sampleFolder(folder));
    const CliRun run = cli(args(folder, "build") + QStringList{QStringLiteral("--from"), friday, QStringLiteral("--to"), friday});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(friday.toLatin1() + ": no ticks") && run.err.contains("skipped")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("0 days written, 1 without trades skipped")) << run.err.toStdString();
    EXPECT_TRUE(rowsOf(database(folder)).empty());
    // Noted: a rerun asks nothing of it, unless told to ask again.
    const QStringList again = args(folder, "build") + QStringList{QStringLiteral("--from"), friday, QStringLiteral("--to"), friday};
    const CliRun rerun = cli(again);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    EXPECT_TRUE(rerun.err.contains("noted without ticks (1 days") && rerun.err.contains("nothing to fetch"))
        << rerun.err.toStdString();
    EXPECT_FALSE(rerun.err.contains("requests answered")) << "no request at all";
    const CliRun retried = cli(again + QStringList{QStringLiteral("--retry-empty")});
    ASSERT_EQ(retried.exitCode, 0) << retried.err.toStdString();
    EXPECT_TRUE(retried.err.contains(friday.toLatin1() + ": no ticks")) << retried.err.toStdString();
}

// A second build of a folder while one runs is refused in one line; the first goes on.
TEST_F(HistoryEndToEnd, TwoBuildsOfOneFolderDoNotRunAtOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(sampleFolder(folder));
    QProcess first;
    first.start(BuildPath(TIKVANE_CLI_PATH), args(folder, "build") + range());
    ASSERT_TRUE(first.waitForStarted());
    QByteArray said;
    while (!said.contains("requests answered") && first.state() == QProcess::Running) {
        first.waitForReadyRead(50);
        said += first.readAllStandardError();
    }
    ASSERT_EQ(first.state(), QProcess::Running) << said.toStdString();
    const CliRun second = cli(args(folder, "build") + range());
    EXPECT_EQ(second.exitCode, 1);
    const QList<QByteArray> lines = second.err.trimmed().split('\n');
    EXPECT_EQ(lines.size(), 1) << second.err.toStdString();
    EXPECT_TRUE(lines.back().contains("another build of ") && lines.back().contains("flow.sqlite is running (process " +
                                                                                  QByteArray::number(first.processId())))
        << second.err.toStdString();
    ASSERT_TRUE(first.waitForFinished(600000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(rowsOf(database(folder)), rowsOf(database(*s_folder)));
}

TEST_F(HistoryEndToEnd, ShowWritesAStocksDaysAsTheDatabaseHoldsThem) {
    ASSERT_EQ(s_clean.exitCode, 0);
    const std::string code = rowsOf(database(*s_folder)).front()[1];
    const CliRun show = cli({QStringLiteral("history"), QStringLiteral("show"), QString::fromStdString(code), QStringLiteral("--folder"),
                          s_folder->path(), QStringLiteral("--csv")});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    const QList<QByteArray> lines = show.out.trimmed().split('\n');
    const std::vector<std::vector<std::string>> rows = rowsOf(database(*s_folder), "WHERE code = '" + code + "'");
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(lines.size(), 6);
    std::string header;
    for (const std::string& name : FlowTableColumnNames()) header += (header.empty() ? "" : ",") + name;
    EXPECT_EQ(lines[0].trimmed().toStdString(), header);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QList<QByteArray> cells = lines[static_cast<int>(r) + 1].trimmed().split(',');
        ASSERT_EQ(cells.size(), static_cast<int>(rows[r].size()));
        for (int c = 0; c < cells.size(); ++c) {
            const std::string& stored = rows[r][static_cast<std::size_t>(c)];
            if (c >= 3 && c < cells.size() - 1)  // a number: the same value
                EXPECT_DOUBLE_EQ(*numbers::parseFloat(cells[c].toStdString()), *numbers::parseFloat(stored)) << c;
            else
                EXPECT_EQ(cells[c].toStdString(), stored) << c;
        }
    }
}

// A saved replay of a day not built yet comes in as "saved" with the built day's values;
// one of a day already built leaves that day as it is.
TEST_F(HistoryEndToEnd, ImportAddsSavedDaysAndKeepsBuiltOnes) {
    ASSERT_EQ(s_clean.exitCode, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(sampleFolder(folder));
    const QString built = text(s_days[2]);
    ASSERT_EQ(cli(args(folder, "build") + QStringList{QStringLiteral("--from"), built, QStringLiteral("--to"), built}).exitCode, 0);
    // The saved replays of two days, made elsewhere (a saved replay is a day of its own
    // folder's history too).
    QTemporaryDir elsewhere;
    ASSERT_TRUE(sampleFolder(elsewhere));
    for (const std::uint32_t day : {s_days[1], s_days[2]}) {
        QStringList replay = args(elsewhere, "build").mid(2) + QStringList{QStringLiteral("--date"), text(day), QStringLiteral("--save")};
        replay.prepend(QStringLiteral("replay"));
        ASSERT_EQ(cli(replay).exitCode, 0);
    }
    std::filesystem::copy(std::filesystem::path(elsewhere.path().toStdString()) / "zijin",
                          std::filesystem::path(folder.path().toStdString()) / "zijin");
    // A saved day's rows differ from the built ones only by their source.
    const std::string saved = "WHERE date = " + std::to_string(s_days[1]), kept = "WHERE date = " + built.toStdString();
    auto expected = rowsOf(database(*s_folder), saved);
    for (auto& row : expected) row.back() = "saved";
    for (int run = 0; run < 2; ++run) {
        const CliRun import = cli({QStringLiteral("history"), QStringLiteral("import"), QStringLiteral("--folder"), folder.path()});
        ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
        EXPECT_TRUE(import.err.contains(run == 0 ? "1 saved days imported, 1 already" : "0 saved days imported, 2 already"))
            << import.err.toStdString();
        EXPECT_EQ(rowsOf(database(folder), saved), expected);
        EXPECT_EQ(rowsOf(database(folder), kept), rowsOf(database(*s_folder), kept));
    }
}

// A database damaged, changed by another program or locked by one: each command that
// reads it says so in one line naming the file, exits 1 and changes not a byte.
TEST_F(HistoryEndToEnd, AForeignOrDamagedOrLockedDatabaseIsOneLineNamingTheFile) {
    ASSERT_EQ(s_clean.exitCode, 0);
    const std::string good = bytesOf(database(*s_folder));
    ASSERT_GT(good.size(), 8 * 4096u);
    const auto run = [](sqlite3* db, const char* statement) {
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    };
    const auto damage = [](std::string& bytes, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) bytes[i] = '\x5A';
    };
    enum Reader { Build = 1, Others = 2 };
    const struct {
        const char* what;
        std::function<void(std::string&)> bytes;  // of the file
        const char* sql;                           // then run on it
        bool locked;                               // held by another connection meanwhile
        int readers;
        const char* said;
    } cases[] = {
        {"its first page garbled", [&](std::string& b) { damage(b, 100, 4096); }, nullptr, false, Build | Others, "damaged"},
        {"a page in the middle overwritten", [&](std::string& b) { damage(b, b.size() / 2 / 4096 * 4096, b.size() / 2 / 4096 * 4096 + 4096); },
         nullptr, false, Build, "is damaged"},
        {"a date written as text", {}, "UPDATE daily_flow SET date = '2026-12-07' WHERE code = (SELECT min(code) FROM daily_flow) AND date = (SELECT min(date) FROM daily_flow)",
         false, Build, "holds the date '2026-12-07'"},
        {"locked by another program", {}, nullptr, true, Build, "is locked by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(sampleFolder(folder));
        std::string bytes = good;
        if (c.bytes) c.bytes(bytes);
        std::ofstream(database(folder), std::ios::binary) << bytes;
        sqlite3* other = nullptr;
        if (c.sql || c.locked) {
            ASSERT_EQ(sqlite3_open(database(folder).string().c_str(), &other), SQLITE_OK);
        }
        if (c.sql) {
            run(other, c.sql);
            sqlite3_close(other);
            other = nullptr;
        }
        // As a sqlite3 shell may hold it: back in rollback mode, in a write transaction. (The
        // file is not read meanwhile: closing any file of it would drop this process's lock.)
        if (c.locked) run(other, "PRAGMA journal_mode = DELETE");
        bytes = bytesOf(database(folder));
        if (c.locked) run(other, "BEGIN EXCLUSIVE");
        std::vector<QStringList> commands;
        if (c.readers & Build)
            commands = {args(folder, "build") + range(),
                        {QStringLiteral("analysis"), QStringLiteral("build"), QStringLiteral("--from"), text(s_days.front()),
                         QStringLiteral("--folder"), folder.path()}};
        if (c.readers & Others)
            commands.insert(commands.end(),
                            {{QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("600000"), QStringLiteral("--folder"),
                              folder.path()},
                             {QStringLiteral("history"), QStringLiteral("import"), QStringLiteral("--folder"), folder.path()},
                             {QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600000"), QStringLiteral("--flow"),
                              QStringLiteral("--folder"), folder.path()}});
        if (c.locked) commands.resize(1);  // each waits for the lock five seconds
        for (const QStringList& command : commands) {
            SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
            const CliRun run = cli(command);
            EXPECT_EQ(run.exitCode, 1);
            const QList<QByteArray> lines = run.err.trimmed().split('\n');
            EXPECT_EQ(lines.size(), 1) << run.err.toStdString();
            EXPECT_TRUE(lines[0].startsWith("tikvane-cli: ") && lines[0].contains(database(folder).string().c_str()) &&
                        lines[0].contains(c.said))
                << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty());
            if (!c.locked) {
                EXPECT_TRUE(bytesOf(database(folder)) == bytes) << "not a byte changed";
            }
        }
        if (other) sqlite3_close(other);
        EXPECT_TRUE(bytesOf(database(folder)) == bytes) << "not a byte changed";
    }
}

// The K-line chart paints the built days under their candles, and the analysis files of
// the range come from the database.
TEST_F(HistoryEndToEnd, TheChartsFlowPaneAndTheAnalysisFilesReadTheBuiltDays) {
    ASSERT_EQ(s_clean.exitCode, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(sampleFolder(folder));
    std::filesystem::copy_file(database(*s_folder), database(folder));
    const auto columns = FlowTableColumnNames();
    const auto net = static_cast<std::size_t>(std::find(columns.begin(), columns.end(), "net") - columns.begin());
    const std::vector<std::string> newest = rowsOf(database(folder), "WHERE date = " + std::to_string(s_days.back())).front();
    const QString code = QString::fromStdString(newest[1]);

    const CliRun days = cli({QStringLiteral("days"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                             QString::number(s_server->port()), QStringLiteral("--folder"), folder.path(), code});
    ASSERT_EQ(days.exitCode, 0) << days.err.toStdString();
    const QString png = folder.filePath(QStringLiteral("flow.png"));
    const CliRun chart = cli({QStringLiteral("chart"), QStringLiteral("kline"), code, QStringLiteral("--flow"), QStringLiteral("--folder"),
                              folder.path(), QStringLiteral("--width"), QStringLiteral("1024"), QStringLiteral("--height"),
                              QStringLiteral("641"), QStringLiteral("--out"), png});
    ASSERT_EQ(chart.exitCode, 0) << chart.err.toStdString();
    EXPECT_TRUE(chart.out.contains("flow of 5 of them (5 days in the history)")) << chart.out.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(1024, 641));

    const CliRun analysis = cli({QStringLiteral("analysis"), QStringLiteral("build"), QStringLiteral("--folder"), folder.path(),
                                 QStringLiteral("--from"), text(s_days.front()), QStringLiteral("--to"), text(s_days.back())});
    ASSERT_EQ(analysis.exitCode, 0) << analysis.err.toStdString();
    const QList<QByteArray> used = analysis.out.trimmed().split('\n');
    ASSERT_EQ(used.size(), 5);
    for (const QByteArray& line : used) EXPECT_TRUE(line.endsWith("  flow.sqlite")) << line.toStdString();
    TextGrid hz(0, 0);
    ASSERT_TRUE(readTableFile(std::filesystem::path(folder.path().toStdString()) / "hskhz.bin", hz).isOk());
    ASSERT_EQ(hz.columnCount(), 3 + 5);
    int row = 2;
    while (row < hz.rowCount() && hz.cell(1, row) != newest[1]) ++row;
    ASSERT_LT(row, hz.rowCount());
    EXPECT_EQ(hz.cell(3, row), numbers::formatFloat("0.00", *numbers::parseFloat(newest[net]) / 10000.0)) << "the newest day's net, 万";
}

// A server that lies about a past day (a proxy in front of tdxsim), each lie in well-formed
// replies: the build and the saved replay of the day write no row and no file, name the
// day, the stock and why, and exit 1; the same build against the true server afterwards
// writes the day as the clean build did.
TEST_F(HistoryEndToEnd, ALyingServerWritesNoFalseDayAndARerunBuildsIt) {
    ASSERT_EQ(s_clean.exitCode, 0);
    // The Monday of the range: the Sunday before it has no bar to clash with.
    const auto monday = std::find_if(s_days.begin(), s_days.end(), [](std::uint32_t d) {
        return QDate::fromString(text(d), QStringLiteral("yyyyMMdd")).dayOfWeek() == 1;
    });
    ASSERT_NE(monday, s_days.end());
    const std::uint32_t day = *monday;
    const QString dayText = text(day);
    const std::string dayRows = "WHERE date = " + dayText.toStdString();
    const auto sunday = static_cast<std::uint32_t>(
        QDate::fromString(dayText, QStringLiteral("yyyyMMdd")).addDays(-1).toString(QStringLiteral("yyyyMMdd")).toUInt());
    // A stock that trades that day, of the smallest float: never among the build's probe.
    TextGrid directory(0, 0);
    ASSERT_TRUE(readTableFile(std::filesystem::path(s_folder->path().toStdString()) / "band.bin", directory,
                              TableReadMode::StopAtBlankRow)
                    .isOk());
    std::string quiet;
    double least = 1e300;
    for (int i = 0; i < directory.rowCount(); ++i) {
        const std::string code(directory.cell(kDirectoryCodeColumn, i));
        const double shares = numbers::parseFloat(directory.cell(kDirectoryFloatSharesColumn, i)).value_or(0);
        const Security* s = s_market->find(code[0] == '6' ? 1 : 0, code);
        if (ReplayRequestOfRow(directory, i) && s && !s_market->tradesOn(*s, day).empty() && shares < least)
            least = shares, quiet = code;
    }
    ASSERT_FALSE(quiet.empty());

    using Damage = DamagingProxy::Damage;
    struct Case {
        const char* what;
        Damage damage;
        DamagingProxy::Lie lie;
        std::string says;
    };
    const Case cases[] = {
        {"another day's ticks", Damage::OtherDate, {s_days.front(), 0, "", 0}, "the bar's"},
        {"one stock's ticks for every stock", Damage::OneStockForAll, {0, 0, "600489", 1}, "the bar's"},
        {"windows that always come back full", Damage::AlwaysFull, {}, "ticks pass the bar's"},
        {"half the records, the count to match", Damage::HalfRecords, {}, "the bar's"},
        {"the day's bar moved to another date", Damage::BarMoved, {day, sunday, "", 0}, "no bar that day, yet"},
        {"a stock that hangs up whenever it is asked", Damage::DropStock, {0, 0, quiet, 0},
         quiet + ": the connection was lost each of the 3 times it was asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(sampleFolder(folder));
        DamagingProxy proxy(s_server->port(), CMD_HISTORY_DEALS, c.damage, c.lie);
        QStringList build = args(folder, "build") + QStringList{QStringLiteral("--from"), dayText, QStringLiteral("--to"), dayText};
        build[build.indexOf(QStringLiteral("--port")) + 1] = QString::number(proxy.port());
        const CliRun lied = cli(build);
        const std::string said = lied.err.toStdString();
        EXPECT_EQ(lied.exitCode, 1) << said;
        EXPECT_NE(said.find(dayText.toStdString() + ": "), std::string::npos) << said;
        EXPECT_NE(said.find("stocks were not replayed whole ("), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_TRUE(lied.err.trimmed().split('\n').back().startsWith("tikvane-cli: 1 days were not written")) << said;
        EXPECT_TRUE(rowsOf(database(folder)).empty());

        QStringList replay = build.mid(2, 10) + QStringList{QStringLiteral("--date"), dayText, QStringLiteral("--save")};
        replay.prepend(QStringLiteral("replay"));
        const CliRun saved = cli(replay);
        EXPECT_EQ(saved.exitCode, 1) << saved.err.toStdString();
        EXPECT_TRUE(saved.err.contains("; nothing was saved") && saved.err.contains(QByteArray::fromStdString(c.says)))
            << saved.err.toStdString();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path().toStdString()) / "zijin"));
        EXPECT_TRUE(rowsOf(database(folder)).empty());

        build[build.indexOf(QStringLiteral("--port")) + 1] = QString::number(s_server->port());
        const CliRun rerun = cli(build);
        ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
        EXPECT_EQ(rowsOf(database(folder)), rowsOf(database(*s_folder), dayRows));
    }
}
