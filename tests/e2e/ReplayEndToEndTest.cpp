// SPDX-License-Identifier: GPL-3.0-or-later
// The whole market's fund-flow replay through tikvane-cli replay against tdxsim after the
// close: every eligible stock's flow columns against an independent booking of its
// latest 6,000 trades (a sample of them, the directory's last stocks among it), the saved
// full file read back, and a server lost half-way.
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

namespace {

QStringList replayArgs(int port, const QString& folder) {
    return {QStringLiteral("replay"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
            QString::number(port), QStringLiteral("--folder"), folder, QStringLiteral("--interval"), QStringLiteral("0")};
}

}  // namespace

TEST(ReplayEndToEnd, EveryEligibleStockIsBookedAsItsTradesGiveAndTheSavedFileReadsBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess server;  // after the close: the whole day
    ASSERT_GT(server.port(), 0);
    QProcess cli;
    cli.start(QStringLiteral(TIKVANE_CLI_PATH), replayArgs(server.port(), folder.path()) +
                                                    QStringList{QStringLiteral("--save"), QStringLiteral("--tsv")});
    ASSERT_TRUE(cli.waitForFinished(600000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QList<QByteArray> lines = cli.readAllStandardOutput().split('\n');  // not trimmed: rows end in empty cells
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();

    const SyntheticMarket market(1, 20261211);
    TextGrid directory(0, 0);
    ASSERT_TRUE(readTableFile(std::filesystem::path(folder.path().toStdString()) / "band.bin", directory,
                              TableReadMode::StopAtBlankRow)
                    .isOk());
    ASSERT_EQ(lines.size(), directory.rowCount() + 1) << "the title row and a row for every stock";
    int checked = 0, eligible = 0;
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
        // Every 40th stock, and the directory's last ones.
        if (i % 40 != 0 && i < directory.rowCount() - 3) continue;
        const std::string code(directory.cell(0, i));
        SCOPED_TRACE(code);
        const Security* s = market.find(code[0] == '6' ? 1 : 0, code);
        ASSERT_NE(s, nullptr);
        const std::span<const Trade> day = market.tradesUntil(*s, Responder::kAfterClose);
        ReferenceRow reference(*numbers::parseFloat(cells[15].toStdString()));
        for (std::size_t t = day.size() - std::min<std::size_t>(6000, day.size()); t < day.size(); ++t)
            reference.book({day[t].second, day[t].price * 10, day[t].volume, day[t].num, day[t].side});
        for (int c = 42; c < kQuoteColumnCount; ++c)
            ASSERT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(cells[c].toStdString(), reference.text(c)) << "column " << c;
        ++checked;
    }
    EXPECT_GT(eligible, 4000);
    EXPECT_GT(checked, 100);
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
    cli.start(QStringLiteral(TIKVANE_CLI_PATH), replayArgs(server->port(), folder.path()));
    QByteArray said;
    ASSERT_TRUE(pumpUntil([&] {
        cli.waitForReadyRead(10);
        said += cli.readAllStandardError();
        return said.contains("requests answered");
    }, 30000)) << "the replay is under way";
    server.reset();
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1);
    said += cli.readAllStandardError();
    EXPECT_TRUE(said.contains("stocks were not replayed whole") && said.contains("stopped answering")) << said.toStdString();
}
