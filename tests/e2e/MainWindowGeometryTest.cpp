// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the screen it is started on (CTest runs this program once per
// screen size): the panels have their sizes, and after a refresh cycle against tdxsim no
// figure of the quote table, the flow grids, the order book or the status bar is wider
// than its cell. Leaves screenshots named after the screen: the window, with the K-line
// chart, and with the chart's flow pane.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "ChartWidget.h"
#include "FlowDatabase.h"
#include "FieldRow.h"
#include "GridView.h"
#include "KLineWindow.h"
#include "MainWindow.h"
#include "PanelWidget.h"
#include "Program.h"
#include "StartDialog.h"

namespace {

// Where a widget lies in the window.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Cells of a grid view whose text, drawn in the view's font made bold, leaves less than
// `room` pixels in its cell; described for the failure message.
std::vector<std::string> cutCells(const GridView& view, const std::vector<int>& columns, int firstRow, int room,
                                  int pixelSize = 0) {
    QFont font = view.font();
    font.setBold(true);
    if (pixelSize) font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    TextGrid& grid = *view.grid();
    std::vector<std::string> cut;
    for (int r = firstRow; r < grid.rowCount(); ++r)
        for (const int c : columns) {
            const QRect cell = view.cellRect(c, r);
            if (cell.isEmpty()) continue;  // hidden, or scrolled out of view
            if (cell.right() >= view.viewport()->width() || cell.bottom() >= view.viewport()->height())
                cut.push_back("(" + std::to_string(c) + "," + std::to_string(r) + ") past the edge");
            const QString text = QString::fromStdString(std::string(grid.cell(c, r))).trimmed();
            if (metrics.horizontalAdvance(text) + room > cell.width())
                cut.push_back("(" + std::to_string(c) + "," + std::to_string(r) + ") \"" + text.toStdString() +
                              "\" in " + std::to_string(cell.width()));
        }
    return cut;
}

std::vector<int> allColumns(const GridView& view) {
    std::vector<int> columns(static_cast<std::size_t>(view.grid()->columnCount()));
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<int>(c);
    return columns;
}

}  // namespace

TEST(MainWindowGeometry, PanelsHaveTheirSizesAndNoFigureIsCut) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess server({QStringLiteral("--at"), QStringLiteral("14:30")});
    ASSERT_GT(server.port(), 0);
    TikvaneProgram program(folder.path().toStdString());
    program.session.client().Port = server.port();
    bool webAddressWhole = false;
    program.frmMain->showStartDialog = [&] {
        QTimer::singleShot(0, [&] {
            TfrmStart& start = *program.frmStart;
            const QRect screen = start.screen()->availableGeometry();
            const QString shots = BuildPath(SCREENSHOT_DIR);
            QDir().mkpath(shots);
            start.grab().save(shots + QStringLiteral("/start-dialog-%1x%2.png").arg(screen.width()).arg(screen.height()));
            const PanelWidget& web = *start.pnlWeb;
            webAddressWhole = web.fontMetrics().horizontalAdvance(web.caption()) + 4 <= web.width();
            start.btnLogin->click();
        });
        program.frmStart->exec();
    };
    program.start();
    ASSERT_TRUE(pumpUntil([&] { return program.model.MarketInitCounter == 2; }));
    EXPECT_TRUE(webAddressWhole) << "the start dialog's web address is not cut";
    TfrmMain& w = *program.frmMain;

    // The window takes the screen's free area itself.
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_EQ(w.frameGeometry(), screen);
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    SCOPED_TRACE(size);

    // The layout, outermost first.
    const QRect window = w.rect();
    EXPECT_EQ(inWindow(w.pnlSTBar), QRect(0, window.height() - 20, window.width(), 20));
    EXPECT_EQ(w.pnlBottom->height(), 140);
    EXPECT_EQ(inWindow(w.pnlBottom).bottom(), window.height() - 21);
    EXPECT_EQ(inWindow(w.pnlBottom).width(), window.width());
    EXPECT_EQ(w.pnl_1->width(), 190);
    EXPECT_EQ(inWindow(w.pnl_1).left(), 0);
    EXPECT_EQ(w.pnl_3->width(), 192);
    EXPECT_EQ(inWindow(w.pnl_3).right(), window.width() - 1) << "nothing right of the flow panel";
    EXPECT_EQ(w.pnl_1_0->height(), 24);
    EXPECT_EQ(w.sg_44->height(), 288);
    EXPECT_EQ(w.pnl_1_1->height(), 136);
    EXPECT_EQ(inWindow(w.pnl_1_1).bottom(), inWindow(w.pnl_1).bottom());
    EXPECT_EQ(w.pnl_1_2_0->height(), w.pnl_1->height() - 24 - 288 - 136) << "the latest trades take the rest";
    if (screen.height() >= 768) {
        EXPECT_GE(w.pnl_1_2_0->height(), 100);
    }
    EXPECT_EQ(w.pnl_2_1->height(), 136);
    EXPECT_EQ(w.Chart_0->height(), 108);
    EXPECT_EQ(w.pnl_3_0->height(), 274);
    EXPECT_EQ(inWindow(w.pnl_3_0).top(), inWindow(w.Chart_0).bottom() + 1);
    EXPECT_EQ(w.pnl_3_0_0->height(), 25);
    EXPECT_EQ(w.pnl_3_0_0->caption(), QStringLiteral("成交统计分析明细(万元. 成交比)"));
    for (const GridView* g : {w.sg_11, w.sg_22}) EXPECT_EQ(g->height(), 76);
    EXPECT_EQ(w.sg_33->height(), 95);
    EXPECT_EQ(w.SGBS->height(), 41);
    EXPECT_EQ(inWindow(w.SGBS).bottom(), inWindow(w.pnl_3).bottom());
    EXPECT_FALSE(w.pnlLine->isVisible());

    // A refresh cycle fills the table, the current stock's grids and the status bar.
    program.model.SGStockSelectCell(1, 2);
    TextGrid& quote = program.model.quote.SGStock;
    ASSERT_TRUE(pumpUntil([&] {
        for (int row = 2; row <= 6; ++row)
            if (quote.cell(135, row).empty() || quote.cell(135, row) == "0" || quote.cell(4, row).empty()) return false;
        return !program.model.pnlSTBar_32.caption.empty() && !program.model.sg_44.cell(1, 11).empty() &&
               !program.model.RefreshCycleRunning;
    }));
    w.refreshFromModel();  // as the window's timer does a fifth of a second later

    EXPECT_EQ(cutCells(*w.SGStock, allColumns(*w.SGStock), 1, 4), std::vector<std::string>{});
    for (const GridView* g : {w.sg_11, w.sg_22, w.sg_33}) EXPECT_EQ(cutCells(*g, {1, 2}, 0, 2), std::vector<std::string>{});
    EXPECT_EQ(cutCells(*w.sg_44, {0, 1, 2, 3}, 0, 2, 11), std::vector<std::string>{});
    for (const PanelWidget* p : {w.pnlSTBar_10, w.pnlSTBar_11, w.pnlSTBar_12, w.pnlSTBar_20, w.pnlSTBar_21,
                                 w.pnlSTBar_22, w.pnlSTBar_30, w.pnlSTBar_31, w.pnlSTBar_32, w.pnlSTBar_40}) {
        EXPECT_FALSE(p->caption().isEmpty());
        EXPECT_LE(p->fontMetrics().horizontalAdvance(p->caption()) + 2, p->width()) << p->caption().toStdString();
    }

    const QString shots = BuildPath(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/main-window-%1.png").arg(QString::fromStdString(size))));

    // And with the K-line chart of the current stock in the chart area.
    QTest::keyClick(w.SGStock, Qt::Key_F5);
    ASSERT_FALSE(w.minuteChartShown());
    ASSERT_GT(program.klineModel.count(), 0);
    EXPECT_TRUE(window.contains(inWindow(w.pnlSTBar_KLineHint))) << "the hint to the chart's menus shows whole";
    // The crosshair on a candle two thirds across, with its read-out in the header.
    QWidget* chart = w.TBC->findChild<TfrmF052*>();
    ASSERT_NE(chart, nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(chart->width() * 2 / 3, chart->height() / 3),
                     chart->mapToGlobal(QPointF(chart->width() * 2 / 3, chart->height() / 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    EXPECT_NE(program.klineModel.CursorPos, 0);
    pumpFor(300);
    EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/main-window-kline-%1.png").arg(QString::fromStdString(size))));

    // And "资金历史": the flow pane under it, on a history of every day in view (in- and
    // outflows of each class swinging over the days).
    KLineChartModel& k = program.klineModel;
    {
        std::unique_ptr<FlowDatabase> db;
        ASSERT_TRUE(FlowDatabase::open(FlowDatabase::file(program.programFolder), db).isOk());
        for (int e = 0; e < k.VisibleCount(); ++e) {
            const std::optional<KLineChartModel::PastDay> day = k.PastDayAt(e);
            if (!day) continue;
            FlowRow row{day->date, day->code, "", std::vector<double>(FlowColumns().size(), 0.0), "replay"};
            const char* const classes[] = {"super_net", "large_net", "medium_net", "small_net"};
            for (int c = 0; c < 4; ++c) row.values.at(FlowColumnIndex(classes[c])) = 4e6 * std::sin(0.25 * e + 1.3 * c) / (c + 1);
            row.values.at(FlowColumnIndex("ddx")) = 0.8 * std::sin(0.25 * e);
            ASSERT_TRUE(db->writeDay({row}).isOk());
        }
    }
    w.mmClickAll(42);
    ASSERT_TRUE(k.ShowFlow);
    ASSERT_FALSE(k.flowDays().empty()) << k.flowMessage;
    QApplication::sendEvent(chart, &move);
    pumpFor(300);
    ASSERT_TRUE(k.FlowAt(k.VisibleCount() + k.RightOffset - k.CursorPos - 1)) << "the cursor's day has its flow";
    EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/main-window-kline-flow-%1.png").arg(QString::fromStdString(size))));
}
