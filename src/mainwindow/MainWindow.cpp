// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "CellRenderers.h"
#include "ChartWidget.h"
#include "ColumnFit.h"
#include "FieldRow.h"
#include "GridRows.h"
#include "GridView.h"
#include "GuiThread.h"
#include "KLineFlowHistory.h"
#include "KLineModel.h"
#include "KLineWindow.h"
#include "MainModel.h"
#include "MessageBox.h"
#include "MinuteChartWindow.h"
#include "Numbers.h"
#include "PanelWidget.h"
#include "PostMarketWindow.h"
#include "RealTimeSession.h"
#include "RichLines.h"
#include "Splitter.h"
#include "WatchListModel.h"

namespace {

// The colour of maroonLine's separators.
const QColor kMaroon(128, 0, 0);
// The status bar's background. Its fields use it too, and it is packed into SGNET's colour below.
const QColor kStatusBarColor(236, 233, 216);

QWidget* blackPanel(QWidget* parent) {
    auto* w = new QWidget(parent);
    // Without auto-fill the palette's Window colour would not be painted and the panel would not
    // be black.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::black);
    w->setPalette(p);
    return w;
}

// A width of 0 leaves the panel's width to its layout.
PanelWidget* panel(QWidget* parent, const char* caption, const QColor& font, int width = 0, bool bold = false,
                   HAlign align = HAlign::Left, const QColor& background = Qt::black) {
    auto* p = new PanelWidget(parent);
    p->setCaption(caption);
    p->setFontColor(font);
    p->setBold(bold);
    p->setAlignment(align);
    p->setBackgroundColor(background);
    if (width) p->setFixedWidth(width);
    return p;
}

// Grids in this window show no scroll bars or frame; setCharts turns scroll bars back on for the
// flow table only.
GridView* gridView(QWidget* parent, TextGrid& grid, DrawCellFn draw) {
    auto* v = new GridView(parent);
    v->setGrid(&grid);
    v->setDrawCell(std::move(draw));
    v->setScrollBars(false, false);
    v->setFrameShape(QFrame::NoFrame);
    return v;
}

// A black panel whose preferred size the splitters start from: a pane at the bottom of a
// splitter keeps this height when the window grows, and the user may still drag it.
class SizedPanel : public QWidget {
public:
    SizedPanel(QWidget* parent, QSize hint) : QWidget(parent), m_hint(hint) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
    }
    // Splitters take this hint as the pane's starting size; for example, QSize(0, 140) makes the
    // quote table start 140 pixels high.
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// A 1-pixel maroon line, as the splitters are drawn; vertical lines stand between columns.
QWidget* maroonLine(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kMaroon);
    line->setPalette(p);
    // A vertical line is 1 pixel wide and a horizontal one 1 pixel high; the layout stretches the
    // other side.
    if (orientation == Qt::Vertical) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    return line;
}

RichLines* richLines(QWidget* parent, HAlign align, int width) {
    auto* r = new RichLines(parent);
    r->setAlignment(align);
    if (width) r->setFixedWidth(width);
    return r;
}

// A vertical label and a grid of one of the flow tables. The buy and sell tables carry
// the pie's colour swatches over the blank start of their row titles.
QWidget* flowRow(QWidget* parent, const char* label, GridView* grid, int height, const Rgb* swatches = nullptr) {
    QWidget* row = blackPanel(parent);
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QString vertical;
    // Each character gets its own line so the label reads top to bottom; trimmed() drops the final
    // newline. "主动买入" becomes four lines.
    for (const QChar c : QString::fromUtf8(label)) vertical += QString(c) + QLatin1Char('\n');
    layout->addWidget(panel(row, vertical.trimmed().toUtf8().constData(), QColor(192, 192, 192), 14));
    layout->addStretch();
    grid->setFixedWidth(kFlowGridWidth);
    QFont narrow = grid->font();  // "100.00%" in bold fits the 45-pixel column
    narrow.setPixelSize(11);
    grid->setFont(narrow);
    layout->addWidget(grid);
    // The swatches are centred in quarter-height rows: for a height of 76, rowHeight is 19, so
    // swatch k sits at y = k·19 + 3.
    const int rowHeight = height / 4;
    // The totals table passes no swatches, so the loop stops at once for it.
    for (int k = 0; swatches && k < 4; ++k) {
        // Parenting the swatches to the grid's viewport places them over the grid's cells instead
        // of inside the row layout.
        auto* s = panel(grid->viewport(), "", Qt::black, 12, false, HAlign::Left, toQColor(swatches[k]));
        s->setGeometry(1, k * rowHeight + (rowHeight - 12) / 2, 12, 12);  // left of the title's text
    }
    return row;
}

}  // namespace

// The URL opener, the detached program start and the immediate exit are held as members;
// startCompanion, openHelp, mmClickAll and closeEvent call them instead of the Qt and C functions
// directly.
TfrmMain::TfrmMain(MainModel& model, RealTimeSession& session, TfrmStartModel& start, TfrmStockModel& stock)
    : programFolder(QCoreApplication::applicationDirPath()),
      openUrl(&QDesktopServices::openUrl),
      startProgram([](const QString& program) { return QProcess::startDetached(program, {}); }),
      terminateProcess([](int code) { std::_Exit(code); }),
      m_model(model),
      m_session(session),
      m_start(start),
      m_stock(stock) {
    setWindowTitle(QStringLiteral("Vexlora股票资金分析系统 V2.0.0"));
    resize(1024, 641);
    setFont(windowFont());
    buildLayout();
    buildMenu();

    // The filter is application-wide so key presses in any child of this window reach FormKeyDown;
    // eventFilter passes on keys for other windows.
    qApp->installEventFilter(this);
    connect(&m_refresh, &QTimer::timeout, this, &TfrmMain::refreshFromModel);
    // The widgets are repainted from the model every 200 ms.
    m_refresh.start(200);
    loginTimer.setInterval(500);
    // loginTimerTimer runs once, 500 ms after construction; it embeds the charts, fills the screen
    // and opens the start dialog.
    loginTimer.setSingleShot(true);
    connect(&loginTimer, &QTimer::timeout, this, &TfrmMain::loginTimerTimer);
    loginTimer.start();
    // One fill at once, so the window does not show empty captions until the first tick.
    refreshFromModel();
}

void TfrmMain::buildLayout() {
    QWidget* root = blackPanel(this);
    setCentralWidget(root);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    // The vertical splitter holds the panels above and the quote table below; the status bar sits
    // under the splitter, outside it.
    auto* vertical = new Splitter(Qt::Vertical, root);
    // The side panels have the fixed widths of their grids; maroon lines stand between
    // them and the chart area, which takes the rest.
    QWidget* center = blackPanel(vertical);
    auto* columns = new QHBoxLayout(center);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // The stock panel: code and name, order book, latest trades, the index chart's place.
    // Its width is the order book's four columns.
    pnl_1 = blackPanel(center);
    pnl_1->setFixedWidth(190);
    auto* left = new QVBoxLayout(pnl_1);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* caption = new QHBoxLayout;
    // The code is right-aligned in 89 pixels and the name takes the rest of the 190-pixel caption.
    pnl_1_0_0 = panel(pnl_1, "", toQColor(m_model.pnl_1_0_0.color), 89, true, HAlign::Right);
    pnl_1_0_1 = panel(pnl_1, "", toQColor(m_model.pnl_1_0_1.color), 0, true);
    caption->addWidget(pnl_1_0_0);
    caption->addWidget(pnl_1_0_1, 1);
    pnl_1_0 = blackPanel(pnl_1);
    pnl_1_0->setFixedHeight(24);
    pnl_1_0->setLayout(caption);
    caption->setContentsMargins(0, 0, 0, 0);
    left->addWidget(pnl_1_0);
    sg_44 = gridView(pnl_1, m_model.sg_44, sg_44DrawCell);
    sg_44->setFixedHeight(288);
    left->addWidget(sg_44);
    pnl_1_2_0 = blackPanel(pnl_1);
    pnl_1_2_0->setMinimumHeight(0);
    auto* trades = new QHBoxLayout(pnl_1_2_0);
    trades->setContentsMargins(0, 0, 0, 0);
    trades->setSpacing(0);
    redit1 = richLines(pnl_1_2_0, HAlign::Center, 50);
    redit2 = richLines(pnl_1_2_0, HAlign::Right, 0);
    redit3 = richLines(pnl_1_2_0, HAlign::Right, 54);
    redit4 = richLines(pnl_1_2_0, HAlign::Right, 30);
    // Only redit2 stretches; the others keep widths of 50, 54 and 30 pixels.
    for (RichLines* r : {redit1, redit2, redit3, redit4}) trades->addWidget(r, r == redit2 ? 1 : 0);
    // The trades pane takes whatever height the order book's 288 pixels, the 24-pixel caption and
    // the 136-pixel index chart leave.
    left->addWidget(pnl_1_2_0, 1);
    pnl_1_1 = blackPanel(pnl_1);
    pnl_1_1->setFixedHeight(136);
    pnl_1_1->setToolTip(QStringLiteral("大盘走势图"));
    pnl_1_1->setCursor(Qt::PointingHandCursor);
    // This layout stays empty until embedCharts adds frmF051 to it.
    auto* indexChart = new QVBoxLayout(pnl_1_1);
    indexChart->setContentsMargins(0, 0, 0, 0);
    left->addWidget(pnl_1_1);

    // The chart area over the half-hourly net flow; sp_9 between them.
    columns->addWidget(pnl_1);
    columns->addWidget(maroonLine(center, Qt::Vertical));
    auto* pnl_2 = new Splitter(Qt::Vertical, center);
    columns->addWidget(pnl_2, 1);
    columns->addWidget(maroonLine(center, Qt::Vertical));
    TBC = blackPanel(pnl_2);
    // The chart area shows one page at a time: the minute chart or the K-line page.
    m_chartArea = new QStackedLayout(TBC);
    m_chartArea->setContentsMargins(0, 0, 0, 0);
    pnl_2_1 = new SizedPanel(pnl_2, QSize(0, 136));
    // When the window grows, only the chart area grows; the bar chart keeps its 136-pixel hint.
    pnl_2->setStretchFactor(0, 1);
    pnl_2->setStretchFactor(1, 0);
    auto* bars = new QVBoxLayout(pnl_2_1);
    bars->setContentsMargins(0, 0, 0, 0);
    Chart_1 = new BarChart(pnl_2_1);
    Chart_1->setTitle("个股分时资金流向(万元)");
    Chart_1->setToolTip(QStringLiteral("个股分时资金流向(万元)"));
    Chart_1->setBarWidthPercent(75);
    Chart_1->setMarks(true, Qt::red, Qt::black);
    bars->addWidget(Chart_1);

    // The fund-flow panel.
    pnl_3 = blackPanel(center);
    pnl_3->setFixedWidth(192);
    auto* right = new QVBoxLayout(pnl_3);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    Chart_0 = new PieChart(pnl_3);
    Chart_0->setFixedHeight(108);
    Chart_0->setTitle("个股当日成交分析");
    Chart_0->setTitleVisible(false);
    Chart_0->setDepthPercent(35);
    Chart_0->setMarksVisible(false);
    right->addWidget(Chart_0);
    pnl_3_0 = blackPanel(pnl_3);
    pnl_3_0->setFixedHeight(274);
    auto* flows = new QVBoxLayout(pnl_3_0);
    flows->setContentsMargins(0, 0, 0, 0);
    flows->setSpacing(0);
    pnl_3_0_0 = panel(pnl_3_0, "成交统计分析明细(万元. 成交比)", QColor(192, 192, 192));
    pnl_3_0_0->setFixedHeight(25);
    flows->addWidget(pnl_3_0_0);
    sg_11 = gridView(pnl_3_0, m_model.sg_11, sg_11DrawCell);
    sg_22 = gridView(pnl_3_0, m_model.sg_22, sg_22DrawCell);
    sg_33 = gridView(pnl_3_0, m_model.sg_33, sg_33DrawCell);
    // Four shades from bright to dark, one per row of the buy table; the sell table uses green the
    // same way.
    const Rgb buys[4] = {{255, 10, 10}, {190, 10, 10}, {130, 10, 10}, {70, 10, 10}};
    const Rgb sells[4] = {{10, 255, 10}, {10, 190, 10}, {10, 130, 10}, {10, 70, 10}};
    flows->addWidget(flowRow(pnl_3_0, "主动买入", sg_11, 76, buys));
    flows->addWidget(flowRow(pnl_3_0, "主动卖出", sg_22, 76, sells));
    // The three tables plus the 25-pixel header take 76 + 76 + 95 + 25 = 272 of the panel's 274
    // pixels.
    flows->addWidget(flowRow(pnl_3_0, "买卖合计", sg_33, 95));
    flows->addStretch();
    right->addWidget(pnl_3_0);
    right->addStretch();
    SGBS = gridView(pnl_3, m_model.SGBS, SGBSDrawCell);
    SGBS->setToolTip(QStringLiteral("买卖信号量"));
    SGBS->setFixedHeight(41);
    // The signal grid has ten 18-pixel columns, and its row 1 is 40 pixels high.
    for (int c = 0; c < 10; ++c) m_model.SGBS.setColumnWidth(c, 18);
    m_model.SGBS.setRowHeight(1, 40);
    right->addWidget(SGBS);
    columns->addWidget(pnl_3);

    // The quote table, with the line that marks the current row; the splitter above it
    // starts at its 140 pixels and leaves the rest to the panels.
    pnlBottom = new SizedPanel(vertical, QSize(0, 140));
    // The panels take all the growth; the quote table keeps its 140-pixel hint.
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 0);
    auto* bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    // No scroll bar, as on every grid of the window: the five rows fill the 140 pixels.
    // Columns past the right edge come into view by the keys and the mouse wheel.
    SGStock = gridView(pnlBottom, m_model.quote.SGStock, SGStockDrawCell);
    bottom->addWidget(SGStock);
    pnlLine = new QWidget(pnlBottom);
    pnlLine->setAutoFillBackground(true);
    QPalette olive = pnlLine->palette();
    olive.setColor(QPalette::Window, toQColor(palette::kOlive));
    pnlLine->setPalette(olive);
    pnlLine->setFixedHeight(1);
    // The line stays hidden until placeLine first finds the current row's cell.
    pnlLine->hide();
    rootLayout->addWidget(vertical, 1);

    // The status bar: fields of fixed widths from the left, cut at the window's right
    // edge when the window is narrower than they are.
    pnlSTBar = new FieldRow(root);
    pnlSTBar->setFixedHeight(20);
    pnlSTBar->setAutoFillBackground(true);
    QPalette barPalette = pnlSTBar->palette();
    barPalette.setColor(QPalette::Window, kStatusBarColor);
    pnlSTBar->setPalette(barPalette);
    QWidget* bar = pnlSTBar->content();
    auto* status = new QHBoxLayout(bar);
    status->setContentsMargins(1, 1, 1, 1);
    status->setSpacing(0);
    const auto field = [&](const char* text, int width, bool bold, HAlign align) {
        PanelWidget* p = panel(bar, text, Qt::black, width, bold, align, kStatusBarColor);
        p->setGrowToFit(true);  // a wider figure widens its field rather than lose digits
        status->addWidget(p);
        return p;
    };
    imgAns = field("◆", 18, false, HAlign::Center);
    imgAns->setCursor(Qt::PointingHandCursor);
    pnlSTBar_10 = field("", 30, false, HAlign::Right);
    pnlSTBar_11 = field("", 145, true, HAlign::Left);
    pnlSTBar_12 = field("", 45, false, HAlign::Left);
    // Three-pixel blank fields separate the groups of the status bar.
    field("", 3, false, HAlign::Left);
    pnlSTBar_20 = field("", 30, false, HAlign::Right);
    pnlSTBar_21 = field("", 145, true, HAlign::Left);
    pnlSTBar_22 = field("", 45, false, HAlign::Right);
    field("", 3, false, HAlign::Left);
    pnlSTBar_30 = field("", 30, false, HAlign::Right);
    pnlSTBar_31 = field("", 145, true, HAlign::Left);
    pnlSTBar_32 = field("", 45, false, HAlign::Left);
    field("", 3, false, HAlign::Left);
    // The colour is packed as blue << 16 | green << 8 | red, so (236, 233, 216) gives 0xD8E9EC.
    m_model.SGNET.setColor(static_cast<std::uint32_t>(kStatusBarColor.blue() << 16 | kStatusBarColor.green() << 8 |
                                                      kStatusBarColor.red()));
    for (int c = 0; c < m_model.SGNET.columnCount(); ++c) m_model.SGNET.setColumnWidth(c, 10);
    // Columns of 10 pixels and rows of 3 pixels turn the grid into small bars within its 135 × 18
    // pixels.
    m_model.SGNET.setDefaultRowHeight(3);
    SGNET = gridView(bar, m_model.SGNET, SGNETDrawCell);
    SGNET->setFixedSize(135, 18);
    // Disabled, so it takes neither clicks nor keyboard focus.
    SGNET->setEnabled(false);
    status->addWidget(SGNET);
    field("", 3, false, HAlign::Left);
    pnlSTBar_40 = field("", 303, true, HAlign::Left);
    // Left of the status fields while the K-line chart is shown: where its menus are.
    pnlSTBar_KLineHint = panel(bar, kKLineMenuHint, Qt::darkBlue, 120, false, HAlign::Center, kStatusBarColor);
    pnlSTBar_KLineHint->setGrowToFit(true);
    pnlSTBar_KLineHint->hide();
    // Index 1 puts the hint right after imgAns, which is index 0.
    status->insertWidget(1, pnlSTBar_KLineHint);
    pnlSTBar_40->setCursor(Qt::PointingHandCursor);
    status->addStretch();
    rootLayout->addWidget(pnlSTBar);

    // A selection moves the current row; a click or double click also tells the model a stock was
    // picked, then moves the line.
    connect(SGStock, &GridView::cellSelected, this, &TfrmMain::SGStockSelectCell);
    const auto click = [this] {
        m_model.SGStockClick();
        placeLine();
    };
    connect(SGStock, &GridView::clicked, this, click);
    connect(SGStock, &GridView::doubleClicked, this, click);
    connect(imgAns, &PanelWidget::clicked, this, [this] {
        // imgAns shows or hides the stock panel, and the bar-chart pane follows it; the menu ticks
        // are then matched to both.
        pnl_1->setVisible(!pnl_1->isVisible());
        pnl_2_1->setVisible(pnl_1->isVisible());
        updatePanelChecks();
    });
    connect(pnlSTBar_40, &PanelWidget::clicked, this, [this] {
        // This only acts when the model offers a reconnect and a start-dialog handler is set.
        if (m_model.pnlSTBar_40OffersReconnect() && showStartDialog) showStartDialog();
    });
}

// Each action stores its tag in data(), and every click goes through mmClickAll(tag). Checkable
// items start ticked, because their panels start shown.
void TfrmMain::buildMenu() {
    QMenuBar* bar = menuBar();
    struct Item {
        int tag;
        const char* caption;
        bool checkable;
    };
    const auto add = [&](QMenu* menu, const Item& item) {
        QAction* a = menu->addAction(QString::fromUtf8(item.caption));
        a->setData(item.tag);
        a->setCheckable(item.checkable);
        a->setChecked(item.checkable);
        if (item.checkable) m_panelActions.push_back(a);
        // Qt ticks a checkable item before it tells of the click; the command decides the
        // tick itself from the state before it.
        connect(a, &QAction::triggered, this, [this, a, tag = item.tag](bool checked) {
            if (a->isCheckable()) a->setChecked(!checked);
            // Because the tick was put back, item 57's showChart(!minuteChartShown()) reads the
            // state from before the click.
            mmClickAll(tag);
        });
    };
    QMenu* system = bar->addMenu(QStringLiteral("系统"));
    add(system, {11, "重新登陆", false});
    add(system, {12, "数据补充", false});
    add(system, {13, "官方网站", false});
    add(system, {14, "退出系统", false});
    QMenu* stocks = bar->addMenu(QStringLiteral("选股"));
    add(stocks, {31, "牛股挖掘", false});
    QMenu* analysis = bar->addMenu(QStringLiteral("数据分析"));
    add(analysis, {41, "资金复盘", false});
    add(analysis, {42, "资金历史", false});
    add(analysis, {45, "建立资金历史…", false});
    analysis->addSeparator();
    add(analysis, {43, "个股资金", false});
    add(analysis, {44, "详细资金", false});
    analysis->addSeparator();
    QMenu* top = analysis->addMenu(QStringLiteral("TOP决策分析"));
    add(top, {46, "DDX", false});
    add(top, {47, "DMD", false});
    analysis->addSeparator();
    add(analysis, {49, "其它数据", false});
    QMenu* tools = bar->addMenu(QStringLiteral("工具"));
    add(tools, {51, "自 选  股", false});
    tools->addSeparator();
    for (const Item& item : {Item{53, "资金栏", true}, Item{54, "统计栏", true}, Item{55, "盘口数据", true},
                             Item{56, "成交信息", true}})
        add(tools, item);
    add(tools, {57, "走势图", false});
    // add() made this item non-checkable, so it is made checkable here. It is not in
    // m_panelActions, so updatePanelChecks never touches it; its tick is the flag minuteChartShown
    // reads.
    m_chartAction = tools->actions().back();
    m_chartAction->setCheckable(true);
    m_chartAction->setChecked(true);
    tools->addSeparator();
    add(tools, {59, "窗口精灵", false});
    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    add(help, {61, "帮助", false});
    help->addSeparator();
    add(help, {63, "股市资讯", false});
}

// Only tags 53 to 56 map to a panel; for any other tag it returns null, and updatePanelChecks
// skips it.
QWidget* TfrmMain::panelOfItem(int tag) const {
    switch (tag) {
        case 53: return pnl_3;
        case 54: return pnl_2_1;
        case 55: return pnl_1;
        case 56: return pnlBottom;
        default: return nullptr;
    }
}

void TfrmMain::updatePanelChecks() {
    // The check marks follow the panels, whoever showed or hid them (the menu, imgAns).
    for (QAction* a : m_panelActions)
        if (const QWidget* shown = panelOfItem(a->data().toInt())) a->setChecked(!shown->isHidden());
}

void TfrmMain::mmClickAll(int tag) {
    const auto toggle = [this](int, QWidget* shown) {
        // A hidden panel is shown and a shown one hidden.
        shown->setVisible(shown->isHidden());
        updatePanelChecks();
    };
    switch (tag) {
        case 11:
            if (showStartDialog) showStartDialog();
            break;
        case 12:
            if (showDataDownload) showDataDownload();
            break;
        case 13:
        case 63:
            openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(kWebAddress)));
            break;
        case 14:
            close();
            break;
        case 31:
            if (showScreening) showScreening();
            break;
        case 41:
            if (showReplay) showReplay();
            break;
        case 42:
            // This handler needs no check here; showFlowHistory returns early itself when there is
            // no K-line chart.
            showFlowHistory();
            break;
        case 45:
            if (showHistoryBuild) showHistoryBuild();
            break;
        case 43:
        case 44:
        case 46:
        case 47:
        case 49:
            if (showPostMarket) showPostMarket(tag);
            break;
        case 51:
            // The watch list as config.ini holds it, then the dialog to edit it.
            try {
                // The slots are reloaded from config.ini first, so the dialog shows the saved list
                // even after a 取消 that emptied them; a failure still opens the dialog.
                m_stock.InitData(m_model.quote);
            } catch (...) {
            }
            if (showWatchList) showWatchList();
            break;
        case 53:
            toggle(53, pnl_3);
            break;
        case 54:
            toggle(54, pnl_2_1);
            break;
        case 55:
            toggle(55, pnl_1);
            break;
        case 56:
            toggle(56, pnlBottom);
            break;
        case 57:
            showChart(!minuteChartShown());
            break;
        case 59:
            startCompanion();
            break;
        case 61:
            openHelp();
            break;
        default:
            break;
    }
}

QFont TfrmMain::windowFont() {
    // A Chinese desktop font, whose figures are as narrow as the cells were made for.
    QFont f = QApplication::font();
    // The named family comes first, and the application font's family serves as the fallback.
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), f.family()});
    f.setPixelSize(12);
    return f;
}

void TfrmMain::startCompanion() {
    // In the program folder, or else beside this program (the package keeps the programs
    // apart from the user's folder).
    QString program = programFolder + QStringLiteral("/borvix");
    // The copy beside the executable is used only when the program folder has none. If neither
    // exists, the program-folder path is tried, and the message names it.
    if (const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/borvix");
        !QFileInfo::exists(program) && QFileInfo::exists(beside))
        program = beside;
    if (!startProgram(program))
        showMessageBox({"提示信息", "无法启动窗口精灵: " + program.toStdString(), MessageButtons::Ok,
                        MessageIcon::Information});
}

void TfrmMain::openHelp() {
    // A compiled help file beside the program wins; the shipped page is its stand-in.
    for (const char* name : {"help.chm", "help.html"}) {
        const QString file = programFolder + QLatin1Char('/') + QString::fromLatin1(name);
        if (QFileInfo::exists(file) && openUrl(QUrl::fromLocalFile(file))) return;
    }
    showMessageBox({"提示信息", "找不到帮助文件: " + (programFolder + QStringLiteral("/help.chm")).toStdString(),
                    MessageButtons::Ok, MessageIcon::Information});
}

// The model is updated first, so placeLine reads the new CurrentRow.
void TfrmMain::SGStockSelectCell(int column, int row) {
    m_model.SGStockSelectCell(column, row);
    placeLine();
    refreshFromModel();
}

void TfrmMain::placeLine() {
    const QRect cell = SGStock->cellRect(0, m_model.quote.CurrentRow);
    // When the rectangle is empty, the line is neither moved nor shown.
    if (cell.isEmpty()) return;
    // The line lies on the cell's bottom edge in pnlBottom's coordinates, inset 10 pixels on each
    // side: for a grid 800 pixels wide it runs from x = 10 for 780 pixels.
    pnlLine->setGeometry(10, SGStock->geometry().top() + cell.bottom(), SGStock->width() - 20, 1);
    pnlLine->show();
    pnlLine->raise();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize moves the grid's cells, so a visible line is placed again.
    if (pnlLine->isVisible()) placeLine();
}

void TfrmMain::setCharts(QWidget* frmF050, QWidget* frmF051, TfrmF052* frmF052, KLineChartModel* kline) {
    m_frmF050 = frmF050;
    m_frmF051 = frmF051;
    m_frmF052 = frmF052;
    m_kline = kline;
    // Without frmF052 or the K-line model, no K-line page is built, and the K-line functions below
    // return early.
    if (!m_frmF052 || !m_kline) return;
    m_frmF052->showPastDay = [this](const KLineChartModel::PastDay& day) {
        showPastMinutes(day.code, m_kline->ChartName, day.market, day.date, day.prevClose);
    };
    m_frmF052->flowWanted = [this] { loadFlow(true); };
    // The K-line page: the chart, and beside it the table of the days of the fund-flow
    // history while the flow pane is on.
    m_klinePage = new QWidget(TBC);
    auto* page = new QHBoxLayout(m_klinePage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(1);
    page->addWidget(m_frmF052, 1);
    m_flowTable = gridView(m_klinePage, m_flowDays, PostMarketDrawCell);
    m_flowTable->setScrollBars(true, true);
    m_flowTable->setToolTip(QStringLiteral("双击一列按它排序; 右键菜单可导出 CSV"));
    AddCsvExport(m_flowTable, [this] { return QString::fromStdString(m_kline->ChartCode) + QStringLiteral(" 资金历史"); });
    // The last clicked column is remembered as the sort key for the next double click.
    connect(m_flowTable, &GridView::cellSelected, this, [this](int column, int) { m_flowSortColumn = column; });
    connect(m_flowTable, &GridView::doubleClicked, this, [this] {
        // Column 0 and the starting value are not sort keys.
        if (m_flowSortColumn <= 0) return;
        SortTableByColumn(m_flowDays, m_flowSortColumn, m_flowSortDescending);
        // Each double click flips the direction, so a second double click on a column reverses the
        // order.
        m_flowSortDescending = !m_flowSortDescending;
        m_flowTable->refresh();
    });
    page->addWidget(m_flowTable);
    m_flowTable->hide();
}

void TfrmMain::loadFlow(bool tell) {
    // The file is read only while the flow pane is on; otherwise the status is ok and the table is
    // emptied.
    const Status loaded = m_kline->ShowFlow ? LoadKLineFlow(programFolder.toStdString(), *m_kline) : Status::ok();
    m_flowDays = FlowDaysTable(m_kline->ShowFlow ? m_kline->flowDays() : std::vector<DayFlow>{});
    AutoFitColumns(m_flowDays, [this](std::string_view text) {
        return m_flowTable->fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    });
    // The width is 2 plus the scroll bar's extent plus each column's width plus 1. For three
    // 60-pixel columns and a 16-pixel extent that is 2 + 16 + 183 = 201.
    int width = 2 + m_flowTable->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < m_flowDays.columnCount(); ++c) width += m_flowDays.columnWidth(c) + 1;
    // Beside the chart, never more than two fifths of the area: the rest scrolls.
    m_flowTable->setFixedWidth(std::min(width, TBC->width() * 2 / 5));
    // The table is hidden when the flow pane is off or when there are no days.
    m_flowTable->setVisible(m_kline->ShowFlow && !m_kline->flowDays().empty());
    m_flowTable->refresh();
    m_frmF052->syncFromModel();
    if (!loaded.isOk() && tell)
        showMessageBox({"提示信息", m_kline->flowMessage, MessageButtons::Ok, MessageIcon::Information});
}

void TfrmMain::showFlowHistory() {
    if (!m_frmF052 || !m_kline) return;
    // The flag is set before showKLineOf so that it loads the flow, and a failure is reported.
    m_kline->ShowFlow = true;
    showKLineOf(m_model.quote.CurrentCode, m_model.quote.CurrentName, true);
}

void TfrmMain::showPastMinutes(const std::string& code, const std::string& name, std::uint32_t market,
                               std::uint32_t date, float prevClose) {
    // The window is created once. The session callback installed with it sends every
    // history-minute reply to this window.
    if (!m_pastMinutes) {
        m_pastMinutes = new PastMinuteWindow(this);
        // It opens at the size of the minute chart beside it, and keeps the size it is given.
        if (m_frmF050 && m_frmF050->width() > 200 && m_frmF050->height() > 150) m_pastMinutes->resize(m_frmF050->size());
        m_session.onPastMinutes = [this](TCallBackStockInfo& info, std::span<const TTDX_MIN> data, std::uint32_t day) {
            m_pastMinutes->take(info, data, day);
        };
    }
    // The window is told the code, date and previous close before the request is sent.
    m_pastMinutes->expect(code, name, date, prevClose);
    m_session.client().Request_HISTORY_MINS(code, market, date);
    m_pastMinutes->show();
    m_pastMinutes->raise();
}

void TfrmMain::embedCharts() {
    // Every check makes embedding safe to repeat; the minute chart becomes the current page only
    // the first time it is added.
    if (m_frmF050 && m_chartArea->indexOf(m_frmF050) < 0) {
        m_chartArea->addWidget(m_frmF050);
        m_chartArea->setCurrentWidget(m_frmF050);
    }
    if (m_klinePage && m_chartArea->indexOf(m_klinePage) < 0) m_chartArea->addWidget(m_klinePage);
    // The index chart is moved into the stock panel only if it is not already there.
    if (m_frmF051 && m_frmF051->parentWidget() != pnl_1_1) pnl_1_1->layout()->addWidget(m_frmF051);
}

bool TfrmMain::minuteChartShown() const { return m_chartAction->isChecked(); }

void TfrmMain::stockPicked() {
    if (!minuteChartShown()) showKLineOf(m_model.quote.CurrentCode, m_model.quote.CurrentName);
}

void TfrmMain::followTodaysCandle() {
    if (minuteChartShown() || !m_kline || !m_frmF052) return;
    const QDate today = currentDate();
    const auto snapshot = m_model.snapshots.find(numbers::trim(m_kline->ChartCode));
    // Today's candle follows the snapshot only on weekdays (dayOfWeek 6 and 7 are Saturday and
    // Sunday), for a snapshot found under the trimmed chart code, and when FollowSnapshot accepts
    // it.
    if (today.dayOfWeek() > 5 || snapshot == m_model.snapshots.end() ||
        !m_kline->FollowSnapshot(snapshot->second, today.year(), today.month(), today.day()))
        return;
    m_frmF052->syncFromModel();
}

void TfrmMain::showChart(bool minute) {
    // The tick is set explicitly, because the menu handler has undone Qt's own toggle.
    m_chartAction->setChecked(minute);
    pnlSTBar_KLineHint->setVisible(!minute);
    embedCharts();
    if (minute) {
        if (m_frmF050) {
            m_chartArea->setCurrentWidget(m_frmF050);
            m_frmF050->update();
        }
        return;
    }
    showKLineOf(m_model.quote.CurrentCode, m_model.quote.CurrentName);
}

void TfrmMain::showKLineOf(const std::string& code, const std::string& name, bool tellFlowFailure) {
    if (!m_frmF052 || !m_kline) return;
    // The same state as showChart(false): the tick off and the K-line hint shown.
    m_chartAction->setChecked(false);
    pnlSTBar_KLineHint->show();
    embedCharts();
    m_kline->ChartCode = code;
    m_kline->ChartName = name;
    m_chartArea->setCurrentWidget(m_klinePage);
    m_frmF052->btn_XXClick();
    if (m_kline->ShowFlow) loadFlow(tellFlowFailure);
}

bool TfrmMain::stepKLine(int delta) {
    // With no chart code it returns false, so Left and Right fall through to the quote table.
    // Otherwise the key counts as used, even when the step fails or throws.
    if (!m_kline || numbers::trim(m_kline->ChartCode).empty()) return false;
    try {
        if (StepKLineStock(*m_kline, m_stock.SGStock, m_stock.index, delta))
            showKLineOf(m_kline->ChartCode, m_kline->ChartName);
    } catch (...) {
    }
    return true;
}

void TfrmMain::loginTimerTimer() {
    loginTimer.stop();
    // The minute charts go into their panels before anything else is shown.
    embedCharts();
    ProcessMessages();
    // The window, frame and all, takes the screen's free area itself rather than asking
    // for the maximised state, which nothing honours where no window manager runs.
    if (const QScreen* screen = this->screen()) {
        // The frame's thickness is taken from the outer and inner rectangles, and the client is
        // shrunk by it. With a free area of 1920 × 1040 and a frame of 4, 30, 4, 4, the client
        // becomes 1912 × 1006.
        const QRect free = screen->availableGeometry(), outer = frameGeometry(), inner = geometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        move(free.topLeft());
        resize(free.size().shrunkBy(frame));
    }
    ProcessMessages();
    if (showStartDialog) showStartDialog();
}

void TfrmMain::refreshFromModel() {
    // The columns are fitted before the grids repaint, so the widths match the new texts.
    m_model.FitQuoteColumns();
    for (GridView* v : {SGStock, sg_11, sg_22, sg_33, sg_44, SGNET, SGBS}) v->refresh();
    const std::pair<PanelWidget*, const Panel*> panels[] = {
        {pnlSTBar_10, &m_model.pnlSTBar_10}, {pnlSTBar_11, &m_model.pnlSTBar_11}, {pnlSTBar_12, &m_model.pnlSTBar_12},
        {pnlSTBar_20, &m_model.pnlSTBar_20}, {pnlSTBar_21, &m_model.pnlSTBar_21}, {pnlSTBar_22, &m_model.pnlSTBar_22},
        {pnlSTBar_30, &m_model.pnlSTBar_30}, {pnlSTBar_31, &m_model.pnlSTBar_31}, {pnlSTBar_32, &m_model.pnlSTBar_32},
        {pnlSTBar_40, &m_model.pnlSTBar_40}, {pnl_1_0_0, &m_model.pnl_1_0_0},   {pnl_1_0_1, &m_model.pnl_1_0_1},
    };
    for (const auto& [view, p] : panels) {
        view->setCaption(p->caption);
        // The status bar's own texts stay black on its colour; the index quotes carry theirs.
        if (p->color != palette::kSilver) view->setFontColor(toQColor(p->color));
    }
    redit1->setLines(m_model.redit1);
    redit2->setLines(m_model.redit2);
    redit3->setLines(m_model.redit3);
    redit4->setLines(m_model.redit4);
    Chart_0->setItems(m_model.Chart_0);
    Chart_1->setItems(m_model.Chart_1);
    // Today's K-line candle is updated on each 200 ms tick.
    followTodaysCandle();
    // Fitting comes last, after the captions that may have widened the fields.
    pnlSTBar->fit();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only keys aimed at widgets of this window are handled; returning true swallows the key.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::FormKeyDown(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (key) {
        case Qt::Key_F1:
            try {
                mmClickAll(11);
            } catch (...) {
            }
            return true;
        case Qt::Key_F2:
            // Unlike menu item 51, F2 opens the dialog without reloading the slots from
            // config.ini.
            if (showWatchList) showWatchList();
            return true;
        case Qt::Key_F5:
            try {
                mmClickAll(57);
            } catch (...) {
            }
            return true;
        case Qt::Key_F3:
            stepKLine(-1);
            return true;
        case Qt::Key_F4:
            stepKLine(1);
            return true;
        default:
            break;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    // With the K-line chart shown, the chart gets the first chance at every key.
    if (!minuteChartShown() && m_frmF052 && m_frmF052->chartKey(key, modifiers)) return true;
    // With the K-line chart shown, Left and Right step through the stocks; with the minute
    // chart they stay the quote table's, bringing more of its columns into view.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && !ctrl && !minuteChartShown())
        return stepKLine(key == Qt::Key_Left ? -1 : 1);
    // Letters and the main keyboard's digits open the wizard; the keypad's do not.
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z, digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    // Keypad digits and combinations with Ctrl, Alt or Meta go to the focused widget instead of
    // the wizard.
    if (!(letter || digit) || (modifiers & (Qt::KeypadModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // With no text, the key code is used; Qt::Key_A to Key_Z equal 'A' to 'Z', so the wizard gets
    // an upper-case letter.
    const QString typed = event->text().isEmpty() ? QString(QChar(key)) : event->text();
    if (showWizard) showWizard(frameGeometry(), typed);
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A second close after the exit has begun is accepted without asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    const MessageAnswer answer =
        showMessageBox({"提示信息", kExitQuestion, MessageButtons::OkCancel, MessageIcon::Information});
    // Ok here does not close; it opens the data download and keeps the window.
    if (answer == MessageAnswer::Ok) {
        // The window stays; the day lines are downloaded first.
        event->ignore();
        if (showDataDownload) showDataDownload();
        return;
    }
    m_closing = true;
    event->accept();
    // The session is stopped before the event loop is asked to quit with code 18.
    m_session.stop();
    QCoreApplication::exit(18);
    // A second later the process ends at once with -1, before the quit above is seen and
    // without further clean-up, as the program always has.
    hide();
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    terminateProcess(-1);
}
