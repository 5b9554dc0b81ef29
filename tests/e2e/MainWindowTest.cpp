// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's windows against tdxsim: login through the start dialog, the
// watch list's flows after the first refresh cycle, a screenshot, and a server that goes
// away and comes back.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <set>

#include "../support/HttpServer.h"
#include "../support/PortKeeper.h"
#include "../support/ReferenceFlow.h"
#include "../support/SampleAnalysis.h"
#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "AnalysisArchive.h"
#include "AnalysisData.h"
#include "CivilDate.h"
#include "DayDownloadWindow.h"
#include "FileIo.h"
#include "FlowDatabase.h"
#include "GpData.h"
#include "GridView.h"
#include "HistoryBuildModel.h"
#include "HistoryBuildWindow.h"
#include "IniFile.h"
#include "KLineWindow.h"
#include "KeyboardWizardWindow.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "MinuteChartWindow.h"
#include "PanelWidget.h"
#include "PostMarketWindow.h"
#include "Program.h"
#include "ReplayModel.h"
#include "ReplayWindow.h"
#include "RichLines.h"
#include "ScreeningWindow.h"
#include "SingleInstance.h"
#include "StartDialog.h"
#include "StockDirectory.h"
#include "TableFile.h"
#include "TableText.h"

namespace {

// Each test writes the sample folder and points the analysis server at a port nothing listens on.
// It then reaches the tdxsim started with "--at 14:30" through its own Relay. The program logs in
// by having its start dialog's login button clicked every time that dialog opens.
struct MainWindowFixture : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<Relay> relay;  // the program's shared server as it sees it: it can go away and come back
    std::unique_ptr<TikvaneProgram> program;
    // Counts the start dialog's openings; the reconnect test expects a second one.
    int logins = 0;

    void SetUp() override {
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
        // No analysis archive at login (the tests that want one serve it): whichever
        // tdxsim of a parallel test holds the default web port must not replace the files
        // a test writes.
        ASSERT_TRUE(IniFile(std::filesystem::path(folder.path().toStdString()) / "config.ini")
                        .writeString("Tikvane", "DataServer", "127.0.0.1:1")
                        .isOk());
        // The server stays running for other tests, so this fixture never stops it. A test cuts
        // the program off only through the relay.
        TdxsimProcess& server = SharedTdxsim({QStringLiteral("--at"), QStringLiteral("14:30")});
        ASSERT_GT(server.port(), 0);
        relay = std::make_unique<Relay>(server.port());
        program = std::make_unique<TikvaneProgram>(folder.path().toStdString());
        // Set before start(), so the first login already goes through the relay.
        program->session.client().Port = relay->port();
        // The user: presses the start dialog's login button whenever it opens.
        program->frmMain->showStartDialog = [this] {
            // Counted before exec(), which blocks until the queued click has logged in and closed
            // the dialog.
            ++logins;
            // With the dialog as context: a click still pending when the program goes is dropped.
            QTimer::singleShot(0, program->frmStart.get(), [this] { program->frmStart->btnLogin->click(); });
            program->frmStart->exec();
        };
        program->start();
    }
    TextGrid& quote() { return program->model.quote.SGStock; }
    // Clicks the centre of column 4 of the given row, the first column outside the fixed code and
    // name columns.
    void clickRow(int row) {
        // The price column: the code and name columns are fixed, as titles are.
        GridView* view = program->frmMain->SGStock;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(4, row).center());
    }
};

}  // namespace

TEST_F(MainWindowFixture, LogsInAndShowsTheWatchListsFlows) {
    // MarketInitCounter reaching 2 is taken as the login being complete.
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; })) << "logged in";
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(program->frmStart->cmbHost->currentText(), QStringLiteral("本机模拟行情"));
    // Row 2 holds the first watch-list stock, which becomes the current code.
    clickRow(2);
    EXPECT_EQ(program->model.quote.CurrentCode, "002155");
    // The count column 135 is expected to reach the number of trades up to 14:30, written as a
    // decimal string.
    const auto expectedCount = [&](std::string_view code) {
        return std::to_string(groundTruth(std::string(code).c_str(), "14:30").size());  // the whole day so far
    };
    std::map<int, std::string> counts;
    // Computed once from each row's code, before waiting, so the wait compares with fixed targets.
    for (int row = 2; row <= 6; ++row) counts[row] = expectedCount(quote().cell(1, row));
    ASSERT_TRUE(pumpUntil([&] {
        for (int row = 2; row <= 6; ++row)
            if (quote().cell(135, row) != counts[row]) return false;
        return !program->model.redit1.empty() && !program->model.pnlSTBar_11.caption.empty();
    }));
    program->frmMain->refreshFromModel();  // as the window's timer does a fifth of a second later

    for (int row = 2; row <= 6; ++row) {
        const std::string code(quote().cell(1, row));
        const std::vector<GroundTruthTrade> day = groundTruth(code.c_str(), "14:30");
        ReferenceRow reference(*numbers::parseFloat(quote().cell(15, row)));
        // counts[row] equals the whole day, so the loop starts at index 0 and books every trade
        // into the reference.
        for (std::size_t i = day.size() - std::stoul(counts[row]); i < day.size(); ++i) reference.book(day[i]);
        for (const int c : {42, 43, 44, 46, 94, 95, 96, 97, 118, 122, 134, 135})
            EXPECT_EQ(quote().cell(c, row), reference.text(c)) << code << " column " << c;
        // Prices come in thousandths, so a last price of 12340 must show as "12.34".
        EXPECT_EQ(quote().cell(4, row), numbers::formatFixed(day.back().price / 1000.0, 2)) << code;
    }
    TfrmMain& w = *program->frmMain;
    EXPECT_EQ(w.pnl_1_0_0->caption(), QStringLiteral("002155 "));
    EXPECT_EQ(w.pnlSTBar_10->caption(), QStringLiteral("上证 "));
    EXPECT_FALSE(w.pnlSTBar_21->caption().isEmpty());
    EXPECT_EQ(w.redit1->lines().size(), 20u);

    // The offscreen screen is smaller than a desktop: the picture is taken at the window's own size.
    w.showNormal();
    w.resize(1024, 641);
    // Gives layout and painting time to settle before the grab.
    pumpFor(400);
    const QString shots = BuildPath(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/main-window.png")));
}

TEST_F(MainWindowFixture, AWizardPickIsPolledAndBookedAsTheNewStock) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2 && !quote().cell(4, 4).empty(); }));
    // Row 4 holds 600030, which becomes the current stock whose row the pick will replace.
    clickRow(4);  // 600030 is the current stock
    ASSERT_EQ(program->model.quote.CurrentRow, 4);
    // What the polling loop asks for shows in what the server answers.
    TTDXManager& client = program->session.client();
    bool snapshot = false, ticks = false;
    // The program's decode callbacks are wrapped: the flag is set when a packet for 000001
    // arrives, and the saved handler still runs, so the program decodes as before.
    const auto snapshots = client.OnDecodePacket_PKDAT;
    client.OnDecodePacket_PKDAT = [&](std::span<const TTDX_PKDAT> data, int n) {
        // The code field is fixed-width, so only its first six characters are compared.
        for (const TTDX_PKDAT& r : data) snapshot |= FixedText(r.Code, 6) == "000001";
        snapshots(data, n);
    };
    const auto deals = client.OnDecodePacket_DEALS;
    client.OnDecodePacket_DEALS = [&](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data, int s, int n) {
        ticks |= FixedText(info.Code, 6) == "000001";
        deals(info, data, s, n);
    };
    TfrmMain& w = *program->frmMain;
    QTest::keyClick(w.SGStock, Qt::Key_0);
    TfrmMagicStock& wizard = *program->frmMagicStock;
    ASSERT_TRUE(wizard.isVisible());
    // The wizard opened with "0" already typed, so these five digits make 000001.
    QTest::keyClicks(wizard.edt_CN, QStringLiteral("00001"));  // 000001, outside the watch list
    QTest::keyClick(wizard.edt_CN, Qt::Key_Return);
    ASSERT_FALSE(wizard.isVisible());
    EXPECT_EQ(quote().cell(1, 4), "000001");
    EXPECT_EQ(program->model.quote.CurrentCode, "000001");

    // The polling loop asks for the new code's snapshot and ticks.
    ASSERT_TRUE(pumpUntil([&] { return snapshot && ticks; })) << "snapshot " << snapshot << ", ticks " << ticks;

    // Its own price, turnover and DDX after its refresh cycle.
    const std::vector<GroundTruthTrade> day = groundTruth("000001", "14:30");
    ASSERT_GT(day.size(), 1000u);
    const std::size_t counted = day.size();  // the whole day so far
    // Waits up to 30 s for the count column to reach the whole day's trades and for a price to
    // show.
    ASSERT_TRUE(pumpUntil([&] { return quote().cell(135, 4) == std::to_string(counted) && !quote().cell(4, 4).empty(); },
                          30000));
    const float floatShares = *numbers::parseFloat(quote().cell(15, 4));
    // Column 15 of the quote row comes from column 7 of the stock's directory row.
    EXPECT_EQ(floatShares, *numbers::parseFloat(program->stockModel.SGStock.cell(7, program->stockModel.index.find("000001"))));
    ReferenceRow reference(floatShares);
    long long volume = 0;
    // Volume is summed over the whole day. Column 8 is that sum divided by the float shares, to
    // two decimals: 5,000,000 over 100,000,000 gives "0.05".
    for (const GroundTruthTrade& t : day) volume += t.volume;
    for (std::size_t i = day.size() - counted; i < day.size(); ++i) reference.book(day[i]);
    EXPECT_EQ(quote().cell(4, 4), numbers::formatFixed(day.back().price / 1000.0, 2));
    EXPECT_EQ(quote().cell(8, 4), numbers::formatFixed(static_cast<double>(volume) / floatShares, 2));
    EXPECT_EQ(quote().cell(43, 4), reference.text(43));
    EXPECT_EQ(quote().cell(6, 4), reference.text(6));
    EXPECT_EQ(quote().cell(42, 4), reference.text(42));
}

TEST_F(MainWindowFixture, TheMinuteChartsShowTheDayAndF5SwapsInTheKLineChart) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    clickRow(3);  // 600489 中金黄金
    const MinuteCharts& minutes = program->session.minuteCharts;
    // Waits until the minute chart has the stock's name and at least two prices for both the stock
    // and the index.
    ASSERT_TRUE(pumpUntil([&] {
        return minutes.labName == "中金黄金" && minutes.stock.prices.size() >= 2 && minutes.index.prices.size() >= 2;
    }));
    const std::vector<GroundTruthTrade> day = groundTruth("600489", "14:30");
    ASSERT_FALSE(day.empty());
    EXPECT_GE(minutes.stock.prices.size(), 205u);
    EXPECT_LE(minutes.stock.prices.size(), 211u) << "the day so far, up to 14:30";
    // The last minute price must lie within half a thousandth of the last trade's price.
    EXPECT_NEAR(minutes.stock.prices.back(), day.back().price / 1000.0, 0.0005);
    EXPECT_GT(minutes.stock.version, 0);
    TfrmMain& w = *program->frmMain;
    ASSERT_TRUE(w.minuteChartShown());
    ASSERT_EQ(program->frmF050->parentWidget(), w.TBC);
    EXPECT_EQ(program->frmF051->parentWidget(), w.pnl_1_1);
    EXPECT_TRUE(program->frmF050->isVisible());

    // F5: the K-line chart of the current stock, its day file fetched from the server.
    const std::filesystem::path file = program->programFolder / "data" / "600489.dat";
    // The day file is absent before F5, so its presence afterwards shows F5 fetched it from the
    // server.
    ASSERT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(w.pnlSTBar_KLineHint->isVisible());
    // The chart takes its "today" from this hook, so it is pinned to the server's trading day
    // rather than the machine's.
    w.currentDate = [] { return QDate(2026, 12, 11); };  // the server's trading day
    QTest::keyClick(w.SGStock, Qt::Key_F5);
    EXPECT_FALSE(w.minuteChartShown());
    EXPECT_TRUE(w.pnlSTBar_KLineHint->isVisible()) << "the status bar says where the chart's menus are";
    EXPECT_TRUE(program->frmF052->isVisible());
    EXPECT_FALSE(program->frmF050->isVisible());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(program->klineModel.header, "中金黄金[600489]");
    EXPECT_EQ(program->klineModel.count(), 99);
    pumpFor(300);
    const QString shots = BuildPath(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(program->frmF052->grab().save(shots + QStringLiteral("/kline-chart.png")));

    // A double-click on the day before's candle: that day's minute chart in its own window.
    {
        KLineChartModel& k = program->klineModel;
        // The newest candle sits at VisibleCount + RightOffset − 1, so −2 is the day before it.
        const int position = k.VisibleCount() + k.RightOffset - 2;
        const auto before = k.PastDayAt(position);
        ASSERT_TRUE(before && before->date == 20261210 && before->market == 1);
        QTest::mouseDClick(program->frmF052.get(), Qt::LeftButton, {}, QPoint(k.candleCentre(position), 100));
        PastMinuteWindow* past = w.pastMinuteWindow();
        ASSERT_NE(past, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return past->charts.stock.version > 0; }));
        const std::vector<GroundTruthTrade> thatDay = groundTruth("600489", "15:30", "20261210");
        // A whole past day gives 240 minute points.
        EXPECT_EQ(past->charts.stock.prices.size(), 240u);
        EXPECT_NEAR(past->charts.stock.prices.back(), thatDay.back().price / 1000.0, 0.0005);
        EXPECT_FLOAT_EQ(past->charts.stock.prevClose, before->prevClose);
        EXPECT_TRUE(past->windowTitle().contains(QStringLiteral("2026-12-10"))) << past->windowTitle().toStdString();
        for (const QSize size : {QSize(1024, 641), QSize(1920, 1080)}) {
            past->resize(size);
            pumpFor(100);
            EXPECT_TRUE(past->grab().save(shots + QStringLiteral("/past-minutes-%1x%2.png").arg(size.width()).arg(size.height())));
        }
        past->close();
    }

    // The chart's keys while it is shown: zoom, the page's and the stock's ends; the wheel zooms.
    KLineChartModel& kline = program->klineModel;
    // Up widens the bars by 2, from 8 to 10, and Down narrows them back.
    QTest::keyClick(w.SGStock, Qt::Key_Up);
    EXPECT_EQ(kline.BarWidth, 10);
    QTest::keyClick(w.SGStock, Qt::Key_Down);
    EXPECT_EQ(kline.BarWidth, 8);
    // CursorPos counts back from the newest candle. Ctrl+Home goes to the oldest, count−1, and
    // Ctrl+End to the newest, 0.
    QTest::keyClick(w.SGStock, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(kline.CursorPos, kline.count() - 1);
    QTest::keyClick(w.SGStock, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(kline.CursorPos, 0);
    // One wheel notch forward (angle delta 120) zooms in, like Up: 8 becomes 10.
    QWheelEvent wheel(QPointF(50, 50), program->frmF052->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(program->frmF052.get(), &wheel);
    EXPECT_EQ(kline.BarWidth, 10);

    // F4: the next stock of the directory.
    const TfrmStockModel& directory = program->stockModel;
    // F4 charts the directory row after the current stock's.
    const int row = directory.index.find("600489");
    QTest::keyClick(w.SGStock, Qt::Key_F4);
    EXPECT_EQ(program->klineModel.ChartCode, numbers::trim(directory.SGStock.cell(0, row + 1)));
    // The header is only checked when that next stock has day lines.
    if (HasDayLines(directory.SGStock, row + 1)) {
        EXPECT_EQ(program->klineModel.header,
                  program->klineModel.ChartName + "[" + program->klineModel.ChartCode + "]");
    }
    // F5 again: the minute chart is back, and Left and Right no longer step the stocks.
    QTest::keyClick(w.SGStock, Qt::Key_F5);
    EXPECT_TRUE(w.minuteChartShown());
    EXPECT_TRUE(program->frmF050->isVisible());
    EXPECT_FALSE(w.pnlSTBar_KLineHint->isVisible());
    const std::string charted = kline.ChartCode;
    // With the minute chart shown, Right does not step to another stock, so ChartCode stays the
    // same.
    QTest::keyClick(w.SGStock, Qt::Key_Right);
    EXPECT_TRUE(w.minuteChartShown());
    EXPECT_EQ(kline.ChartCode, charted);

    // 工具 → 走势图 from the menu itself, both ways.
    QAction* chartItem = nullptr;
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->data().toInt() == 57) chartItem = a;
    ASSERT_NE(chartItem, nullptr);
    chartItem->trigger();
    EXPECT_FALSE(w.minuteChartShown()) << "to the K-line chart";
    EXPECT_FALSE(chartItem->isChecked());
    EXPECT_TRUE(program->frmF052->isVisible());

    // Today's candle: the last one follows the stock's snapshot.
    clickRow(3);
    // The first F5 returns to the minute chart and the second opens the K-line chart of 600489,
    // the stock just clicked.
    QTest::keyClick(w.SGStock, Qt::Key_F5);
    QTest::keyClick(w.SGStock, Qt::Key_F5);
    ASSERT_EQ(kline.ChartCode, "600489");
    ASSERT_TRUE(pumpUntil([&] { return kline.hasLive(); }));
    // The day file already holds today's record, so the live candle replaces it rather than adding
    // a hundredth.
    EXPECT_EQ(kline.count(), 99) << "the server's day file holds today already: its record is replaced";
    // The last visible candle's close equals the price column of row 3, the charted stock's row.
    EXPECT_EQ(numbers::formatFixed(kline.recordAt(kline.VisibleCount() - 1 + kline.RightOffset)->Close, 2), quote().cell(4, 3));

    // A pick in the wizard turns the K-line chart to the picked stock.
    QTest::keyClick(w.SGStock, Qt::Key_0);
    TfrmMagicStock& wizard = *program->frmMagicStock;
    ASSERT_TRUE(wizard.isVisible());
    QTest::keyClicks(wizard.edt_CN, QStringLiteral("00630"));  // after the "0" that opened it
    QTest::keyClick(wizard.edt_CN, Qt::Key_Return);
    EXPECT_EQ(kline.ChartCode, "000630");
    EXPECT_FALSE(w.minuteChartShown());

    chartItem->trigger();
    EXPECT_TRUE(w.minuteChartShown()) << "and back";
    EXPECT_TRUE(chartItem->isChecked());
}

TEST_F(MainWindowFixture, TheReplayFillsItsTableWhileThePollingWaits) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2 && !quote().cell(4, 2).empty(); }));
    // The first 300 stocks of the directory keep the test short.
    TfrmStockModel& directory = program->stockModel;
    // Keeps the first 300 stocks. The index must be rebuilt after the rows change, because lookups
    // go through it.
    directory.SGStock.setRowCount(300);
    indexStockDirectory(directory.SGStock, directory.index);
    TfrmAnalyze& dialog = *program->frmAnalyze;
    const TfrmAnalyzeModel& replay = program->analyzeModel;
    bool quiet = false, sorted = true;
    // Runs inside the modal loop that mmClickAll(41) enters, so the open dialog can be checked and
    // driven from here.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dialog.isModal() && dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("资金复盘分析"));
        // 300 stocks plus two title rows.
        EXPECT_EQ(replay.SGStock.rowCount(), 302) << "prepared before it is shown";
        // No snapshot gives this price. If the polling ran during the replay, the cell would be
        // overwritten.
        quote().setCell(4, 2, "0.01");  // a price no snapshot gives
        dialog.btnDeal->click();
        EXPECT_TRUE(program->model.ReplayActive && program->model.ReplayRouting);
        // Up to two minutes for every stock's replay to finish.
        EXPECT_TRUE(pumpUntil([&] { return !replay.replaying(); }, 120000));
        pumpFor(300);
        EXPECT_EQ(dialog.DLProgress->value(), 100);
        EXPECT_TRUE(dialog.btnDeal->isEnabled());
        quiet = quote().cell(4, 2) == "0.01";
        // Double-click on the net flow column: sorted descending.
        GridView* table = dialog.SGStock;
        // A click and then a double-click on column 5 sort it descending. The first data row is
        // then ranked "1".
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(5, 2).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(5, 2).center());
        // Data rows start at 2, so each row from 3 on is compared with the one above it.
        for (int r = 3; r < replay.SGStock.rowCount(); ++r)
            sorted = sorted && *numbers::parseFloat(replay.SGStock.cell(5, r - 1)) >= *numbers::parseFloat(replay.SGStock.cell(5, r));
        EXPECT_EQ(replay.SGStock.cell(0, 2), "1");
        EXPECT_EQ(dialog.labDay->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 的资金复盘"));
        // 保存数据: the files, and the day in the fund-flow history.
        dialog.btnSave->click();
        std::unique_ptr<FlowDatabase> db;
        const Status opened = FlowDatabase::open(FlowDatabase::file(program->programFolder), db, FlowAccess::Read);
        EXPECT_TRUE(opened.isOk()) << opened.message();
        std::vector<FlowRow> saved;
        if (db) {
            EXPECT_TRUE(db->day(civil::yyyymmdd(QDate::currentDate()), saved).isOk());
        }
        EXPECT_EQ(saved.size(), FlowRowsOfTable(replay.SGStock, 0, "").size());
        EXPECT_GT(saved.size(), 200u);
        pumpFor(300);
        const QString shots = BuildPath(SCREENSHOT_DIR);
        QDir().mkpath(shots);
        for (const QSize size : {QSize(1024, 641), QSize(1920, 1080)}) {
            dialog.resize(size);
            pumpFor(100);
            EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/replay-window-%1x%2.png").arg(size.width()).arg(size.height())));
        }
        // Rejecting closes the dialog, ends the replay and lets mmClickAll return.
        dialog.reject();
    });
    program->frmMain->mmClickAll(41);
    EXPECT_TRUE(quiet) << "the polling loop waits while the replay runs";
    EXPECT_TRUE(sorted);
    EXPECT_FALSE(program->model.ReplayActive || program->model.ReplayRouting) << "closing ends the replay";
    // Once the replay ends, polling resumes and replaces the sentinel price.
    EXPECT_TRUE(pumpUntil([&] { return quote().cell(4, 2) != "0.01"; })) << "and the polling goes on";
}

// The bar reaches 100 only when the last request is answered, so a sort as soon as it
// shows 100 cannot send later replies into other stocks' rows: the saved table holds, row
// for row by code, what a replay left unsorted holds.
TEST_F(MainWindowFixture, ASortAsSoonAsTheBarShows100KeepsEveryRowItsOwnStock) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    TfrmStockModel& directory = program->stockModel;
    directory.SGStock.setRowCount(300);
    indexStockDirectory(directory.SGStock, directory.index);
    TfrmAnalyze& dialog = *program->frmAnalyze;
    const TfrmAnalyzeModel& replay = program->analyzeModel;
    std::map<std::string, TextGrid::Row> unsorted;
    bool sortedAt100 = false;
    QTimer::singleShot(0, [&] {
        dialog.btnDeal->click();
        EXPECT_TRUE(pumpUntil([&] { return !replay.replaying(); }, 120000));
        // Each replayed row is kept by its code in column 1. Column 0 is cleared because sorting
        // renumbers it.
        for (int r = 2; r < replay.SGStock.rowCount(); ++r) {
            TextGrid::Row row = replay.SGStock.row(r);
            row[0].clear();
            unsorted[row[1]] = std::move(row);
        }
        // A second replay. The table is sorted the moment the bar reads 100.
        dialog.btnDeal->click();
        ASSERT_TRUE(pumpUntil([&] { return dialog.DLProgress->value() == 100; }, 120000));
        GridView* table = dialog.SGStock;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(5, 2).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(5, 2).center());
        // True only if the sort took effect and the replay had already ended at that moment.
        sortedAt100 = replay.SGStock.cell(0, 2) == "1" && !replay.replaying();
        pumpFor(500);  // any reply still to come would land now
        dialog.btnSave->click();
        dialog.reject();
    });
    program->frmMain->mmClickAll(41);
    EXPECT_TRUE(sortedAt100);
    TextGrid saved(0, 0);
    // The file saved for today must hold the same stocks as the unsorted replay, after its two
    // title rows, each row matching by code.
    ASSERT_TRUE(readTableFile(TfrmAnalyzeModel::fullFile(program->programFolder, QDate::currentDate()), saved).isOk());
    ASSERT_EQ(static_cast<std::size_t>(saved.rowCount() - 2), unsorted.size());
    for (int r = 2; r < saved.rowCount(); ++r) {
        TextGrid::Row row = saved.row(r);
        row[0].clear();
        ASSERT_EQ(row, unsorted[row[1]]) << "row " << r << ", " << row[1];
    }
}

namespace {

// The dialog grabbed at 1024 × 641 and at the size of the screen.
void shoot(QWidget& dialog, const char* name) {
    const QString shots = BuildPath(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    // The original size is put back after both grabs.
    const QSize original = dialog.size();
    for (const QSize size : {QSize(1024, 641), dialog.screen()->availableGeometry().size()}) {
        dialog.resize(size);
        pumpFor(100);
        EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/%1-%2x%3.png").arg(QString::fromLatin1(name)).arg(size.width()).arg(size.height())));
    }
    dialog.resize(original);
}

}  // namespace

TEST_F(MainWindowFixture, EachPostMarketMenuItemOpensItsTableOnItsFile) {
    // Ten days of 300 stocks of the server's directory.
    const SampleAnalysis sample(program->stockModel.SGStock, 300, 10);
    sample.write(program->programFolder);
    // Tags 43, 46 and 47 share one window, each opened on its own file. Tag 49 is the only window
    // without btnAnsDD.
    const struct {
        int tag;
        TfrmPH* window;
        const char* caption;
        const TextGrid* file;
    } items[] = {
        {43, program->frmPH_HZ.get(), "个股资金流入信息汇总", &sample.tables.hz},
        {44, program->frmPH_FJ.get(), "个股各日详细资金分析", &sample.tables.fj},
        {46, program->frmPH_HZ.get(), "个股大单净流入系数", &sample.tables.ddx},
        {47, program->frmPH_HZ.get(), "个股大单密集度系数", &sample.tables.dmd},
        {49, program->frmPH_QT.get(), "盘后其他数据分析", &sample.tables.qt},
    };
    for (const auto& item : items) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            TfrmPH& w = *item.window;
            // Recorded at the moment the timer fires inside the item's modal loop; if the dialog
            // never opens, the lambda never runs and shown stays false.
            shown = w.isVisible() && w.isModal();
            EXPECT_EQ(w.windowTitle(), QString::fromUtf8(item.caption)) << item.tag;
            const TextGrid& grid = *w.SGStock->grid();
            EXPECT_EQ(grid.rowCount(), item.file->rowCount()) << item.tag;
            EXPECT_EQ(grid.row(2), item.file->row(2)) << item.tag;
            EXPECT_EQ(w.btnAnsDD != nullptr, item.tag != 49);
            if (item.tag == 43) {
                // Find by Enter, sort by a double click, cumulate, save as CSV.
                const std::string code(item.file->cell(1, 150));
                QTest::keyClicks(w.edtCode, QString::fromStdString(code));
                QTest::keyClick(w.edtCode, Qt::Key_Return);
                EXPECT_EQ(grid.cell(1, grid.selectedRow()), code);
                EXPECT_TRUE(w.isVisible()) << "Enter presses no button";
                // Cumulating renames column 3's title to "1日内".
                w.btnAnsDD->click();
                EXPECT_EQ(grid.cell(3, 0), "1日内");
                const QPoint cell = w.SGStock->cellRect(4, grid.selectedRow()).center();  // the found row is in view
                QTest::mouseClick(w.SGStock->viewport(), Qt::LeftButton, {}, cell);
                QTest::mouseDClick(w.SGStock->viewport(), Qt::LeftButton, {}, cell);
                // The first double-click sorts column 4 ascending, checked from row 3, the second
                // data row, on.
                bool ascending = true;
                for (int r = 3; r < grid.rowCount(); ++r)
                    ascending = ascending && *numbers::parseFloat(grid.cell(4, r - 1)) <= *numbers::parseFloat(grid.cell(4, r));
                EXPECT_TRUE(ascending) << "the first sort goes up";
                const QString csv = QDir(QString::fromStdString(program->programFolder.string())).filePath(QStringLiteral("hz.csv"));
                // The file chooser is replaced by a hook that returns a fixed path in the
                // program's folder. The suggested name is checked to end with the caption plus
                // ".csv".
                ChooseCsvFile = [&](QWidget*, const QString& suggested) {
                    EXPECT_TRUE(suggested.endsWith(QStringLiteral("个股资金流入信息汇总.csv")));
                    return csv;
                };
                w.csvExport->trigger();
                std::string bytes;
                EXPECT_TRUE(fileio::readFile(csv.toStdString(), bytes).isOk());
                // The exported CSV is read back, and its first data row must equal the grid's.
                const TextGrid back = tableFromText(bytes, TextTableFormat::Csv);
                EXPECT_EQ(back.row(2), grid.row(2));
                shoot(w, "post-market-table");
            }
            // Rejecting ends the item's modal loop, so mmClickAll returns and the next item can
            // open.
            w.reject();
        });
        program->frmMain->mmClickAll(item.tag);
        EXPECT_TRUE(shown) << item.tag;
    }
    EXPECT_EQ(program->summaryModel.fileName, "hskdmd.bin");
}

TEST_F(MainWindowFixture, TheScreeningListsMatchTheCliAndADoubleClickShowsTheKLineChart) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    // The files the server's web side serves: five days of its market.
    const AnalysisTables served = BuildMarketAnalysis(SyntheticMarket(1, 20261211), 5);
    const TextGrid* files[] = {&served.hz, &served.ddx, &served.dmd, &served.fj, &served.qt};
    // files[k] is written under kAnalysisFiles[k], so the two lists pair by position.
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(writeTableFile(*files[k], program->programFolder / kAnalysisFiles[k]).isOk());
    TfrmXG_NG& w = *program->frmXG_NG;
    TfrmXG_NGModel& model = program->screeningModel;
    std::string picked;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("牛股挖掘分析"));
        // A click on the start panel fills the final list's 13 rows at once. The processing timer
        // then runs until the lists are done.
        QTest::mouseClick(w.pnlStart, Qt::LeftButton);
        EXPECT_EQ(model.SG04.rowCount(), 13);
        EXPECT_TRUE(pumpUntil([&] { return !w.TimerProcess.isActive(); }));
        EXPECT_FALSE(w.pnlHide->isVisible());
        EXPECT_EQ(w.IProgress04->value(), 100);
        shoot(w, "screening-window");
        // A row of the final list, then a double click: its K-line chart in the main window.
        GridView* list = w.SG04;
        // A click selects row 2 of the final list, and its code is remembered. A double-click then
        // charts that stock in the main window.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(1, 2).center());
        picked = model.SG04.cell(0, 2);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(1, 2).center());
        w.reject();
    });
    program->frmMain->mmClickAll(31);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(model.rememberedCode, picked);
    EXPECT_EQ(program->klineModel.ChartCode, picked);
    EXPECT_FALSE(program->frmMain->minuteChartShown());
    EXPECT_TRUE(program->frmF052->isVisible());
    EXPECT_GT(program->klineModel.count(), 0);

    // The command-line twin on the same files prints the same lists.
    QProcess cli;
    cli.start(BuildPath(TIKVANE_CLI_PATH),
              {QStringLiteral("screen"), QStringLiteral("--folder"), QString::fromStdString(program->programFolder.string()),
               QStringLiteral("--tsv")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    std::string expected;
    // The CLI's TSV output is rebuilt here. Each list gets a "# name" line, then every row from 1
    // with a non-empty code, tab-joined: four columns for SG04, three for the others.
    for (const auto& [name, list] : {std::pair{"SG01", &model.SG01}, {"SG02", &model.SG02}, {"SG03", &model.SG03}, {"SG04", &model.SG04}}) {
        expected += std::string("# ") + name + "\n";
        const int columns = list == &model.SG04 ? 4 : 3;
        for (int r = 1; r < list->rowCount(); ++r) {
            if (list->cell(0, r).empty()) continue;
            for (int c = 0; c < columns; ++c) {
                if (c) expected += '\t';
                expected += list->cell(c, r);
            }
            expected += "\n";
        }
    }
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(), expected);
}

TEST(StartDialogAnalysisData, TheLoginFetchesTheFiveFilesAndGoesOnWithoutTheWebServer) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    // Web port 0 lets the server choose one, read back through webPort(). Two days of analysis
    // data are served.
    TdxsimProcess server({QStringLiteral("--at"), QStringLiteral("14:30"), QStringLiteral("--http-port"), QStringLiteral("0"),
                          QStringLiteral("--analysis-days"), QStringLiteral("2")});
    ASSERT_TRUE(server.waitForArchive());
    const IniFile ini(root / "config.ini");
    // The program fetches the analysis archive from DataServer during login.
    ASSERT_TRUE(ini.writeString("Tikvane", "DataServer", "127.0.0.1:" + std::to_string(server.webPort())).isOk());

    TikvaneProgram program(root);
    program.session.client().Port = server.port();
    std::set<std::string> said;
    const std::function<void()> pump = program.model.processMessages;
    // Every message pump records the start dialog's status text, so the download and unpack
    // messages are caught even though they show only briefly. The previous pump still runs.
    program.model.processMessages = [&] {
        said.insert(program.model.start.pnl_1);
        if (pump) pump();
    };
    program.frmMain->showStartDialog = [&] {
        QTimer::singleShot(0, program.frmStart.get(), [&] { program.frmStart->btnLogin->click(); });
        program.frmStart->exec();
    };
    program.start();
    ASSERT_TRUE(pumpUntil([&] { return program.model.MarketInitCounter == 2; }));
    EXPECT_TRUE(said.contains("正在下载分析数据..."));
    EXPECT_TRUE(said.contains("正在解压分析数据..."));
    std::map<std::string, std::string> files;
    for (const char* file : kAnalysisFiles) {
        EXPECT_TRUE(fileio::readFile(root / file, files[file]).isOk()) << file;
        EXPECT_GT(files[file].size(), 1000u) << file;
    }

    // The web server gone: the login goes on with the files there are.
    ASSERT_TRUE(ini.writeString("Tikvane", "DataServer", "127.0.0.1:1").isOk());
    program.frmMain->mmClickAll(11);
    ASSERT_TRUE(pumpUntil([&] { return program.model.MarketInitCounter == 2; }));
    for (const char* file : kAnalysisFiles) {
        std::string bytes;
        EXPECT_TRUE(fileio::readFile(root / file, bytes).isOk() && bytes == files[file]) << file;
    }

    // A data server that sends a program and settings: the login lands its table file only.
    HttpServer hostile({.body = MakeZipArchive({{"tikvane", "#!/bin/sh\necho owned\n"},
                                                {"config.ini", "[SeverID]\r\nID=0\r\n"},
                                                {"connect.cfg", "evil"},
                                                {"hskqt.bin", files["hskhz.bin"]}})});
    // A file named like the program, written beforehand, shows whether the archive's entry of that
    // name would replace it.
    ASSERT_TRUE(fileio::writeFileAtomically(root / "tikvane", "the program").isOk());
    ASSERT_TRUE(ini.writeString("Tikvane", "DataServer", "127.0.0.1:" + std::to_string(hostile.port())).isOk());
    std::map<std::string, std::string> before;
    for (const char* file : {"tikvane", "config.ini", "connect.cfg"}) (void)fileio::readFile(root / file, before[file]);
    program.frmMain->mmClickAll(11);
    ASSERT_TRUE(pumpUntil([&] { return program.model.MarketInitCounter == 2; }));
    // Exactly one request reached the hostile server. Only its table entry, hskqt.bin, lands; the
    // program, settings and connection files keep their bytes.
    EXPECT_EQ(hostile.requests(), 1);
    for (const auto& [file, bytes] : before) {
        std::string now;
        (void)fileio::readFile(root / file, now);
        EXPECT_EQ(now, bytes) << file;
    }
    std::string landed;
    EXPECT_TRUE(fileio::readFile(root / "hskqt.bin", landed).isOk() && landed == files["hskhz.bin"]);
}

TEST_F(MainWindowFixture, PanelItemsFollowTheirPanels) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    TfrmMain& w = *program->frmMain;
    std::map<int, QAction*> items;
    // Maps each item's data tag to its action; all later lookups go by tag.
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* a : menu->menu()->actions()) items[a->data().toInt()] = a;
    // Each tag's handler hides its panel and unchecks its item. Triggering the item shows the
    // panel again and checks it.
    for (const auto& [tag, panel] : {std::pair{53, w.pnl_3}, {54, w.pnl_2_1}, {55, w.pnl_1}, {56, w.pnlBottom}}) {
        ASSERT_TRUE(panel->isVisible()) << tag;
        w.mmClickAll(tag);
        EXPECT_FALSE(panel->isVisible()) << tag;
        EXPECT_FALSE(items[tag]->isChecked()) << tag;
        items[tag]->trigger();
        EXPECT_TRUE(panel->isVisible()) << tag;
        EXPECT_TRUE(items[tag]->isChecked()) << tag;
    }
    // The picture in the status bar hides the stock panel and the bar chart: their items follow.
    QTest::mouseClick(w.imgAns, Qt::LeftButton);
    EXPECT_FALSE(w.pnl_1->isVisible());
    EXPECT_FALSE(items[55]->isChecked());
    EXPECT_FALSE(items[54]->isChecked());
    EXPECT_TRUE(items[53]->isChecked());
    QTest::mouseClick(w.imgAns, Qt::LeftButton);
    EXPECT_TRUE(items[55]->isChecked() && items[54]->isChecked());
    // The line under the current row is olive.
    EXPECT_EQ(w.pnlLine->palette().color(QPalette::Window), QColor(192, 192, 0));
}

TEST_F(MainWindowFixture, TheCompanionAndTheHelpComeFromTheProgramsFolder) {
    TfrmMain& w = *program->frmMain;
    std::vector<QString> started, opened;
    std::vector<std::string> said;
    // Returning false makes the program report that the companion could not be started, as it
    // would for a missing file.
    w.startProgram = [&](const QString& p) {
        started.push_back(p);
        return false;  // as when the file is missing
    };
    w.openUrl = [&](const QUrl& u) {
        opened.push_back(u.toString());
        return true;
    };
    const MessageBoxHook previous = setMessageBoxHook([&](const MessageBoxRequest& r) {
        said.push_back(r.text);
        return MessageAnswer::Ok;
    });
    w.mmClickAll(59);
    ASSERT_EQ(started, std::vector<QString>{folder.path() + QStringLiteral("/borvix")});
    // With no help file in the folder, a message is shown and nothing is opened.
    w.mmClickAll(61);
    EXPECT_TRUE(opened.empty()) << "no help file yet";
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[0].starts_with("无法启动窗口精灵: "));
    EXPECT_TRUE(said[1].starts_with("找不到帮助文件: "));

    const auto touch = [&](const char* name) { ASSERT_TRUE(fileio::writeFileAtomically(program->programFolder / name, "x").isOk()); };
    touch("help.html");
    // With only help.html present, it is opened. Once help.chm also exists, help.chm is opened
    // instead.
    w.mmClickAll(61);
    touch("help.chm");
    w.mmClickAll(61);
    // Item 63 opens a fixed web address, which raises no message.
    w.mmClickAll(63);
    setMessageBoxHook(previous);
    const QString base = QUrl::fromLocalFile(folder.path()).toString();
    EXPECT_EQ(opened, (std::vector<QString>{base + QStringLiteral("/help.html"), base + QStringLiteral("/help.chm"),
                                            QStringLiteral("https://www.vexlora.example")}));
    EXPECT_EQ(said.size(), 2u);
}

// "资金历史" shows the K-line chart with its flow pane; without a history it says how to
// build one, and a damaged one is named and left as it is, also from the chart's own item.
TEST_F(MainWindowFixture, TheFlowHistoryItemTellsOfAMissingOrDamagedHistory) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    TfrmMain& w = *program->frmMain;
    std::vector<std::string> said;
    const MessageBoxHook previous = setMessageBoxHook([&](const MessageBoxRequest& r) {
        said.push_back(r.text);
        return MessageAnswer::Ok;
    });
    const std::filesystem::path file = FlowDatabase::file(program->programFolder);
    // With no flow history, item 42 still shows the K-line chart with its flow pane. A message
    // says how to build a history, and the database file is not created.
    w.mmClickAll(42);
    EXPECT_TRUE(program->frmF052->isVisible());
    EXPECT_TRUE(program->klineModel.ShowFlow);
    EXPECT_GT(program->klineModel.count(), 0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "not created by looking";
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("建立资金历史"), std::string::npos) << said[0];

    // An 8 KiB file of junk takes the database's place. Switching the chart's flow pane off and on
    // opens it again.
    const std::string junk(8192, 'x');
    ASSERT_TRUE(fileio::writeFileAtomically(file, junk).isOk());
    program->frmF052->showFlow(false);
    program->frmF052->showFlow(true);
    setMessageBoxHook(previous);
    ASSERT_EQ(said.size(), 2u);
    // The message names the file. The pane shows the same text, and the file keeps its bytes.
    EXPECT_NE(said[1].find("flow.sqlite"), std::string::npos) << said[1];
    EXPECT_EQ(program->klineModel.flowMessage, said[1]) << "the pane says it too";
    std::string bytes;
    ASSERT_TRUE(fileio::readFile(file, bytes).isOk());
    EXPECT_EQ(bytes, junk);
}

TEST_F(MainWindowFixture, TheExitQuestionsOkDownloadsTheDayLinesWhileThePollingWaits) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2 && !quote().cell(4, 2).empty(); }));
    TfrmMain& w = *program->frmMain;
    TfrmDataDL& dialog = *program->frmDataDL;
    const TfrmDataDLModel& download = program->dataDLModel;
    std::vector<MessageBoxRequest> asked;
    const MessageBoxHook previous = setMessageBoxHook([&](const MessageBoxRequest& r) {
        // Every request is recorded and answered Ok, which for the exit question means downloading
        // the day data first.
        asked.push_back(r);
        return MessageAnswer::Ok;  // download the day data first
    });
    bool quiet = true;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dialog.isModal() && dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("盘后数据下载"));
        EXPECT_FALSE(program->model.DayDownloadRunning);
        // Starting the download sets the flag that holds back the polling loop.
        dialog.btnDownLD->click();
        EXPECT_TRUE(program->model.DayDownloadRunning);
        // Requests go out in order: once the first day lines are in, nothing asked before is left.
        EXPECT_TRUE(pumpUntil([&] { return download.ReplyCounter >= 1; }));
        quote().setCell(4, 2, "0.01");  // a price no snapshot gives
        // Twelve replies later the sentinel price must still stand, showing no snapshot was
        // requested meanwhile.
        EXPECT_TRUE(pumpUntil([&] { return download.ReplyCounter >= 12; }));
        pumpFor(300);
        quiet = quote().cell(4, 2) == "0.01";  // no snapshot was asked for meanwhile
        EXPECT_GE(dialog.memLog->blockCount(), 12);
        EXPECT_TRUE(dialog.memLog->toPlainText().startsWith(QStringLiteral("F05:  ")));
        // The bar follows the model on its 100 ms beat.
        const int reached = download.DLProgress;
        EXPECT_TRUE(pumpUntil([&] { return dialog.DLProgress->value() >= reached; }));
        dialog.btnClose->click();
    });
    // close() returns false: the Ok answer opened the download dialog, and the window stays open.
    EXPECT_FALSE(w.close());
    setMessageBoxHook(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, kExitQuestion);
    EXPECT_EQ(asked[0].buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(quiet) << "the polling loop waits while the download runs";
    EXPECT_FALSE(program->model.DayDownloadRunning);
    EXPECT_TRUE(std::filesystem::exists(program->programFolder / "data" / "000001.dat"));
    // The day lines not yet asked for are dropped, and snapshots are asked for again.
    EXPECT_TRUE(std::ranges::none_of(program->session.client().PendingMsgs(),
                                     [](const TTDX_MSG& m) { return m.MsgType == CMD_DAYS; }));
    EXPECT_TRUE(pumpUntil([&] {
        const std::vector<TTDX_MSG> pending = program->session.client().PendingMsgs();
        return std::ranges::any_of(pending, [](const TTDX_MSG& m) { return m.MsgType == CMD_PKDAT; });
    }));

    // The menu item opens the same dialog; closing it by its title bar ends the download state too.
    QTimer::singleShot(0, [&] {
        // Closing by the title bar, not the Close button, must end the download state too.
        dialog.btnDownLD->click();
        dialog.close();
    });
    w.mmClickAll(12);
    EXPECT_FALSE(program->model.DayDownloadRunning);
}

// 数据分析 → 建立资金历史…: the range built day by day over the program's connection while
// the polling waits, newest first, into flow.sqlite; the K-line chart's flow pane then
// shows those days, with their table beside the chart.
TEST_F(MainWindowFixture, TheHistoryBuildWindowFillsTheHistoryTheChartShows) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    TfrmStockModel& directory = program->stockModel;
    // 120 stocks keep the build short; the index is rebuilt to match.
    directory.SGStock.setRowCount(120);  // the directory's first stocks keep it short
    indexStockDirectory(directory.SGStock, directory.index);
    bool built = false;
    std::vector<std::string> lines;
    QTimer::singleShot(0, [&] {
        // The build window is found as the active modal widget, since the menu item opens it
        // modally.
        auto* window = qobject_cast<HistoryBuildWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("建立资金历史"));
        const HistoryRange range = DefaultHistoryRange(QDate::currentDate());
        EXPECT_EQ(window->dtpTo->date(), range.to);
        // Builds the two trading days before the server's current day.
        window->dtpFrom->setDate(QDate(2026, 12, 9));
        window->dtpTo->setDate(QDate(2026, 12, 10));
        window->btnStart->click();
        EXPECT_TRUE(program->model.ReplayActive) << "the polling waits";
        // The model exists only after Start, so it is checked before asking whether it has
        // finished. The wait is up to five minutes.
        built = pumpUntil([&] { return window->model() && window->model()->finished(); }, 300000);
        // Syncs the window with its model before its lines are read and the screenshots taken.
        window->syncFromModel();
        if (window->model()) lines = window->model()->lines();
        const QString shots = BuildPath(SCREENSHOT_DIR);
        QDir().mkpath(shots);
        for (const QSize size : {QSize(1024, 641), QSize(1920, 1080)}) {
            window->resize(size);
            pumpFor(100);
            EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/history-build-%1x%2.png").arg(size.width()).arg(size.height())));
        }
        window->reject();
    });
    program->frmMain->mmClickAll(45);
    ASSERT_TRUE(built);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("20261210: ") && lines[1].starts_with("20261209: ")) << "newest first";
    EXPECT_FALSE(program->model.ReplayActive);
    std::unique_ptr<FlowDatabase> db;
    ASSERT_TRUE(FlowDatabase::open(FlowDatabase::file(program->programFolder), db, FlowAccess::Read).isOk());
    std::vector<std::uint32_t> days;
    ASSERT_TRUE(db->days(days).isOk());
    // The database lists its days in ascending order, although they were built newest first.
    EXPECT_EQ(days, (std::vector<std::uint32_t>{20261209, 20261210}));

    // The flow pane and its table of days, of a stock the build replayed.
    std::string code, name;
    // The first directory row that has a replay request is taken, so its stock has flow rows for
    // both days.
    for (int i = 0; i < directory.SGStock.rowCount() && code.empty(); ++i)
        if (ReplayRequestOfRow(directory.SGStock, i)) {
            code = directory.SGStock.cell(0, i);
            name = directory.SGStock.cell(1, i);
        }
    TfrmMain& w = *program->frmMain;
    // Pins the chart's "today" to the day after the built range, so both built days fall within
    // the chart.
    w.currentDate = [] { return QDate(2026, 12, 11); };
    KLineChartModel& k = program->klineModel;
    k.ShowFlow = true;
    w.showKLineOf(code, name, true);
    EXPECT_EQ(k.flowDays().size(), 2u) << code;
    w.showNormal();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w.resize(size);
        pumpFor(200);
        EXPECT_TRUE(w.grab().save(BuildPath(SCREENSHOT_DIR) +
                                  QStringLiteral("/flow-history-%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST_F(MainWindowFixture, TheExitQuestionsCancelEndsTheProcessASecondLater) {
    TfrmMain& w = *program->frmMain;
    std::optional<int> code;
    QElapsedTimer sinceClose;
    qint64 after = 0;
    // Stubbed so the test process survives. It records the exit code and how long after the close
    // began it was called.
    w.terminateProcess = [&](int c) {
        code = c;
        after = sinceClose.elapsed();
    };
    const MessageBoxHook previous = setMessageBoxHook([](const MessageBoxRequest&) { return MessageAnswer::Cancel; });
    sinceClose.start();
    EXPECT_TRUE(w.close());
    setMessageBoxHook(previous);
    EXPECT_EQ(code, -1);
    // Cancel ends the process with code −1 no sooner than a second after the close.
    EXPECT_GE(after, 1000);
    EXPECT_FALSE(w.isVisible());
    // The close told the application to quit, so every event loop would end at once: the
    // program's tests share the process, and the application's own loop, run once, clears it.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // Returns once the queued quit runs, which leaves the application's quit state clear for the
    // next test.
    QCoreApplication::exec();
}

TEST_F(MainWindowFixture, ReconnectsWhenTheServerReturns) {
    ASSERT_TRUE(pumpUntil([&] { return program->model.MarketInitCounter == 2; }));
    // The relay drops the program's connection while the shared server keeps running.
    relay->goAway();
    // The model says so first (the panel showed the same text before the login); the panel follows.
    ASSERT_TRUE(pumpUntil([&] {
        return program->model.pnlSTBar_40.caption == kDisconnectedText &&
               program->frmMain->pnlSTBar_40->caption() == QStringLiteral("已断开,点击此处重新连接服务器.");
    }));
    EXPECT_FALSE(program->session.client().Connected()) << "the one reconnect found nobody";

    relay->comeBack();
    // The price is blanked so that a refilled cell shows polling after the new login.
    quote().setCell(4, 2, "");
    // Clicking the status panel opens the start dialog, which logs in again.
    QTest::mouseClick(program->frmMain->pnlSTBar_40, Qt::LeftButton);
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(program->session.client().Connected());
    EXPECT_TRUE(pumpUntil([&] { return !quote().cell(4, 2).empty(); })) << "polling goes on";
}

TEST(ProgramEntry, ASecondCopySaysTheFirstIsRunning) {
    std::vector<MessageBoxRequest> shown;
    const MessageBoxHook previous = setMessageBoxHook([&](const MessageBoxRequest& r) {
        shown.push_back(r);
        return MessageAnswer::Ok;
    });
    // The process id in the name keeps test processes running in parallel from claiming the same
    // instance.
    const std::string name = "vexloratikvane-test-" + std::to_string(QCoreApplication::applicationPid());
    const auto first = ClaimSingleInstance(name);
    ASSERT_TRUE(first);
    EXPECT_TRUE(shown.empty());
    // A second claim of the same name in the same process fails and shows an information message
    // instead.
    EXPECT_FALSE(ClaimSingleInstance(name));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Vexlora股票资金分析系统正在运行中...");
    EXPECT_EQ(shown[0].caption, "提示信息");
    EXPECT_EQ(shown[0].icon, MessageIcon::Information);
    setMessageBoxHook(previous);
}
