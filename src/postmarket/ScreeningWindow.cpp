// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreeningWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CellRenderers.h"
#include "GridView.h"
#include "MessageBox.h"
#include "PanelWidget.h"
#include "PostMarketWindow.h"
#include "ScreeningModel.h"

// Builds the dark-blue screening dialog: a title, a start panel swapped for a cover while running,
// three candidate lists with bars under them, and the ranking with its vertical bar. The model's
// pump runs this dialog's event loop, so the 10 ms timer moves the bars while the model's run
// stays in progress.
TfrmXG_NG::TfrmXG_NG(TfrmXG_NGModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("牛股挖掘分析"));
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0, 0, 48));
    setPalette(dark);
    setAutoFillBackground(true);

    const auto panel = [this](const char* caption, const QColor& color) {
        auto* p = new PanelWidget(this);
        p->setCaption(caption);
        p->setBold(true);
        p->setFontColor(color);
        p->setBackgroundColor(QColor(0, 0, 48));
        return p;
    };
    pnlName = panel("\"牛股挖掘\"股票池分析模型", QColor(255, 255, 0));
    pnlName->setAlignment(HAlign::Left);
    QFont big = pnlName->font();
    big.setPixelSize(20);
    pnlName->setFont(big);
    pnlStart = panel("开始分析", QColor(255, 255, 255));
    pnlStart->setBevel(PanelWidget::Bevel::Lowered);
    pnlStart->setBackgroundColor(QColor(128, 0, 0));
    pnlStart->setToolTip(QStringLiteral("鼠标点击开始分析"));
    pnlStart->setCursor(Qt::PointingHandCursor);
    pnlHide = panel("正在分析…", QColor(192, 192, 192));
    pnlHide->setBevel(PanelWidget::Bevel::Lowered);
    // The start panel and the cover share one spot; refreshFromModel picks which one is shown.
    m_startStack = new QStackedWidget(this);
    m_startStack->addWidget(pnlStart);
    m_startStack->addWidget(pnlHide);
    m_startStack->setFixedSize(120, 32);

    // Sets column widths of 64, 84 and 44 and an 18-pixel height, both as the default and on the
    // rows that already exist. Selection and double-click work through the model's remembered
    // stock.
    const auto list = [this](TextGrid& grid) {
        auto* view = new GridView(this);
        grid.setColumnWidth(0, 64);
        grid.setColumnWidth(1, 84);
        grid.setColumnWidth(2, 44);
        grid.setDefaultRowHeight(18);
        for (int r = 0; r < grid.rowCount(); ++r) grid.setRowHeight(r, 18);
        view->setGrid(&grid);
        view->setDrawCell(SGListDrawCell);
        view->setScrollBars(false, true);
        view->setRowSelect(true);
        view->setMinimumWidth(64 + 84 + 44 + 20);
        // The filter watches the viewport, and eventFilter reaches the view through the viewport's
        // parent to resize the name column.
        view->viewport()->installEventFilter(this);
        connect(view, &GridView::cellSelected, this, [this, &grid](int, int row) { m_model.SGSelectCell(grid, row); });
        connect(view, &GridView::doubleClicked, this, [this] {
            // Opens the stock last selected in any of the four lists, and only when a showKLine
            // handler is set.
            if (showKLine && !m_model.rememberedCode.empty()) showKLine(m_model.rememberedCode, m_model.rememberedName);
        });
        AddCsvExport(view, [this] { return windowTitle(); });
        return view;
    };
    SG01 = list(m_model.SG01);
    SG02 = list(m_model.SG02);
    SG03 = list(m_model.SG03);
    SG04 = list(m_model.SG04);
    const auto bar = [this](Qt::Orientation orientation) {
        auto* b = new QProgressBar(this);
        b->setRange(0, 100);
        b->setTextVisible(false);
        b->setOrientation(orientation);
        if (orientation == Qt::Horizontal)
            b->setFixedHeight(12);
        else
            b->setFixedWidth(12);
        return b;
    };
    IProgress01 = bar(Qt::Horizontal);
    IProgress02 = bar(Qt::Horizontal);
    IProgress03 = bar(Qt::Horizontal);
    IProgress04 = bar(Qt::Vertical);

    auto* top = new QHBoxLayout;
    top->addWidget(pnlName, 1);
    top->addWidget(m_startStack);
    auto* lists = new QGridLayout;
    lists->setHorizontalSpacing(8);
    lists->addWidget(SG01, 0, 0);
    lists->addWidget(SG02, 0, 1);
    lists->addWidget(SG03, 0, 2);
    lists->addWidget(IProgress01, 1, 0);
    lists->addWidget(IProgress02, 1, 1);
    lists->addWidget(IProgress03, 1, 2);
    // The ranking bar and list span both layout rows, beside the three lists and their bars.
    lists->addWidget(IProgress04, 0, 3, 2, 1);
    lists->addWidget(SG04, 0, 4, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    resize(900, 560);

    connect(pnlStart, &PanelWidget::clicked, this, &TfrmXG_NG::pnlStartClick);
    TimerProcess.setInterval(10);
    connect(&TimerProcess, &QTimer::timeout, this, [this] {
        m_model.TimerProcessTick();
        refreshFromModel();
    });
    // Without this the run would block the dialog until it finished: the timer could not tick and
    // nothing would repaint.
    m_model.processMessages = [] { QCoreApplication::processEvents(); };
    refreshFromModel();
}

bool TfrmXG_NG::eventFilter(QObject* watched, QEvent* event) {
    // A list's name column takes the width the code and score columns leave.
    if (event->type() == QEvent::Resize)
        if (auto* view = qobject_cast<GridView*>(watched->parent()); view && view->grid()) {
            TextGrid& grid = *view->grid();
            // For example, a 300-pixel viewport gives the name column 300 − 64 − 44 − 1 = 191
            // pixels; it never drops below 84.
            grid.setColumnWidth(1, std::max(84, view->viewport()->width() - grid.columnWidth(0) - grid.columnWidth(2) - 1));
            view->refresh();
        }
    return QDialog::eventFilter(watched, event);
}

void TfrmXG_NG::pnlStartClick() {
    if (m_model.running()) return;
    // Started before the run, because its ticks arrive only through the model's pump calls.
    TimerProcess.start();
    // The model shows the cover and lets the timer run while it works.
    const bool ran = m_model.pnlStartClick();
    refreshFromModel();
    if (ran && !m_model.lastError.empty())
        showMessageBox({"提示信息", m_model.lastError, MessageButtons::Ok, MessageIcon::Information});
}

void TfrmXG_NG::refreshFromModel() {
    QProgressBar* bars[] = {IProgress01, IProgress02, IProgress03, IProgress04};
    for (int k = 0; k < 4; ++k) bars[k]->setValue(m_model.IProgress[k]);
    m_startStack->setCurrentWidget(m_model.pnlHideVisible ? pnlHide : pnlStart);
    // After a run, bar 3 is already 100 but timerRunning is still set; the next tick clears it,
    // and this refresh then stops the timer.
    if (!m_model.timerRunning) TimerProcess.stop();
    for (GridView* view : {SG01, SG02, SG03, SG04}) view->refresh();
}
