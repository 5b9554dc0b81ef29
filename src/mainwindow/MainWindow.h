// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QMainWindow>
#include <QTimer>

#include <functional>

#include "TextGrid.h"

class BarChart;
class FieldRow;
class GridView;
class KLineChartModel;
class MainModel;
class QStackedLayout;
class PanelWidget;
class PieChart;
class QAction;
class QMenu;
class QUrl;
class PastMinuteWindow;
class RealTimeSession;
class RichLines;
class Splitter;
class TfrmF052;
class TfrmStartModel;
class TfrmStockModel;

// The main window: the layout of the quote table, the stock panel, the chart area and the
// fund-flow panel over MainModel, which it draws every fifth of a second; its clicks and
// keys go to the model. The timers and the quote client belong to the session.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain(MainModel& model, RealTimeSession& session, TfrmStartModel& start, TfrmStockModel& stock);

    // What opening the start dialog does; the program sets it (tests replace it).
    std::function<void()> showStartDialog;
    // And the day-data download dialog, the watch-list dialog and the keyboard wizard
    // (given the window's frame and the typed character).
    std::function<void()> showDataDownload;
    std::function<void()> showWatchList;
    // The fund-flow replay (prepared, then shown modally), and the window that builds the
    // fund-flow history.
    std::function<void()> showReplay;
    std::function<void()> showHistoryBuild;
    // The post-market table of a menu tag (43, 44, 46, 47, 49) and the screening window.
    std::function<void(int tag)> showPostMarket;
    std::function<void()> showScreening;
    std::function<void(const QRect& frame, const QString& typed)> showWizard;
    // The folder of the companion program and the help file: the program's own.
    QString programFolder;
    // Opening a web address or document and starting a program; tests replace them.
    std::function<bool(const QUrl&)> openUrl;
    std::function<bool(const QString& program)> startProgram;
    // Ends the process at once; the window's close does it.
    std::function<void(int code)> terminateProcess;
    // The calendar day of today's K-line candle (tests set a trading day of the server's).
    std::function<QDate()> currentDate = [] { return QDate::currentDate(); };

    GridView* SGStock;
    GridView *sg_11, *sg_22, *sg_33, *sg_44, *SGNET, *SGBS;
    PanelWidget *pnlSTBar_10, *pnlSTBar_11, *pnlSTBar_12, *pnlSTBar_20, *pnlSTBar_21, *pnlSTBar_22;
    PanelWidget *pnlSTBar_30, *pnlSTBar_31, *pnlSTBar_32, *pnlSTBar_40, *pnlSTBar_KLineHint;
    PanelWidget *pnl_1_0_0, *pnl_1_0_1, *imgAns;
    RichLines *redit1, *redit2, *redit3, *redit4;
    PieChart* Chart_0;
    BarChart* Chart_1;
    QWidget *pnl_1, *pnl_2_1, *pnl_3, *pnlBottom, *pnlLine, *pnl_1_1, *TBC;
    QWidget *pnl_1_0, *pnl_1_2_0, *pnl_3_0;
    PanelWidget* pnl_3_0_0;
    FieldRow* pnlSTBar;

    // The charts the start embeds: the stock's minute chart and the K-line chart in the
    // chart area TBC (one shown at a time), the index minute chart in pnl_1_1.
    void setCharts(QWidget* frmF050, QWidget* frmF051, TfrmF052* frmF052, KLineChartModel* kline);
    // Whether the chart area shows the minute chart (the check of "走势图").
    bool minuteChartShown() const;
    // The K-line chart of this stock in the chart area, its data loaded, and its flow pane's
    // days when that is on (a history that cannot be read told in a box with `tellFlowFailure`).
    void showKLineOf(const std::string& code, const std::string& name, bool tellFlowFailure = false);
    // "资金历史": the K-line chart of the current stock with its fund-flow pane; a history
    // that cannot be read is told in a message box.
    void showFlowHistory();
    // A past day's minute chart in its own window (a K-line candle's double-click).
    void showPastMinutes(const std::string& code, const std::string& name, std::uint32_t market, std::uint32_t date,
                         float prevClose);
    PastMinuteWindow* pastMinuteWindow() const { return m_pastMinutes; }
    // After the wizard put a stock into the current row: the K-line chart, when shown,
    // turns to it.
    void stockPicked();
    static constexpr const char* kKLineMenuHint = "K线菜单: 鼠标右键";

    // The window's 12-pixel text, the size of a 9-point desktop font its cells are made for.
    static QFont windowFont();

    // Draws the model into the controls.
    void refreshFromModel();
    // The menu command of a tag.
    void mmClickAll(int tag);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window sees its controls' keys first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    void loginTimerTimer();
    // The keys of the window; true when the key was one of them.
    bool FormKeyDown(QKeyEvent* event);
    void placeLine();
    void SGStockSelectCell(int column, int row);
    void startCompanion();
    void openHelp();
    // The panel a check item of the tool menu shows and hides.
    QWidget* panelOfItem(int tag) const;
    void updatePanelChecks();
    void embedCharts();
    // "走势图": the minute chart when checked, else the K-line chart of the current stock.
    void showChart(bool minute);
    // F3 / F4: the K-line chart of the stock before or after the chart's own.
    bool stepKLine(int delta);
    // The flow pane's days for the chart's stock; with `tell` a failure is told in a box.
    void loadFlow(bool tell);
    // While the K-line chart is shown on a weekday, its last candle follows the stock's
    // newest snapshot (the day file stays as the day-data download wrote it).
    void followTodaysCandle();

    MainModel& m_model;
    RealTimeSession& m_session;
    TfrmStartModel& m_start;
    TfrmStockModel& m_stock;
    QTimer loginTimer;
    QTimer m_refresh;
    std::vector<QAction*> m_panelActions;
    QAction* m_chartAction = nullptr;
    QStackedLayout* m_chartArea = nullptr;
    // The K-line page: the chart and the table of the flow history's days beside it.
    QWidget* m_klinePage = nullptr;
    GridView* m_flowTable = nullptr;
    TextGrid m_flowDays{13, 2};
    int m_flowSortColumn = 0;
    bool m_flowSortDescending = true;
    QWidget* m_frmF050 = nullptr;
    QWidget* m_frmF051 = nullptr;
    TfrmF052* m_frmF052 = nullptr;
    KLineChartModel* m_kline = nullptr;
    PastMinuteWindow* m_pastMinutes = nullptr;
    bool m_closing = false;
};
