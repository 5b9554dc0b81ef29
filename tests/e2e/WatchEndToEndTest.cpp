// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time core against tdxsim at a fixed clock: after the first tick refresh cycle
// the watch list's flow columns are what the day's trades give, computed here on their
// own from tdxsim --ground-truth, and tikvane-cli watch prints the same rows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>

#include "../support/BlackHole.h"
#include "../support/PortKeeper.h"
#include "../support/ReferenceFlow.h"
#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "FlowDatabase.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "StartModel.h"
#include "TableFile.h"
#include "WatchListModel.h"

namespace {

// Starts the command asynchronously and hands back the same QProcess, so a caller can chain
// waitForFinished on it; the caller owns the process. `--seconds` bounds the run, `--every 60`
// sets the repeat interval, and `--tsv` makes each printed row tab-separated.
QProcess* runWatch(QProcess& cli, int port, const QString& folder, int seconds) {
    cli.start(BuildPath(TIKVANE_CLI_PATH),
              {QStringLiteral("watch"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
               QString::number(port), QStringLiteral("--folder"), folder, QStringLiteral("--seconds"),
               QString::number(seconds), QStringLiteral("--every"), QStringLiteral("60"), QStringLiteral("--tsv")});
    return &cli;
}

// The last six lines of watch --tsv: the title row and the five watch-list rows.
std::vector<QList<QByteArray>> tsvRows(QProcess& cli) {
    // Trimming drops the final newline, so the last element is the last row rather than an empty
    // string. With fewer than six lines, std::max keeps the start at 0 and all of them are
    // returned; the callers' size checks then fail.
    QList<QByteArray> lines = cli.readAllStandardOutput().trimmed().split('\n');
    std::vector<QList<QByteArray>> rows;
    for (const QByteArray& line : lines.mid(std::max<qsizetype>(0, lines.size() - 6))) rows.push_back(line.split('\t'));
    return rows;
}

// Members are built in declaration order, so tdxsim is already running, with its clock at 14:30,
// before SetUp runs. Each test reads `truth[code]` with operator[], so a row whose code is not
// among the five gets a new empty vector and fails the size checks.
struct WatchEndToEnd : ::testing::Test {
    QTemporaryDir folder;
    TdxsimProcess server{{QStringLiteral("--at"), QStringLiteral("14:30")}};
    std::map<std::string, std::vector<GroundTruthTrade>> truth;

    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
        // Each code's ground truth is taken at the same 14:30 clock as the server, so it holds the
        // same trades the server has handed out by then.
        for (const char* code : {"002155", "600489", "600030", "600111", "000630"}) truth[code] = groundTruth(code, "14:30");
    }
};

}  // namespace

TEST_F(WatchEndToEnd, FirstRefreshCycleMatchesTheGroundTruth) {
    MainModel model;
    // The lambda gives every text a width of 7 per character.
    model.InitTables(140, [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
    TfrmStockModel watchList(folder.path().toStdString());
    // This fills the quote table's watch-list rows from the sample folder written in SetUp; the
    // grid rows read below come from here.
    ASSERT_TRUE(watchList.btnLoadClick(model.quote).isOk());
    RealTimeSession session(model);
    // The port has to be set before start(), because the session connects with whatever the client
    // holds at that point.
    session.client().Port = server.port();
    session.start();
    model.LoginFlag = true;
    ASSERT_TRUE(LoginStep03(model, session.client()));

    TextGrid& grid = model.quote.SGStock;
    // The whole day so far, however busy the stock.
    const auto expectedCount = [&](int row) { return truth[std::string(grid.cell(1, row))].size(); };
    model.TickRefreshCounter = 100;  // as selecting a row does: the cycle runs on the next tick
    // Waits until every watch row has both parts: the flow count has reached the whole day, and
    // column 4, the snapshot price, is filled. Either part alone would let a half-done cycle pass.
    ASSERT_TRUE(pumpUntil([&] {
        for (int row = 2; row <= 6; ++row)
            if (grid.cell(135, row) != std::to_string(expectedCount(row)) || grid.cell(4, row).empty()) return false;
        return true;
    }));

    for (int row = 2; row <= 6; ++row) {
        const std::string code(grid.cell(1, row));
        SCOPED_TRACE(code);
        const std::vector<GroundTruthTrade>& day = truth[code];
        ASSERT_GT(day.size(), 1000u);
        ReferenceRow reference(*numbers::parseFloat(grid.cell(15, row)));
        // Because expectedCount is the whole truth size, the start index works out to 0. With
        // 4,000 trades, i runs from 0 to 3999, so the reference books every trade in order.
        for (std::size_t i = day.size() - expectedCount(row); i < day.size(); ++i) reference.book(day[i]);
        // From column 42 on, the cells must match the reference text exactly. ASSERT stops at the
        // first bad column of a row, so one wrong figure is not followed by a cascade of others.
        for (int c = 42; c < kQuoteColumnCount; ++c) ASSERT_EQ(grid.cell(c, row), reference.text(c)) << "column " << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(grid.cell(c, row), reference.text(c)) << "column " << c;

        // The snapshot columns: the day's trades up to the clock.
        int high = 0, low = INT32_MAX;
        long long volume = 0;
        for (const GroundTruthTrade& t : day) {
            high = std::max(high, t.price);
            low = std::min(low, t.price);
            volume += t.volume;
        }
        // Ground-truth prices are in thousandths: a price of 12340 prints as "12.34". Column 4 is
        // the last trade, 9 the first, 10 the high, 11 the low and 13 the summed volume.
        EXPECT_EQ(grid.cell(4, row), numbers::formatFixed(day.back().price / 1000.0, 2));
        EXPECT_EQ(grid.cell(9, row), numbers::formatFixed(day.front().price / 1000.0, 2));
        EXPECT_EQ(grid.cell(10, row), numbers::formatFixed(high / 1000.0, 2));
        EXPECT_EQ(grid.cell(11, row), numbers::formatFixed(low / 1000.0, 2));
        EXPECT_EQ(grid.cell(13, row), VolumeText(static_cast<double>(volume)));
    }

    // The same server and clock through tikvane-cli watch: the same rows.
    QProcess cli;
    // The run lasts eight seconds against the same server and clock as the in-process model above,
    // so both should have booked the same trades.
    ASSERT_TRUE(runWatch(cli, server.port(), folder.path(), 8)->waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Six lines are expected: the title row first, then the five watch rows.
    const std::vector<QList<QByteArray>> lines = tsvRows(cli);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].at(135).toStdString(), QuoteColumnTitle(135));
    for (int row = 2; row <= 6; ++row) {
        const QList<QByteArray>& cells = lines[row - 1];
        ASSERT_EQ(cells.size(), kQuoteColumnCount);
        for (int c = 0; c < kQuoteColumnCount; ++c)
            EXPECT_EQ(cells[c].toStdString(), grid.cell(c, row)) << "row " << row << " column " << c;
    }
}

// The 40-second run leaves room for every row to be served even though the slow server answers
// fewer requests than the loop sends.
TEST_F(WatchEndToEnd, BehindASlowServerEveryRowGetsItsQuoteAndItsFlows) {
    // 150 ms a reply: fewer requests are answered each second than the polling loop asks for.
    TdxsimProcess slow({QStringLiteral("--at"), QStringLiteral("14:30"), QStringLiteral("--slow"), QStringLiteral("150")});
    QProcess cli;
    ASSERT_TRUE(runWatch(cli, slow.port(), folder.path(), 40)->waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const std::vector<QList<QByteArray>> lines = tsvRows(cli);
    ASSERT_EQ(lines.size(), 6u);
    // Starting at 1 skips the title line. Each row is checked against its own code's truth, so
    // this holds even if the rows come out in a different order than in the grid.
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const QList<QByteArray>& cells = lines[r];
        ASSERT_EQ(cells.size(), kQuoteColumnCount);
        const std::string code = cells[1].toStdString();
        SCOPED_TRACE(code);
        const std::vector<GroundTruthTrade>& day = truth[code];
        ASSERT_FALSE(day.empty());
        EXPECT_EQ(cells[4].toStdString(), numbers::formatFixed(day.back().price / 1000.0, 2));
        ReferenceRow reference(*numbers::parseFloat(cells[15].toStdString()));
        // Each row books the day's whole truth, so the slow server must not have cost any trades.
        for (const GroundTruthTrade& t : day) reference.book(t);
        for (int c = 42; c < kQuoteColumnCount; ++c) ASSERT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
    }
}

// After the close the watch, the replay and the history give every watched stock the same
// figures: each books the whole day's trades with the same rules.
TEST(WatchAfterTheClose, TheWatchedFlowsAreTheReplaysAndTheHistorysRows) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    const std::filesystem::path root = folder.path().toStdString();
    // The directory of the five watched stocks only, so the replay is short.
    const std::vector<std::string> watched{"002155", "600489", "600030", "600111", "000630"};
    TextGrid band(0, 0);
    ASSERT_TRUE(readTableFile(root / "band.bin", band).isOk());
    // Only directory rows whose first cell is one of the watched codes are kept. Checking the
    // count against `watched` below catches a code that is absent from the directory.
    std::vector<TextGrid::Row> rows;
    for (int r = 0; r < band.rowCount(); ++r)
        if (std::ranges::find(watched, std::string(band.cell(0, r))) != watched.end()) rows.push_back(band.row(r));
    ASSERT_EQ(rows.size(), watched.size());
    // Writing this five-row directory back over band.bin means both the watch and the replay below
    // read only these stocks.
    band.replaceCells(band.columnCount(), std::move(rows));
    ASSERT_TRUE(writeTableFile(band, root / "band.bin").isOk());
    TdxsimProcess& server = SharedTdxsim();  // after the close: the whole day
    const QString port = QString::number(server.port());
    // Only lines with exactly kQuoteColumnCount cells go into the map, keyed by column 1. A later
    // line for the same code overwrites an earlier one, so if the watch prints several tables, its
    // last row for each code wins.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(BuildPath(TIKVANE_CLI_PATH), args);
        EXPECT_TRUE(p.waitForFinished(600000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::map<std::string, QList<QByteArray>> byCode;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> cells = line.split('\t');
            if (cells.size() == kQuoteColumnCount) byCode[cells[1].toStdString()] = cells;
        }
        return byCode;
    };
    // Three seconds is enough here: after the close, the first cycle already books the whole day.
    const auto watch = run({QStringLiteral("watch"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                            port, QStringLiteral("--folder"), folder.path(), QStringLiteral("--seconds"), QStringLiteral("3"),
                            QStringLiteral("--every"), QStringLiteral("60"), QStringLiteral("--tsv")});
    // With `--save` the replay writes the day into the flow database that is opened next; without
    // it, `days` below would be empty.
    const auto replay = run({QStringLiteral("replay"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                             port, QStringLiteral("--folder"), folder.path(), QStringLiteral("--save"), QStringLiteral("--tsv")});
    std::unique_ptr<FlowDatabase> db;
    ASSERT_TRUE(FlowDatabase::open(FlowDatabase::file(root), db, FlowAccess::Read).isOk());
    std::vector<std::uint32_t> days;
    ASSERT_TRUE(db->days(days).isOk());
    // One day only: the replay's save is the database's only entry, so days[0] is the day being
    // compared.
    ASSERT_EQ(days.size(), 1u) << "the saved replay is the day of the history";
    std::vector<FlowRow> history;
    ASSERT_TRUE(db->day(days[0], history).isOk());
    ASSERT_EQ(history.size(), watched.size());
    // Each history row must have a matching row in both the watch and the replay output, and those
    // two outputs must agree byte for byte on the flow columns and on columns 5, 6 and 7.
    for (const FlowRow& row : history) {
        SCOPED_TRACE(row.code);
        ASSERT_TRUE(watch.contains(row.code) && replay.contains(row.code));
        const QList<QByteArray>& watchedRow = watch.at(row.code);
        const QList<QByteArray>& replayed = replay.at(row.code);
        for (int c = 42; c < kQuoteColumnCount; ++c) EXPECT_EQ(watchedRow[c], replayed[c]) << "column " << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(watchedRow[c], replayed[c]) << "column " << c;
        // Each flow column whose table column is 42 or above is checked as a number: the stored
        // value must equal the watched cell's text parsed back.
        for (std::size_t k = 0; k < FlowColumns().size(); ++k) {
            const FlowColumn& column = FlowColumns()[k];
            if (column.tableColumn < 42) continue;  // the price cells: the replay's from the day's bar
            EXPECT_EQ(row.values[k], *numbers::parseFloat(watchedRow[column.tableColumn].toStdString())) << column.name;
        }
    }
}

TEST_F(WatchEndToEnd, AServerThatSwallowsARequestIsLeftAndTheQuotesGoOn) {
    // Login takes the six directory batches; the twelfth request is a poll after it.
    TdxsimProcess swallowing({QStringLiteral("--at"), QStringLiteral("14:30"), QStringLiteral("--swallow"),
                              QStringLiteral("12")});
    MainModel model;
    model.InitTables(140, [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
    TfrmStockModel watchList(folder.path().toStdString());
    ASSERT_TRUE(watchList.btnLoadClick(model.quote).isOk());
    RealTimeSession session(model);
    TTDXManager& client = session.client();
    client.Port = swallowing.port();
    int lost = 0;
    // The original disconnect handler is copied and called from the wrapper. Counting losses this
    // way leaves the client's own reconnection in place, and it is installed before start() so the
    // first loss is seen.
    const auto reconnect = client.OnDisConnected;
    client.OnDisConnected = [&] {
        ++lost;
        reconnect();
    };
    session.start();
    model.LoginFlag = true;
    ASSERT_TRUE(LoginStep03(model, client));
    QElapsedTimer sinceLogin;
    sinceLogin.start();
    TextGrid& grid = model.quote.SGStock;
    // Only the reply time-out can close the silent connection, which is why the elapsed check
    // below allows 500 ms of slack under the 10 s.
    ASSERT_TRUE(pumpUntil([&] { return lost == 1; }, 60000)) << "the silent connection is closed";
    EXPECT_GE(sinceLogin.elapsed(), 9500) << "after the reply's time-out of 10 s";
    // Clearing the price of grid row 6 and waiting for it to come back shows that snapshots arrive
    // over the new connection, not just that the socket reconnected.
    grid.setCell(4, 6, "");
    ASSERT_TRUE(pumpUntil([&] { return !grid.cell(4, 6).empty(); }, 60000)) << "snapshots come again";
    EXPECT_TRUE(client.Connected());
    // A count of exactly one means the new connection did not also time out while the quotes went
    // on.
    EXPECT_EQ(lost, 1);
}

// BlackHole accepts no connection and sends nothing back, so only the client's own connect
// time-out can end the attempt.
TEST(WatchCommand, AHostThatDropsPacketsFailsAfterTheConnectTimeOut) {
    BlackHole hole;
    QProcess cli;
    QElapsedTimer took;
    took.start();
    cli.start(BuildPath(TIKVANE_CLI_PATH), {QStringLiteral("watch"), QStringLiteral("--host"),
                                                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                                 QString::number(hole.port()), QStringLiteral("--seconds"),
                                                 QStringLiteral("1")});
    ASSERT_TRUE(cli.waitForFinished(120000));
    // 4500 ms leaves half a second of slack under the 5 s time-out.
    EXPECT_GE(took.elapsed(), 4500) << "the connect waits its 5 s";
    EXPECT_EQ(cli.exitCode(), 1);
    const QString said = QString::fromUtf8(cli.readAllStandardError()).trimmed();
    EXPECT_TRUE(said.startsWith(QStringLiteral("tikvane-cli: cannot connect to 127.0.0.1:%1: ").arg(hole.port()))) << said.toStdString();
    // Once the output is trimmed, containing no newline means the error is exactly one line.
    EXPECT_FALSE(said.contains(QLatin1Char('\n')));
}

TEST(WatchCommand, ATimeOutPrintsTheMessageAndFails) {
    // The stalled server accepts the connection but never sends the directory, so the run fails on
    // the 10 s wait that the message names.
    TdxsimProcess stalled({QStringLiteral("--stall")});
    QProcess cli;
    cli.start(BuildPath(TIKVANE_CLI_PATH), {QStringLiteral("watch"), QStringLiteral("--host"),
                                                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                                 QString::number(stalled.port()), QStringLiteral("--seconds"),
                                                 QStringLiteral("1")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardError()).trimmed(),
              QStringLiteral("tikvane-cli: 127.0.0.1:%1 sent no stock directory within 10 s").arg(stalled.port()));

    // Nobody listening: the system's reason.
    const ClosedPort closed;
    const int port = closed.port();
    QProcess refused;
    refused.start(BuildPath(TIKVANE_CLI_PATH), {QStringLiteral("watch"), QStringLiteral("--host"),
                                                     QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                                     QString::number(port), QStringLiteral("--seconds"), QStringLiteral("1")});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    const QString said = QString::fromUtf8(refused.readAllStandardError()).trimmed();
    EXPECT_TRUE(said.startsWith(QStringLiteral("tikvane-cli: cannot connect to 127.0.0.1:%1: ").arg(port))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("Connection refused"))) << said.toStdString();
}

TEST_F(WatchEndToEnd, ChartsAreDrawnFromTheCommandLine) {
    // As under cron or ssh: no runtime folder; errors stay one line.
    const auto cli = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(environment);
        p.start(BuildPath(TIKVANE_CLI_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const QString port = QString::number(server.port()), dir = folder.path();
    // The kline runs below get only `--folder`, no host, so they draw from files under it. 600489
    // is fetched here, while 600030 never is and has no day file.
    ASSERT_EQ(cli({QStringLiteral("days"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                   port, QStringLiteral("--folder"), dir, QStringLiteral("600489")})
                  .first,
              0);
    const QString kline = dir + QStringLiteral("/k.png"), minute = dir + QStringLiteral("/m.png");
    EXPECT_EQ(cli({QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600489"), QStringLiteral("--folder"),
                   dir, QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"), QStringLiteral("480"),
                   QStringLiteral("--bar-width"), QStringLiteral("4"), QStringLiteral("--out"), kline})
                  .first,
              0);
    // A kline chart takes the requested width and height exactly.
    EXPECT_EQ(QImage(kline).size(), QSize(640, 480));
    EXPECT_EQ(cli({QStringLiteral("chart"), QStringLiteral("minute"), QStringLiteral("600489"), QStringLiteral("--host"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port, QStringLiteral("--folder"), dir,
                   QStringLiteral("--out"), minute})
                  .first,
              0);
    // Without size options, the minute chart comes out 800 by 400.
    EXPECT_EQ(QImage(minute).size(), QSize(800, 400));
    const auto missing = cli({QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600030"),
                              QStringLiteral("--folder"), dir});
    // Every failure must exit with code 1 and print exactly one newline-terminated line that
    // contains the expected phrase.
    const auto oneLine = [](const std::pair<int, QString>& r, const char* says) {
        EXPECT_EQ(r.first, 1) << says;
        EXPECT_EQ(r.second.count(QLatin1Char('\n')), 1) << r.second.toStdString();
        EXPECT_TRUE(r.second.contains(QString::fromUtf8(says))) << r.second.toStdString();
    };
    oneLine(missing, "no day file");
    oneLine(cli({QStringLiteral("chart"), QStringLiteral("minute"), QStringLiteral("123456"), QStringLiteral("--host"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port, QStringLiteral("--folder"), dir}),
            "no minute lines for 123456");
    // An empty day file is an error; one cut inside a record is drawn from its whole days.
    const std::filesystem::path data = folder.path().toStdString() + "/data";
    { std::ofstream(data / "600111.dat", std::ios::binary); }
    oneLine(cli({QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600111"), QStringLiteral("--folder"), dir}),
            "600111.dat holds no whole day");
    // The copy is cut 10 bytes short of 600489's day file, leaving a partial last record. The
    // chart still succeeds with exit code 0, and the only output is the single warning line
    // checked below.
    std::filesystem::copy_file(data / "600489.dat", data / "600030.dat");
    std::filesystem::resize_file(data / "600030.dat", std::filesystem::file_size(data / "600489.dat") - 10);
    const auto cut = cli({QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600030"),
                          QStringLiteral("--folder"), dir, QStringLiteral("--out"), kline});
    EXPECT_EQ(cut.first, 0);
    EXPECT_EQ(cut.second, QString::fromStdString("tikvane-cli: " + (data / "600030.dat").string() +
                                                 " is cut inside a record: its last 42 bytes are left out\n"));
    // A wrong size names the range; an index's minute lines give the index chart.
    const auto narrow = cli({QStringLiteral("chart"), QStringLiteral("kline"), QStringLiteral("600489"),
                             QStringLiteral("--width"), QStringLiteral("0")});
    // A bad option value exits with code 2, apart from the code 1 of the failures above, and the
    // message names the allowed range.
    EXPECT_EQ(narrow.first, 2);
    EXPECT_TRUE(narrow.second.startsWith(QStringLiteral("tikvane-cli: --width 0: a whole number from 100 to 10000")))
        << narrow.second.toStdString();
    const auto index = cli({QStringLiteral("chart"), QStringLiteral("minute"), QStringLiteral("999999"),
                            QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port,
                            QStringLiteral("--folder"), dir, QStringLiteral("--out"), minute});
    // An index chart succeeds with nothing on standard error.
    EXPECT_EQ(index.first, 0) << index.second.toStdString();
    EXPECT_EQ(index.second, QString());
    EXPECT_EQ(QImage(minute).size(), QSize(800, 400));
    // A past day's minute chart, however far back; one before the server's history fails.
    const auto pastDay = [&](const char* date) {
        return cli({QStringLiteral("chart"), QStringLiteral("minute"), QStringLiteral("600489"), QStringLiteral("--host"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port, QStringLiteral("--folder"), dir,
                    QStringLiteral("--date"), QString::fromLatin1(date), QStringLiteral("--out"), kline});
    };
    // Each run first removes the old image, so the size check can only pass if this run wrote the
    // file.
    for (const char* day : {"20261210", "20211110"}) {  // the day before, and five years back
        QFile::remove(kline);
        EXPECT_EQ(pastDay(day).first, 0) << day;
        EXPECT_EQ(QImage(kline).size(), QSize(800, 400)) << day;
    }
    // A date before the server's history fails with one line that names both the stock and the
    // date.
    oneLine(pastDay("20100104"), "has no minute lines of 600489 on 20100104");
}

// The server goes away mid-watch and comes back on its port later: the watch says the
// connection broke, marks its rows as stale, and finds the server again.
TEST(WatchCommand, AServerThatComesBackIsFoundAgain) {
    TdxsimProcess server({QStringLiteral("--at"), QStringLiteral("14:30")});
    ASSERT_GT(server.port(), 0);
    // The watch is pointed at the relay's port, not the server's, so dropping and restoring the
    // relay stands in for the server going away and coming back on the same port.
    Relay relay(server.port());
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    QProcess cli;
    // No `--seconds` is given, so the watch runs until it is terminated below; `--every 1`
    // reprints every second so changes show up quickly.
    cli.start(BuildPath(TIKVANE_CLI_PATH),
              {QStringLiteral("watch"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
               QString::number(relay.port()), QStringLiteral("--folder"), folder.path(), QStringLiteral("--every"),
               QStringLiteral("1")});
    QByteArray out, err;
    // Both streams are drained every 10 ms into `out` and `err`, and the predicate sees everything
    // printed so far, for up to 60 s.
    const auto readUntil = [&](const auto& done) {
        return pumpUntil([&] {
            cli.waitForReadyRead(10);
            out += cli.readAllStandardOutput();
            err += cli.readAllStandardError();
            return done();
        }, 60000);
    };
    // The table printed last: its first line, and the line before it.
    const auto lastTable = [&](qsizetype from) {
        const QList<QByteArray> lines = out.mid(from).split('\n');
        qsizetype header = lines.size() - 1;
        while (header > 0 && !lines[header].startsWith("代 码")) --header;
        return std::pair{header > 0 ? lines[header - 1] : QByteArray(), header + 1 < lines.size() ? lines[header + 1] : QByteArray()};
    };
    ASSERT_TRUE(readUntil([&] { return out.contains("600489"); })) << err.toStdString();
    relay.goAway();
    // Both signs are awaited: the reconnecting notice on standard error, and the stale-rows marker
    // printed above a table on standard output.
    ASSERT_TRUE(readUntil([&] { return err.contains("连接中断, 正在重连…") && out.contains("(连接中断, 以下为 "); }))
        << "stale rows say so: " << err.toStdString();
    relay.comeBack();
    ASSERT_TRUE(readUntil([&] { return err.contains("已重新连接"); })) << err.toStdString();
    // Later tables are looked for only in output printed after the reconnect message, so tables
    // marked stale earlier cannot satisfy the check.
    const qsizetype reconnected = out.size();
    ASSERT_TRUE(readUntil([&] {
        const auto [before, first] = lastTable(reconnected);
        // A fresh table has no stale marker above its header, and its first row is one of the
        // watched stocks.
        return !before.startsWith("(连接中断") && (first.contains("002155") || first.contains("600489"));
    })) << "the rows after the reconnect are fresh";
    cli.terminate();  // as Ctrl-C
    ASSERT_TRUE(cli.waitForFinished(60000));
    // Terminating ends the watch normally with exit code 0, not as a failure.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
}
