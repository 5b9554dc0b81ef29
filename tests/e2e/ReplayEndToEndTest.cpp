// SPDX-License-Identifier: GPL-3.0-or-later
// The whole market's fund-flow replay through tikvane-cli replay against tdxsim after the
// close: every eligible stock's flow columns against an independent booking of its whole
// day (a sample of them, the busiest and the directory's last stocks among it), the same
// table over 1, 4 and 8 connections, the saved full file read back, and a server lost
// half-way.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/ReferenceFlow.h"
#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "GpData.h"
#include "QuoteTable.h"
#include "ReplayModel.h"
#include "Responder.h"
#include "SyntheticMarket.h"
#include "TableFile.h"
#include "TradingDay.h"

namespace {

QStringList replayArgs(int port, const QString& folder) {
    return {QStringLiteral("replay"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
            QString::number(port), QStringLiteral("--folder"), folder, QStringLiteral("--interval"), QStringLiteral("0")};
}

}  // namespace

TEST(ReplayEndToEnd, EveryEligibleStockIsBookedAsItsTradesGiveAndTheSavedFileReadsBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess& server = SharedTdxsim();  // after the close: the whole day
    ASSERT_GT(server.port(), 0);
    const auto replay = [&](const char* connections, QStringList more) {
        QProcess cli;
        cli.start(BuildPath(TIKVANE_CLI_PATH), replayArgs(server.port(), folder.path()) +
                                                        QStringList{QStringLiteral("--connections"),
                                                                    QString::fromLatin1(connections), QStringLiteral("--tsv")} +
                                                        more);
        EXPECT_TRUE(cli.waitForFinished(600000));
        const QByteArray said = cli.readAllStandardError();
        EXPECT_EQ(cli.exitCode(), 0) << said.toStdString();
        return std::pair{cli.readAllStandardOutput(), said};
    };
    const auto [table, said] = replay("1", {QStringLiteral("--save")});
    // The last line: stocks, requests, trades and seconds.
    const QList<QByteArray> progress = said.trimmed().split('\n');
    ASSERT_GE(progress.size(), 2);
    const QByteArray summary = progress[progress.size() - 2];
    EXPECT_TRUE(summary.startsWith("replay: ") && summary.contains(" stocks, ") && summary.contains(" requests, ") &&
                summary.contains(" trades in "))
        << summary.toStdString();
    for (const char* connections : {"4", "8"})
        EXPECT_TRUE(replay(connections, {}).first == table) << "the same table over " << connections << " connections";
    QList<QByteArray> lines = table.split('\n');  // not trimmed: rows end in empty cells
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();

    const SyntheticMarket market(1, 20261211);
    TextGrid directory(0, 0);
    ASSERT_TRUE(readTableFile(std::filesystem::path(folder.path().toStdString()) / "band.bin", directory,
                              TableReadMode::StopAtBlankRow)
                    .isOk());
    ASSERT_EQ(lines.size(), directory.rowCount() + 1) << "the title row and a row for every stock";
    int checked = 0, eligible = 0, busy = 0;
    for (int i = 0; i < directory.rowCount(); ++i) {
        const QList<QByteArray> cells = lines[i + 1].split('\t');
        ASSERT_EQ(cells.size(), kQuoteColumnCount);
        ASSERT_EQ(cells[1].toStdString(), directory.cell(0, i));
        if (!ReplayRequestOfRow(directory, i)) {
            EXPECT_EQ(cells[135].toStdString(), "") << directory.cell(0, i) << " is not replayed";
            continue;
        }
        ++eligible;
        EXPECT_NE(cells[135].toStdString(), "") << directory.cell(0, i);
        // Every 40th stock, those of more than 6,000 trades, and the directory's last ones.
        const std::string code(directory.cell(0, i));
        SCOPED_TRACE(code);
        const Security* s = market.find(code[0] == '6' ? 1 : 0, code);
        ASSERT_NE(s, nullptr);
        const std::span<const Trade> day = market.tradesUntil(*s, Responder::kAfterClose);
        if (i % 40 != 0 && i < directory.rowCount() - 3 && day.size() <= 6000) continue;
        busy += day.size() > 6000;
        ReferenceRow reference(*numbers::parseFloat(cells[15].toStdString()));
        for (const Trade& t : day) reference.book({t.second, t.price * 10, t.volume, t.num, t.side});
        for (int c = 42; c < kQuoteColumnCount; ++c)
            ASSERT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        ++checked;
    }
    EXPECT_GT(eligible, 4000);
    EXPECT_GT(checked, 100);
    EXPECT_GT(busy, 0) << "stocks of more than 6,000 trades are booked whole";
    EXPECT_EQ(lines.back().split('\t').at(1).toStdString(), "999999");
    EXPECT_EQ(lines[lines.size() - 2].split('\t').at(1).toStdString(), "688995") << "the last stock is replayed too";

    // The saved full file is the table.
    TextGrid saved(0, 0);
    ASSERT_TRUE(readTableFile(TfrmAnalyzeModel::fullFile(folder.path().toStdString(), QDate::currentDate()), saved).isOk());
    ASSERT_EQ(saved.rowCount(), directory.rowCount() + 2);
    for (int r = 1; r < saved.rowCount(); r += 97) {
        const QList<QByteArray> cells = lines[r - 1].split('\t');
        for (int c = 0; c < kQuoteColumnCount; ++c) ASSERT_EQ(saved.cell(c, r), cells[c].toStdString()) << r << "," << c;
    }
    EXPECT_TRUE(std::filesystem::exists(TfrmAnalyzeModel::compactFile(folder.path().toStdString(), QDate::currentDate())));

    // tdxsim's own replay of the day, from which its analysis archive is built, is the
    // program's in every cell of every stock's row.
    const TextGrid own = ReplayOfDay(market, directory, 20261211);
    ASSERT_EQ(own.rowCount(), saved.rowCount());
    for (int r = 2; r < own.rowCount(); ++r)
        for (int c = 0; c < kQuoteColumnCount; ++c) ASSERT_EQ(own.cell(c, r), saved.cell(c, r)) << r << "," << c;
}

TEST(ReplayEndToEnd, AServerLostHalfWayEndsTheReplayWithAnError) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    auto server = std::make_unique<TdxsimProcess>(QStringList{QStringLiteral("--slow"), QStringLiteral("5")});
    QProcess cli;
    cli.start(BuildPath(TIKVANE_CLI_PATH), replayArgs(server->port(), folder.path()));
    QByteArray said;
    ASSERT_TRUE(pumpUntil([&] {
        cli.waitForReadyRead(10);
        said += cli.readAllStandardError();
        return said.contains("requests answered");
    })) << "the replay is under way";
    server.reset();
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1);
    said += cli.readAllStandardError();
    EXPECT_TRUE(said.contains("stocks were not replayed whole") && said.contains("连接中断")) << said.toStdString();
}

// A past day through --date: each sampled stock's flow columns are an independent booking
// of tdxsim's trades of that date, its price cells that day's bar; the files carry the
// date's name. A weekend fails with one line and saves nothing.
TEST(ReplayEndToEnd, APastDayIsBookedFromThatDaysTicksAndSavedUnderItsDate) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess& server = SharedTdxsim();
    ASSERT_GT(server.port(), 0);
    const SyntheticMarket market(1, 20261211);
    const std::vector<std::uint32_t>& history = market.historyDates();
    const std::uint32_t date = history[history.size() - 3];
    const auto replay = [&](const QString& day) {
        QProcess cli;
        cli.start(BuildPath(TIKVANE_CLI_PATH),
                  replayArgs(server.port(), folder.path()) + QStringList{QStringLiteral("--connections"), QStringLiteral("4"),
                                                                         QStringLiteral("--date"), day,
                                                                         QStringLiteral("--save"), QStringLiteral("--tsv")});
        EXPECT_TRUE(cli.waitForFinished(600000));
        return std::tuple{cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
    };
    const auto [code, table, said] = replay(QString::number(date));
    ASSERT_EQ(code, 0) << said.toStdString();
    const std::filesystem::path root = folder.path().toStdString();
    const QDate day = QDate::fromString(QString::number(date), QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(std::filesystem::exists(TfrmAnalyzeModel::compactFile(root, day)));
    EXPECT_TRUE(std::filesystem::exists(TfrmAnalyzeModel::fullFile(root, day)));

    TextGrid directory(0, 0);
    ASSERT_TRUE(readTableFile(root / "band.bin", directory, TableReadMode::StopAtBlankRow).isOk());
    const QList<QByteArray> lines = table.split('\n');
    int checked = 0, busy = 0;
    for (int i = 0; i < directory.rowCount(); ++i) {
        if (!ReplayRequestOfRow(directory, i)) continue;
        const std::string stock(directory.cell(0, i));
        const Security* s = market.find(stock[0] == '6' ? 1 : 0, stock);
        ASSERT_NE(s, nullptr);
        const std::vector<Trade> trades = market.tradesOn(*s, date);
        if (i % 60 != 0 && trades.size() <= 6000) continue;
        SCOPED_TRACE(stock);
        busy += trades.size() > 6000;
        const QList<QByteArray> cells = lines[i + 1].split('\t');
        ASSERT_EQ(cells[1].toStdString(), stock);
        ReferenceRow reference(*numbers::parseFloat(cells[15].toStdString()));
        for (const Trade& t : trades) reference.book({t.second, t.price * 10, t.volume, 0, t.side});
        for (int c = 42; c < kQuoteColumnCount; ++c) ASSERT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        const DayBar bar = barOfTrades(date, trades);
        EXPECT_EQ(cells[4].toStdString(), numbers::formatFixed(bar.close / 100.0, 2));
        EXPECT_EQ(cells[9].toStdString(), numbers::formatFixed(bar.open / 100.0, 2));
        EXPECT_EQ(cells[12].toStdString(), numbers::formatFixed(market.closeOn(*s, history[history.size() - 4]) / 100.0, 2));
        ++checked;
    }
    EXPECT_GT(checked, 60);
    EXPECT_GT(busy, 0) << "stocks of more than 6,000 trades are booked whole";

    // A Saturday fails before anything is asked (a day the server has nothing of:
    // Replay.APastDayIsBookedFromItsHistoryTicksAndPricedFromItsBar).
    for (const QString& other : {QStringLiteral("20261212")}) {
        const auto [failed, out, why] = replay(other);
        EXPECT_EQ(failed, 1);
        const QByteArray last = why.trimmed().split('\n').back();
        EXPECT_TRUE(last.startsWith("tikvane-cli: ") && last.contains(other.toLatin1())) << why.toStdString();
        EXPECT_FALSE(std::filesystem::exists(TfrmAnalyzeModel::fullFile(
            root, QDate::fromString(other, QStringLiteral("yyyyMMdd")))));
    }
}

// A past day's bar is found in one request however far back the day lies: a replay of a
// day five years back asks for as many day lines as one of last week, one request a stock.
TEST(ReplayEndToEnd, ADayFiveYearsBackCostsOneDayLineRequestAStock) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    const std::filesystem::path root = folder.path().toStdString();
    // Every 150th stock of the directory.
    TextGrid band(0, 0);
    ASSERT_TRUE(readTableFile(root / "band.bin", band).isOk());
    std::vector<TextGrid::Row> kept;
    for (int r = 0; r < band.rowCount(); r += 150) kept.push_back(band.row(r));
    band.replaceCells(band.columnCount(), std::move(kept));
    ASSERT_TRUE(writeTableFile(band, root / "band.bin").isOk());
    const SyntheticMarket market(1, 20261211);
    TdxsimProcess& server = SharedTdxsim();
    for (const std::uint32_t date : {20261204u, 20211110u}) {
        SCOPED_TRACE(date);
        QProcess cli;
        cli.start(BuildPath(TIKVANE_CLI_PATH), replayArgs(server.port(), folder.path()) +
                                                    QStringList{QStringLiteral("--date"), QString::number(date)});
        ASSERT_TRUE(cli.waitForFinished(600000));
        const QByteArray said = cli.readAllStandardError();
        ASSERT_EQ(cli.exitCode(), 0) << said.toStdString();
        // "replay: N stocks, R requests, ...": R less each stock's tick windows (the newest,
        // and one more for each full one) is the day-line requests.
        const QByteArray summary = said.mid(said.lastIndexOf("replay: "));
        const int stocks = summary.mid(8).split(' ').front().toInt();
        const int requests = summary.mid(summary.indexOf(" stocks, ") + 9).split(' ').front().toInt();
        int windows = 0, replayed = 0;
        for (int i = 0; i < band.rowCount(); ++i) {
            if (!ReplayRequestOfRow(band, i)) continue;
            ++replayed;
            const std::string code(band.cell(0, i));
            const std::size_t trades = market.tradesOn(*market.find(code[0] == '6' ? 1 : 0, code), date).size();
            windows += trades > 0 ? static_cast<int>(trades / TfrmAnalyzeModel::kWindow) + 1 : 0;
        }
        ASSERT_EQ(stocks, replayed);
        ASSERT_GT(stocks, 20);
        EXPECT_EQ(requests - windows, stocks) << summary.toStdString();
    }
}
