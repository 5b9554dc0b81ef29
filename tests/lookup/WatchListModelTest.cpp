// SPDX-License-Identifier: GPL-3.0-or-later
// The watch list: slots in config.ini shown as quote-table rows, filled from the directory.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FileIo.h"
#include "IniFile.h"
#include "KeyboardWizardModel.h"
#include "MainModel.h"
#include "QuoteTable.h"
#include "TableFile.h"
#include "WatchListModel.h"

namespace {

// Each test gets its own folder holding band.bin; config.ini is written by slot() before loaded()
// builds the model, since the load reads both.
struct WatchListFixture : ::testing::Test {
    QTemporaryDir folder;
    MainModel main;
    QuoteTable& quote = main.quote;
    std::filesystem::path path(const char* name) const { return std::filesystem::path(folder.path().toStdString()) / name; }

    // Writes a four-row band.bin whose eight columns, as the tests read them back, land in quote
    // columns 1, 2, 36, 35, 37, 38, 39 and 15 in that order; the 999999 row leaves its last five
    // empty.
    WatchListFixture() {
        TextGrid band(8, 4);
        const char* rows[][8] = {
            {"002155", "辰州矿业", "CZKY", "6.5", "湖南", "有色金属", "黄金概念", "52000"},
            {"600489", "中金黄金", "zjhj", "5.0", "北京", "有色金属", "黄金概念", "98000"},
            {"600030", "中信证券", "ZXZQ", "4.2", "北京", "证券", "融资融券", "880000"},
            {"999999", "上证指数", "SZZS", "", "", "", "", ""},
        };
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c) band.setCell(c, r, rows[r][c]);
        EXPECT_TRUE(writeTableFile(band, path("band.bin")).isOk());
    }
    // Slot k is stored as Code_k and Name_k in the Tikvane section, counted from 1.
    void slot(int k, const char* code, const char* name) {
        const IniFile ini(path("config.ini"));
        ASSERT_TRUE(ini.writeString("Tikvane", "Code_" + std::to_string(k), code).isOk());
        ASSERT_TRUE(ini.writeString("Tikvane", "Name_" + std::to_string(k), name).isOk());
    }
    // Loads into the shared quote table, so the ini slots must already be written.
    TfrmStockModel loaded() {
        TfrmStockModel m(folder.path().toStdString());
        EXPECT_TRUE(m.btnLoadClick(quote).isOk());
        return m;
    }
};

}  // namespace

// Slot k lands on quote row k + 1: slot 1 on row 2, the empty slot 2 on row 3, slot 3 on row 4.
TEST_F(WatchListFixture, SlotsBecomeQuoteRowsWithTheirDirectoryColumns) {
    slot(1, "002155", "辰州矿业");
    slot(3, "600489", "中金黄金");
    slot(4, "300999", "不在目录");
    quote.SGStock.setCell(40, 3, "stale");
    TfrmStockModel m = loaded();
    EXPECT_EQ(quote.SGStock.cell(1, 2), "002155");
    EXPECT_EQ(quote.SGStock.cell(15, 2), "52000");
    EXPECT_EQ(quote.SGStock.cell(35, 2), "6.5");
    EXPECT_EQ(quote.SGStock.cell(36, 2), "CZKY");
    EXPECT_EQ(quote.SGStock.cell(39, 2), "黄金概念");
    EXPECT_EQ(quote.SGStock.cell(0, 3), "2") << "an empty slot keeps only its number";
    EXPECT_EQ(quote.SGStock.cell(1, 3), "");
    // Applying clears the rest of an empty slot's row, so the stale column 40 goes.
    EXPECT_EQ(quote.SGStock.cell(40, 3), "");
    EXPECT_EQ(quote.SGStock.cell(2, 4), "中金黄金");
    EXPECT_EQ(quote.SGStock.cell(37, 4), "北京");
    EXPECT_EQ(quote.SGStock.cell(2, 5), "不在目录") << "unknown to the directory: code and name only";
    EXPECT_EQ(quote.SGStock.cell(15, 5), "");
    // Here slot 1's stock becomes current.
    EXPECT_EQ(quote.CurrentCode, "002155");
    EXPECT_EQ(quote.CurrentName, "辰州矿业");
    // codes is counted from 0, so codes[2] holds slot 3.
    EXPECT_EQ(m.codes[2], "600489");
}

TEST_F(WatchListFixture, PickedResultsFillTheFirstFreeSlot) {
    slot(1, "002155", "辰州矿业");
    slot(3, "600489", "中金黄金");
    TfrmStockModel m = loaded();
    m.edt_CNChange("zx");
    ASSERT_EQ(m.VLE_CN, std::vector<std::string>{"600030=中信证券"});
    // Slot 2 is the first empty one, hence codes[1].
    EXPECT_TRUE(m.VLE_CNDblClick());
    EXPECT_EQ(m.codes[1], "600030");
    EXPECT_EQ(m.names[1], "中信证券");

    // Fills slots 4 and 5 so none is free.
    for (int k : {4, 5}) m.codes[static_cast<std::size_t>(k - 1)] = "600000";
    m.edt_CNChange("99");
    EXPECT_TRUE(m.VLE_CNDblClick());
    EXPECT_EQ(m.codes[0], "999999") << "all five full: slot 1 gives way";

    m.codes[0] = "600000";
    // Row 2 of a one-line list.
    m.VLE_CNSelectCell(2);
    EXPECT_TRUE(m.VLE_CNDblClick()) << "a remembered row past the list takes its last line";
    EXPECT_EQ(m.codes[0], "999999");
    m.VLE_CN = {"abcd"};
    m.VLE_CNSelectCell(1);
    EXPECT_FALSE(m.VLE_CNDblClick()) << "four characters are no entry";
}

TEST_F(WatchListFixture, OkSavesTheSlotsAndCancelEmptiesThem) {
    slot(2, "600489", "中金黄金");
    TfrmStockModel m = loaded();
    m.codes[4] = "600030";
    m.names[4] = "中信证券";
    // OK writes every slot to config.ini and re-applies them to the quote table; slot 5 shows on
    // row 6 with its directory float shares.
    ASSERT_TRUE(m.btnOKClick(quote).isOk());
    // Section and key are read back in another case, so the ini lookup ignores case.
    EXPECT_EQ(IniFile(path("config.ini")).readString("TIKVANE", "code_5", ""), "600030");
    EXPECT_EQ(quote.SGStock.cell(1, 6), "600030");
    EXPECT_EQ(quote.SGStock.cell(15, 6), "880000");

    // Cancel empties the model's slots without writing; the next OK then writes five empty codes
    // and clears their rows.
    m.btnCancelClick();
    EXPECT_EQ(IniFile(path("config.ini")).readString("Tikvane", "Code_2", ""), "600489") << "cancel saves nothing";
    ASSERT_TRUE(m.btnOKClick(quote).isOk());
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(IniFile(path("config.ini")).readString("Tikvane", "Code_" + std::to_string(k), "x"), "");
    EXPECT_EQ(quote.SGStock.cell(1, 3), "");
}

TEST_F(WatchListFixture, AMissingOrDamagedDirectory) {
    slot(1, "002155", "辰州矿业");
    quote.SGStock.setCell(1, 2, "untouched");
    // Without band.bin the load still reports success but leaves the quote table and the search
    // list alone.
    std::filesystem::remove(path("band.bin"));
    TfrmStockModel missing(folder.path().toStdString());
    EXPECT_TRUE(missing.btnLoadClick(quote).isOk());
    EXPECT_EQ(quote.SGStock.cell(1, 2), "untouched") << "no band.bin: the watch list is not applied";
    missing.edt_CNChange("00");
    EXPECT_TRUE(missing.VLE_CN.empty());

    // A nine-byte band.bin that the loader refuses: the load fails and the directory grid stays
    // empty, yet the slots are applied by code alone.
    ASSERT_TRUE(fileio::writeFileAtomically(path("band.bin"), std::string("\x05\0\0\0\x08\0\0\0\xff", 9)).isOk());
    TfrmStockModel damaged(folder.path().toStdString());
    EXPECT_FALSE(damaged.btnLoadClick(quote).isOk());
    EXPECT_EQ(damaged.SGStock.rowCount(), 0);
    EXPECT_EQ(quote.SGStock.cell(1, 2), "002155") << "the slots still show";
}

TEST_F(WatchListFixture, TheWizardsPickIsAWholeChangeOfStock) {
    slot(2, "600489", "中金黄金");
    TfrmStockModel m = loaded();
    // The wizard replaces whatever stock stands on CurrentRow, here row 3 showing slot 2.
    quote.CurrentRow = 3;
    for (const int c : {4, 8, 34, 42, 43, 135}) quote.SGStock.setCell(c, 3, "12.34");  // 中金黄金's quote and flows
    main.redit1 = {{"14:29", {192, 192, 192}}};
    TfrmMagicStockModel wizard;
    // The wizard searches the directory grid the watch-list model loaded and writes through main's
    // quote table.
    wizard.edt_CNChange(m.SGStock, "60");
    ASSERT_EQ(wizard.VLE_CN, (std::vector<std::string>{"600489=中金黄金", "600030=中信证券"}));
    wizard.VLE_CNSelectCell(2);
    EXPECT_TRUE(wizard.VLE_CNDblClick(main, m.SGStock, m.index));
    const TextGrid& row = quote.SGStock;
    EXPECT_EQ(row.cell(0, 3), "2");
    EXPECT_EQ(row.cell(1, 3), "600030");
    EXPECT_EQ(row.cell(2, 3), "中信证券");
    EXPECT_EQ(row.cell(15, 3), "880000") << "its own float shares";
    EXPECT_EQ(row.cell(35, 3), "4.2") << "its own band value";
    EXPECT_EQ(row.cell(36, 3), "ZXZQ");
    EXPECT_EQ(row.cell(38, 3), "证券");
    for (const int c : {8, 42, 43, 135}) EXPECT_EQ(row.cell(c, 3), "") << "column " << c << " of the stock before";
    EXPECT_EQ(row.cell(4, 3), "0.00") << "read for the signal strip, as selecting the row reads it";
    EXPECT_EQ(row.cell(34, 3), "0");
    EXPECT_EQ(quote.CurrentCode, "600030");
    EXPECT_EQ(quote.CurrentName, "中信证券");
    EXPECT_EQ(main.TickRefreshCounter, 100) << "its first refresh cycle on the next tick";
    EXPECT_EQ(main.MinuteRequestCounter, 100);
    EXPECT_TRUE(main.redit1.empty());
    EXPECT_EQ(IniFile(path("config.ini")).readString("Tikvane", "Code_2", ""), "600489") << "the watch list stays";

    // Rejected picks must leave every column of the row as it was.
    const TextGrid before = quote.SGStock;
    wizard.VLE_CN = {"60003=中信"};
    wizard.VLE_CNSelectCell(1);
    EXPECT_FALSE(wizard.VLE_CNDblClick(main, m.SGStock, m.index)) << "a five-character code stays in the wizard";
    for (int c = 0; c < kQuoteColumnCount; ++c) EXPECT_EQ(quote.SGStock.cell(c, 3), before.cell(c, 3));
    wizard.edt_CNChange(m.SGStock, "6004891");
    EXPECT_TRUE(wizard.VLE_CN.empty()) << "no code has seven digits";
    EXPECT_FALSE(wizard.VLE_CNDblClick(main, m.SGStock, m.index));
}

// From the first call, left is 1366 − 200 − 34 = 1132 and top 768 − 286 = 482; the second shows
// the area's left offset 100 is added to the left edge.
TEST(WizardPosition, StandsBy34PixelsFromTheRightAnd286FromTheBottom) {
    const WizardPlace p = WizardPosition(0, 0, 1366, 768, 200);
    EXPECT_EQ(p.left, 1366 - 200 - 34);
    EXPECT_EQ(p.top, 768 - 286);
    EXPECT_EQ(WizardPosition(100, 50, 1024, 641, 192).left, 100 + 1024 - 192 - 34);
}
