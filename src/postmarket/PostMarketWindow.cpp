// SPDX-License-Identifier: GPL-3.0-or-later
#include "PostMarketWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "FileIo.h"
#include "GridView.h"
#include "MessageBox.h"
#include "PanelWidget.h"
#include "PostMarketModel.h"
#include "CellRenderers.h"
#include "ScreeningModel.h"
#include "TableText.h"
#include "QuoteTable.h"

std::function<QString(QWidget*, const QString&)> ChooseCsvFile = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出CSV"), suggested, QStringLiteral("CSV (*.csv)"));
};

QAction* AddCsvExport(GridView* view, std::function<QString()> name) {
    auto* action = new QAction(QStringLiteral("导出CSV…"), view);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(action);
    QObject::connect(action, &QAction::triggered, view, [view, name = std::move(name)] {
        if (!view->grid()) return;
        const QString path = ChooseCsvFile(view->window(), QDir::home().filePath(name() + QStringLiteral(".csv")));
        if (path.isEmpty()) return;
        const Status saved = fileio::writeFileAtomically(path.toStdString(), tableToSpreadsheet(*view->grid()));
        if (!saved.isOk()) showMessageBox({"提示信息", saved.message(), MessageButtons::Ok, MessageIcon::Information});
    });
    return action;
}

namespace {

QPushButton* button(const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setAutoDefault(false);  // Enter in the code field finds; it presses no button
    return b;
}

}  // namespace

TfrmPH::TfrmPH(PostMarketTableModel& model, TfrmStockModel& watchList, QuoteTable& quote, QWidget* parent)
    : QDialog(parent), m_model(model), m_watchList(watchList), m_quote(quote) {
    resize(1000, 600);
    btnLoad = button("加载分析数据", this);
    edtCode = new QLineEdit(this);
    edtCode->setPlaceholderText(model.kind == PostMarketKind::Other ? QStringLiteral("输入股票代码定位")
                                                                     : QStringLiteral("输入股票代码"));
    edtCode->setFixedWidth(140);
    btnFind = button("快速定位", this);
    btnGo = button("选中跟踪", this);
    btnAnsDD = model.kind == PostMarketKind::Other ? nullptr : button("累计分析", this);
    SGStock = new GridView(this);
    SGStock->setGrid(&model.SGStock);
    SGStock->setDrawCell(PostMarketDrawCell);
    SGStock->setScrollBars(true, true);
    SGStock->setToolTip(QStringLiteral("鼠标双击对比排序"));
    csvExport = AddCsvExport(SGStock, [this] { return windowTitle(); });

    auto* top = new QHBoxLayout;
    top->addWidget(btnLoad);
    top->addWidget(edtCode);
    top->addWidget(btnFind);
    top->addWidget(btnGo);
    if (btnAnsDD) top->addWidget(btnAnsDD);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(SGStock, 1);

    connect(btnLoad, &QPushButton::clicked, this, [this] {
        m_model.btnLoadClick();
        refreshFromModel();
    });
    connect(btnFind, &QPushButton::clicked, this, &TfrmPH::find);
    connect(edtCode, &QLineEdit::returnPressed, this, &TfrmPH::find);
    connect(btnGo, &QPushButton::clicked, this, [this] {
        if (m_model.btnGoClick(m_watchList, m_quote)) accept();
    });
    if (btnAnsDD)
        connect(btnAnsDD, &QPushButton::clicked, this, [this] {
            const Status summed = m_model.btnAnsDDClick();
            refreshFromModel();
            if (!summed.isOk()) showMessageBox({"提示信息", summed.message(), MessageButtons::Ok, MessageIcon::Information});
        });
    connect(SGStock, &GridView::cellSelected, this, [this](int column, int row) { m_model.SGStockSelectCell(column, row); });
    connect(SGStock, &GridView::doubleClicked, this, [this] {
        if (m_model.SGStockDblClick()) refreshFromModel();
    });
}

int TfrmPH::showLoaded() {
    m_model.btnLoadClick();
    refreshFromModel();
    return exec();
}

void TfrmPH::refreshFromModel() {
    setWindowTitle(QString::fromStdString(m_model.caption));
    // The figures are drawn bold: the columns widen to the longest of them.
    QFont bold = SGStock->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    GrowColumnsToLongest(m_model.SGStock, [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    SGStock->refresh();
}

void TfrmPH::find() {
    if (!m_model.btnFindClick(edtCode->text().toStdString())) return;
    SGStock->scrollTo(m_model.SGStock.selectedColumn(), m_model.SGStock.selectedRow());
    SGStock->setFocus();
}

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
    m_startStack = new QStackedWidget(this);
    m_startStack->addWidget(pnlStart);
    m_startStack->addWidget(pnlHide);
    m_startStack->setFixedSize(120, 32);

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
        view->viewport()->installEventFilter(this);
        connect(view, &GridView::cellSelected, this, [this, &grid](int, int row) { m_model.SGSelectCell(grid, row); });
        connect(view, &GridView::doubleClicked, this, [this] {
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
    m_model.processMessages = [] { QCoreApplication::processEvents(); };
    refreshFromModel();
}

bool TfrmXG_NG::eventFilter(QObject* watched, QEvent* event) {
    // A list's name column takes the width the code and score columns leave.
    if (event->type() == QEvent::Resize)
        if (auto* view = qobject_cast<GridView*>(watched->parent()); view && view->grid()) {
            TextGrid& grid = *view->grid();
            grid.setColumnWidth(1, std::max(84, view->viewport()->width() - grid.columnWidth(0) - grid.columnWidth(2) - 1));
            view->refresh();
        }
    return QDialog::eventFilter(watched, event);
}

void TfrmXG_NG::pnlStartClick() {
    if (m_model.running()) return;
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
    if (!m_model.timerRunning) TimerProcess.stop();
    for (GridView* view : {SG01, SG02, SG03, SG04}) view->refresh();
}
