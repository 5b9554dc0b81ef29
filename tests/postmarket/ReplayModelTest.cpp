// SPDX-License-Identifier: GPL-3.0-or-later
// The fund-flow replay's model against tdxsim's market after the close, served in-process
// on 127.0.0.1: which stocks are asked for and how, whole days booked whatever the number
// of connections, a lost connection, the sort, and the two saved files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <thread>

#include "../support/DamagingProxy.h"
#include "../support/ReferenceFlow.h"
#include "../support/ScriptedServer.h"
#include "GpData.h"
#include "IniFile.h"
#include "MainModel.h"
#include "QuoteClient.h"
#include "QuotePool.h"
#include "RealTimeSession.h"
#include "SampleData.h"
#include "ReplayModel.h"
#include "Responder.h"
#include "Server.h"
#include "StartModel.h"
#include "StockDirectory.h"
#include "SyntheticMarket.h"
#include "TableFile.h"
#include "WatchListModel.h"

namespace {

TCallBackStockInfo stock(const char* code) {
    TCallBackStockInfo info{};
    std::memcpy(info.Code, code, 6);
    return info;
}

std::vector<TTDX_DEALInfo> deals(int n, int volume) {
    std::vector<TTDX_DEALInfo> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TTDX_DEALInfo& d = out[static_cast<std::size_t>(i)];
        d.Time = static_cast<std::uint16_t>(9 * 60 + 31 + i);
        d.Price = 10000;  // 10 yuan
        d.Volume = volume * (1 + i % 3);
        d.Side = static_cast<std::uint16_t>(i % 3);
    }
    return out;
}

// tdxsim's market after the close, served on a free port of 127.0.0.1 for the suite.
struct Market {
    SyntheticMarket market{1, 20261211};
    Responder responder{market};
    Server server{responder, SimClock::at(Responder::kAfterClose), FaultModes{}};
    std::thread accepting;
    Market() {
        EXPECT_TRUE(server.listen("127.0.0.1", 0).isOk());
        accepting = std::thread([this] { server.run(); });
    }
    ~Market() {
        server.stop();
        accepting.join();
    }
    std::vector<Trade> day(const char* code) const {
        return market.tradesOn(*market.find(code[0] == '6' ? 1 : 0, code), 20261211);
    }
};

struct Replay : ::testing::Test {
    static inline Market* served = nullptr;
    static void SetUpTestSuite() { served = new Market; }
    static void TearDownTestSuite() {
        delete served;
        served = nullptr;
    }

    QTemporaryDir folder;
    MainModel main;
    std::optional<TfrmStockModel> directory;
    std::optional<RealTimeSession> session;
    std::optional<TfrmAnalyzeModel> replay;
    std::filesystem::path root() const { return folder.path().toStdString(); }

    Replay() {
        main.InitTables(140, [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
        TextGrid band(8, 0);
        const char* rows[][8] = {
            {"000001", "深发展A", "SFZA", "5.2", "", "", "", "98000"},
            {"999999", "上证指数", "SZZS", "", "", "", "", ""},
            {"600489", "中金黄金", "ZJHJ", "3.1", "", "", "", "5000"},
            {"600030", "中信证券", "ZXZQ", "4.2", "", "", "", "0"},    // no float shares
            {"300750", "宁德时代", "NDSD", "", "", "", "", "1200"},    // no band value
            {"900901", "云赛B股", "YSBG", "2.0", "", "", "", "300"},   // another first digit
            {"002155", "辰州矿业", "CZKY", "6.5", "", "", "", "52000"},
            {"600111", "包钢稀土", "BGXT", "4.0", "", "", "", "36000"},  // the last row
        };
        band.setRowCount(8);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) band.setCell(c, r, rows[r][c]);
        EXPECT_TRUE(writeTableFile(band, root() / "band.bin").isOk());
        directory.emplace(root());
        EXPECT_TRUE(directory->btnLoadClick(main.quote).isOk());
        connectTo(served->server.port());
    }
    // A session logged in at the port (tdxsim's, or a proxy's in front of it), and a replay.
    void connectTo(int port) {
        replay.reset();
        session.reset();
        session.emplace(main);
        session->setRequestInterval(0);
        session->client().Port = port;
        session->start();
        EXPECT_TRUE(LoginStep03(main, session->client()));
        replay.emplace(main, *directory);
        replay->RequestInterval = 0;
    }
    ~Replay() override {
        replay.reset();
        session.reset();
    }
    TTDXManager& client() { return session->client(); }
    // A whole replay over n connections.
    void run(int connections, int stocks = 4) {
        replay->Connections = connections;
        ASSERT_EQ(replay->btnDealClick(client()), stocks);
        ASSERT_TRUE(pumpUntil([&] { return !replay->replaying(); }, 120000));
    }
    // The whole sample market's directory instead of the eight stocks; its eligible stocks.
    int wholeMarket() {
        const TextGrid table = StockDirectoryTable(served->market);
        EXPECT_TRUE(writeTableFile(table, root() / "band.bin").isOk());
        EXPECT_TRUE(directory->btnLoadClick(main.quote).isOk());
        int eligible = 0;
        for (int i = 0; i < directory->SGStock.rowCount(); ++i) eligible += ReplayRequestOfRow(directory->SGStock, i).has_value();
        return eligible;
    }
    // A reply as the quote client delivers it, through the main model's tick handler.
    void reply(const char* code, const std::vector<TTDX_DEALInfo>& d) { main.TDXDecodePacket_DEALS(stock(code), d, 0, 0); }
};

}  // namespace

// Each stock's windows newest first, the next older one only after a full one: a stock
// of n trades costs n / 2000 + 1 requests, and its whole day is booked.
TEST_F(Replay, EveryEligibleStocksWholeDayIsBookedFromTheWindowsThatExist) {
    run(1);
    EXPECT_EQ(replay->SGStock.rowCount(), 8 + 2) << "a row for every stock of the directory";
    EXPECT_EQ(replay->SGStock.cell(1, 9), "600111");
    EXPECT_EQ(replay->SGStock.cell(0, 9), "8");
    EXPECT_EQ(replay->SGStock.cell(15, 9), "36000");
    EXPECT_EQ(replay->SGStock.cell(35, 9), "4.0");
    EXPECT_EQ(replay->SGStock.cell(1, 1), main.quote.SGStock.cell(1, 1)) << "the header rows of the quote table";
    int requests = 0, busy = 0;
    for (const auto& [code, row] : {std::pair{"000001", 2}, {"600489", 4}, {"002155", 8}, {"600111", 9}}) {
        SCOPED_TRACE(code);
        const std::vector<Trade> day = served->day(code);
        requests += static_cast<int>(day.size() / 2000) + 1;
        busy += day.size() > 6000;
        ReferenceRow reference(*numbers::parseFloat(replay->SGStock.cell(15, row)));
        for (const Trade& t : day) reference.book({t.second, t.price * 10, t.volume, t.num, t.side});
        for (int c = 42; c < kQuoteColumnCount; ++c) ASSERT_EQ(replay->SGStock.cell(c, row), reference.text(c)) << c;
        for (const int c : {5, 6, 7}) EXPECT_EQ(replay->SGStock.cell(c, row), reference.text(c)) << c;
    }
    EXPECT_GT(busy, 0) << "a stock of more than 6,000 trades is among them";
    EXPECT_EQ(replay->RequestsAnswered(), requests);
    EXPECT_EQ(replay->RequestsKnown(), requests);
    EXPECT_EQ(replay->DLProgress, 100);
    EXPECT_EQ(replay->MissingStocks(), 0);
    for (const int row : {3, 5, 6, 7}) EXPECT_EQ(replay->SGStock.cell(42, row), "") << "row " << row << " is not replayed";
    EXPECT_TRUE(main.ReplayActive && main.ReplayRouting);

    // A stray reply after the replay, or one of a code the directory does not hold,
    // books nothing; neither goes into the quote table.
    const TextGrid before = replay->SGStock;
    reply("600111", deals(50, 300));
    reply("123456", deals(5, 1));
    for (int c = 0; c < kQuoteColumnCount; ++c) ASSERT_EQ(replay->SGStock.cell(c, 9), before.cell(c, 9)) << c;
    EXPECT_EQ(main.quote.SGStock.cell(135, 6), "");
    replay->FormClose();
    EXPECT_FALSE(main.ReplayActive || main.ReplayRouting);
}

// The whole market over four connections, the third of which dies at its first reply and
// cannot be opened again: its stock goes to the others, and the table is tdxsim's own
// replay of the day (the same over any number of connections: ReplayEndToEnd).
TEST_F(Replay, AConnectionLostForGoodHandsItsStockToTheOthers) {
    const int stocks = wholeMarket();
    ASSERT_GT(stocks, 4000);
    replay->Connections = 4;
    ASSERT_EQ(replay->btnDealClick(client()), stocks);
    QuotePool& pool = *replay->pool();
    TTDXManager& third = pool.client(2);
    third.Port = 1;  // nothing listens there
    const auto handled = third.onReplyHandled;
    third.onReplyHandled = [&](const TTDX_MSG& request, bool whole) {
        if (request.MsgType == CMD_DEALS) third.Disconnect();
        else handled(request, whole);
    };
    ASSERT_TRUE(pumpUntil([&] { return !replay->replaying(); }, 120000));
    EXPECT_EQ(replay->ConnectionsUsed(), 4);
    EXPECT_EQ(pool.connectionsLeft(), 3);
    EXPECT_EQ(replay->MissingStocks(), 0);
    const TextGrid own = ReplayOfDay(served->market, directory->SGStock, 20261211);
    ASSERT_EQ(own.rowCount(), replay->SGStock.rowCount());
    for (int r = 2; r < own.rowCount(); ++r)
        for (int c = 0; c < kQuoteColumnCount; ++c) ASSERT_EQ(replay->SGStock.cell(c, r), own.cell(c, r)) << r << "," << c;
}

// A stock whose ticks the server answers by hanging up is given up after three tries and
// named, and the others are booked; a server that hangs up on every stock ends the replay
// after three of them instead of trying each stock three times.
TEST_F(Replay, AStockTheServerHangsUpOnIsGivenUpAfterThreeTries) {
    const std::vector<std::uint32_t>& history = served->market.historyDates();
    for (const bool everyStock : {false, true}) {
        SCOPED_TRACE(everyStock ? "every stock" : "600489");
        DamagingProxy::Lie lie;
        lie.code = everyStock ? "" : "600489";
        DamagingProxy proxy(served->server.port(), CMD_HISTORY_DEALS, DamagingProxy::Damage::DropStock, lie);
        connectTo(proxy.port());
        replay->Date = history[history.size() - 2];
        run(2);
        QuotePool& pool = *replay->pool();
        if (everyStock) {
            EXPECT_TRUE(replay->ConnectionsLost());
            EXPECT_EQ(pool.tasksGivenUp(), QuotePool::kMostTries);
            continue;
        }
        EXPECT_FALSE(replay->ConnectionsLost());
        EXPECT_EQ(pool.tasksGivenUp(), 1);
        EXPECT_EQ(replay->MissingStocks(), 1);
        EXPECT_EQ(replay->StocksWithTrades(), 3) << "the other stocks are booked";
        EXPECT_EQ(replay->SGStock.cell(42, 4), "0") << "nothing of 600489";
        EXPECT_EQ(replay->WhyPartial("S"), "600489: the connection was lost each of the 3 times it was asked");
        EXPECT_TRUE(replay->UnsoundStocks().empty()) << "missing, not false";
    }
}

TEST_F(Replay, SortsOnlyWhenTheReplayIsOverFirstDescendingThenAscending) {
    replay->Connections = 1;
    ASSERT_EQ(replay->btnDealClick(client()), 4);
    EXPECT_EQ(replay->btnDealClick(client()), 0) << "a second replay while one runs is refused";
    replay->SGStockSelectCell(135, 3);
    EXPECT_FALSE(replay->SGStockDblClick()) << "the replay is still running";
    EXPECT_EQ(replay->btnSaveClick(root(), QDate(2026, 12, 11)).message(), TfrmAnalyzeModel::kStillReplaying);
    ASSERT_TRUE(pumpUntil([&] { return !replay->replaying(); }, 60000));
    EXPECT_EQ(replay->DLProgress, 100);
    replay->SGStockSelectCell(2, 3);
    EXPECT_FALSE(replay->SGStockDblClick()) << "not by the name";
    replay->SGStockSelectCell(135, 3);
    ASSERT_TRUE(replay->SGStockDblClick());
    const auto trades = [&](int row) { return numbers::parseFloat(replay->SGStock.cell(135, row)).value_or(0); };
    EXPECT_GE(trades(2), trades(3));
    EXPECT_EQ(replay->SGStock.cell(0, 2), "1") << "renumbered";
    EXPECT_EQ(replay->SGStock.cell(135, 9), "0") << "blank cells count as 0, last";
    ASSERT_TRUE(replay->SGStockDblClick());
    EXPECT_EQ(replay->SGStock.cell(135, 2), "0");
    EXPECT_LE(trades(8), trades(9));
}

TEST_F(Replay, SavingTwiceReplacesBothFilesAndTheFullOneReadsBack) {
    run(1);
    const QDate today(2026, 12, 11);
    ASSERT_TRUE(replay->btnSaveClick(root(), today).isOk());
    replay->SGStock.setCell(135, 4, "45");
    ASSERT_TRUE(replay->btnSaveClick(root(), today).isOk());
    EXPECT_TRUE(std::filesystem::exists(root() / "zijin" / "20261211.bin"));
    TextGrid compact(0, 0);
    ASSERT_TRUE(readTableFile(root() / "zijin" / "20261211.bin", compact).isOk());
    EXPECT_EQ(compact.rowCount(), 10);
    EXPECT_EQ(compact.columnCount(), kQuoteColumnCount);
    EXPECT_EQ(compact.cell(0, 4), "600489");
    EXPECT_EQ(compact.cell(30, 4), "45") << "column 135, as the second save had it";
    EXPECT_EQ(compact.cell(31, 4), "");

    const TextGrid saved = replay->SGStock;
    replay->SGStock.setRowCount(2);
    ASSERT_TRUE(replay->Button1Click(root(), today).isOk());
    EXPECT_EQ(replay->DLProgress, 100);
    ASSERT_EQ(replay->SGStock.rowCount(), saved.rowCount());
    for (int r = 0; r < saved.rowCount(); ++r)
        for (int c = 0; c < kQuoteColumnCount; ++c) ASSERT_EQ(replay->SGStock.cell(c, r), saved.cell(c, r)) << r << "," << c;

    // A day with only the compact file: not found, the table as it was.
    std::filesystem::copy_file(root() / "zijin" / "20261211.bin", root() / "zijin" / "20261210.bin");
    const Status missing = replay->Button1Click(root(), QDate(2026, 12, 10));
    EXPECT_EQ(missing.message(), TfrmAnalyzeModel::kNotFound);
    EXPECT_EQ(replay->SGStock.rowCount(), saved.rowCount());
}

// A past day over the program's own connection: the day lines go to the replay (not to a
// day download), each stock's flow is its trades of that date, its price cells that
// day's bar; a day before the server's history books nothing and saves nothing.
TEST_F(Replay, APastDayIsBookedFromItsHistoryTicksAndPricedFromItsBar) {
    replay->Today = QDate(2026, 12, 13);  // a Sunday
    EXPECT_EQ(replay->DateToReplay(QDate(2026, 12, 13)), 0u) << "today: the server's current day";
    EXPECT_EQ(replay->DateToReplay(QDate(2026, 12, 12)), std::nullopt) << "a Saturday";
    EXPECT_EQ(replay->DateToReplay(QDate(2026, 12, 14)), std::nullopt) << "after today";
    EXPECT_EQ(replay->DateToReplay(QDate(2026, 12, 9)), 20261209u);

    int downloaded = 0;
    session->onDays = [&](TCallBackStockInfo&, std::span<const TTDX_DAYInfo>) { ++downloaded; };
    const std::vector<std::uint32_t>& history = served->market.historyDates();
    replay->Date = history[history.size() - 2];
    run(1);
    EXPECT_EQ(downloaded, 0);
    const Security& s = *served->market.find(1, "600111");
    const std::vector<Trade> day = served->market.tradesOn(s, replay->Date);
    ReferenceRow reference(*numbers::parseFloat(replay->SGStock.cell(15, 9)));
    for (const Trade& t : day) reference.book({t.second, t.price * 10, t.volume, 0, t.side});
    for (int c = 42; c < kQuoteColumnCount; ++c) ASSERT_EQ(replay->SGStock.cell(c, 9), reference.text(c)) << c;
    EXPECT_EQ(replay->SGStock.cell(4, 9), numbers::formatFixed(day.back().price / 100.0, 2));
    EXPECT_EQ(replay->SGStock.cell(12, 9),
              numbers::formatFixed(served->market.closeOn(s, history[history.size() - 3]) / 100.0, 2));
    EXPECT_EQ(replay->StocksWithTrades(), 4);
    ASSERT_TRUE(replay->btnSaveClick(root(), replay->ReplayedDay()).isOk());
    EXPECT_TRUE(std::filesystem::exists(root() / "zijin" / (std::to_string(replay->Date) + "all.bin")));

    replay->Date = 20100104;  // before the server's ten years
    run(1);
    EXPECT_EQ(replay->StocksWithTrades(), 0);
    EXPECT_LE(replay->RequestsAnswered(), 4 * 5)
        << "whole windows of day lines back to the oldest, then one tick request (trades would show a missing bar)";
    EXPECT_EQ(replay->pnlTxt, TfrmAnalyzeModel::kNoTicksOfDay);
    EXPECT_EQ(replay->btnSaveClick(root(), replay->ReplayedDay()).message(), TfrmAnalyzeModel::kNothingToSave);
    EXPECT_FALSE(std::filesystem::exists(root() / "zijin" / (std::to_string(replay->Date) + "all.bin")));
}
