// SPDX-License-Identifier: GPL-3.0-or-later
// The fund-flow replay's model: which stocks are asked for, where the replies go, the
// sort, and the two saved files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

#include "IniFile.h"
#include "MainModel.h"
#include "QuoteClient.h"
#include "ReplayModel.h"
#include "StockDirectory.h"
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

struct Replay : ::testing::Test {
    QTemporaryDir folder;
    MainModel main;
    std::optional<TfrmStockModel> directory;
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
        replay.emplace(main, *directory);
        replay->processMessages = nullptr;
    }
    // A reply as the quote client delivers it, through the main model's tick handler.
    void reply(const char* code, const std::vector<TTDX_DEALInfo>& d) { main.TDXDecodePacket_DEALS(stock(code), d, 0, 0); }
};

}  // namespace

TEST_F(Replay, AsksForEveryEligibleStockTheLastRowsIncluded) {
    TTDXManager client;
    EXPECT_EQ(replay->btnDealClick(client), 4);
    EXPECT_EQ(replay->SGStock.rowCount(), 8 + 2) << "a row for every stock of the directory";
    EXPECT_EQ(replay->SGStock.cell(1, 9), "600111");
    EXPECT_EQ(replay->SGStock.cell(0, 9), "8");
    EXPECT_EQ(replay->SGStock.cell(15, 9), "36000");
    EXPECT_EQ(replay->SGStock.cell(35, 9), "4.0");
    EXPECT_EQ(replay->SGStock.cell(1, 1), main.quote.SGStock.cell(1, 1)) << "the header rows of the quote table";
    std::vector<std::string> asked;
    for (const TTDX_MSG& m : client.PendingMsgs()) asked.push_back(m.Code + " " + std::to_string(m.Start));
    EXPECT_EQ(asked, (std::vector<std::string>{"000001SZ 4000", "000001SZ 2000", "000001SZ 0", "600489SH 4000",
                                               "600489SH 2000", "600489SH 0", "002155SZ 4000", "002155SZ 2000",
                                               "002155SZ 0", "600111SH 4000", "600111SH 2000", "600111SH 0"}));
    EXPECT_TRUE(main.ReplayActive && main.ReplayRouting);
    EXPECT_TRUE(replay->replaying(client));
    EXPECT_EQ(replay->btnDealClick(client), 0) << "a second replay while one runs is refused";
    EXPECT_EQ(client.PendingMsgs().size(), 12u);
    // The rows without requests keep only what preparing writes.
    EXPECT_EQ(replay->SGStock.cell(42, 5), "");
    replay->FormClose();
    EXPECT_FALSE(main.ReplayActive || main.ReplayRouting);
}

TEST_F(Replay, RepliesAreBookedIntoTheRowOfTheirCode) {
    TTDXManager client;
    replay->btnDealClick(client);
    client.ClearMsgs();
    reply("600111", deals(50, 300));
    EXPECT_EQ(replay->ReplyCounter, 1);
    EXPECT_EQ(replay->DLProgress, 100) << "no request is left: the bar counts requests answered, not rows";
    EXPECT_EQ(replay->pnlTxt, "已处理完成【600111】...");
    EXPECT_EQ(replay->SGStock.cell(135, 9), "50");
    EXPECT_EQ(main.quote.SGStock.cell(135, 6), "") << "not into the quote table";
    reply("123456", deals(5, 1));
    EXPECT_EQ(replay->ReplyCounter, 1) << "a code the directory does not hold is ignored";
    for (int i = 0; i < 20; ++i) reply("000001", deals(1, 1));
    EXPECT_EQ(replay->DLProgress, 100);

    // The same replies again after a second replay give the same totals.
    const auto sums = [&] {
        return std::string(replay->SGStock.cell(42, 9)) + "|" + std::string(replay->SGStock.cell(118, 9)) + "|" +
               std::string(replay->SGStock.cell(43, 9));
    };
    const std::string totals = sums();
    replay->btnDealClick(client);
    client.ClearMsgs();
    EXPECT_EQ(replay->SGStock.cell(42, 9), "0") << "a replayed row starts from zeros";
    reply("600111", deals(50, 300));
    EXPECT_EQ(sums(), totals);
}

TEST_F(Replay, SortsOnlyAtAHundredFirstDescendingThenAscending) {
    TTDXManager client;  // not connected: the requests stay queued until cleared
    replay->btnDealClick(client);
    EXPECT_EQ(replay->RequestsQueued, 12);
    reply("000001", deals(30, 100));
    reply("600111", deals(10, 900));
    reply("002155", deals(3, 10));
    replay->SGStockSelectCell(135, 3);
    EXPECT_LT(replay->DLProgress, 100);
    EXPECT_FALSE(replay->SGStockDblClick()) << "the bar is not at 100";
    replay->DLProgress = 100;
    EXPECT_FALSE(replay->SGStockDblClick()) << "requests are still to be answered";
    EXPECT_EQ(replay->btnSaveClick(root(), QDate(2026, 12, 11)).message(), TfrmAnalyzeModel::kStillReplaying);
    client.ClearMsgs();  // every request answered, empty ones too
    replay->UpdateProgress(client);
    EXPECT_EQ(replay->DLProgress, 100);
    replay->SGStockSelectCell(2, 3);
    EXPECT_FALSE(replay->SGStockDblClick()) << "not by the name";
    replay->SGStockSelectCell(135, 3);
    ASSERT_TRUE(replay->SGStockDblClick());
    EXPECT_EQ(replay->SGStock.cell(1, 2), "000001");
    EXPECT_EQ(replay->SGStock.cell(0, 2), "1") << "renumbered";
    EXPECT_EQ(replay->SGStock.cell(135, 9), "0") << "blank cells count as 0";
    ASSERT_TRUE(replay->SGStockDblClick());
    EXPECT_EQ(replay->SGStock.cell(135, 2), "0");
    EXPECT_EQ(replay->SGStock.cell(1, 9), "000001");
}

TEST_F(Replay, SavingTwiceReplacesBothFilesAndTheFullOneReadsBack) {
    TTDXManager client;
    replay->btnDealClick(client);
    client.ClearMsgs();
    reply("600489", deals(40, 200));
    const QDate today(2026, 12, 11);
    ASSERT_TRUE(replay->btnSaveClick(root(), today).isOk());
    reply("600489", deals(5, 200));
    ASSERT_TRUE(replay->btnSaveClick(root(), today).isOk());
    EXPECT_TRUE(std::filesystem::exists(root() / "zijin" / "20261211.bin"));
    TextGrid compact(0, 0);
    ASSERT_TRUE(readTableFile(root() / "zijin" / "20261211.bin", compact).isOk());
    EXPECT_EQ(compact.rowCount(), 10);
    EXPECT_EQ(compact.columnCount(), kQuoteColumnCount);
    EXPECT_EQ(compact.cell(0, 4), "600489");
    EXPECT_EQ(compact.cell(30, 4), "45") << "column 135, the trades of both saves";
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
