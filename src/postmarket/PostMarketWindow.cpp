// SPDX-License-Identifier: GPL-3.0-or-later
#include "PostMarketWindow.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CellRenderers.h"
#include "ColumnFit.h"
#include "FileIo.h"
#include "GridView.h"
#include "MessageBox.h"
#include "PanelWidget.h"
#include "PostMarketModel.h"
#include "QuoteTable.h"
#include "TableText.h"

// The default asks through the standard save dialog with a CSV filter and returns an empty string
// when the user cancels. Because it is a replaceable function object, the export can run without
// any dialog.
std::function<QString(QWidget*, const QString&)> ChooseCsvFile = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出CSV"), suggested, QStringLiteral("CSV (*.csv)"));
};

// Each call adds a new action owned by the view. `name` is called only when the action fires, so
// the suggested file follows the window title at that moment and not the title at wiring time.
QAction* AddCsvExport(GridView* view, std::function<QString()> name) {
    auto* action = new QAction(QStringLiteral("导出CSV…"), view);
    // Under this policy the widget's own actions make up its right-click menu.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(action);
    QObject::connect(action, &QAction::triggered, view, [view, name = std::move(name)] {
        // A view with no grid attached has nothing to export, so no dialog is shown.
        if (!view->grid()) return;
        const QString path = ChooseCsvFile(view->window(), QDir::home().filePath(name() + QStringLiteral(".csv")));
        if (path.isEmpty()) return;
        // A failed write is reported in an information box; a successful one shows nothing.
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

// Builds one row of buttons over the grid and wires each signal to the model's handler. The grid
// draws straight from the model's TextGrid, so a model change shows only after refreshFromModel.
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
    // The other-data kind has no cumulative analysis: btnAnsDD stays null, and the layout and
    // wiring below both check it.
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

    // The load result is ignored: on failure the model keeps the grid as it was, and the refresh
    // only re-fits and redraws it.
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        m_model.btnLoadClick();
        refreshFromModel();
    });
    connect(btnFind, &QPushButton::clicked, this, &TfrmPH::find);
    connect(edtCode, &QLineEdit::returnPressed, this, &TfrmPH::find);
    connect(btnGo, &QPushButton::clicked, this, [this] {
        // accept() ends the modal exec() that showLoaded started.
        if (m_model.btnGoClick(m_watchList, m_quote)) accept();
    });
    if (btnAnsDD)
        connect(btnAnsDD, &QPushButton::clicked, this, [this] {
            // The refresh comes before the message, so the sums made before an error stay visible
            // behind it.
            const Status summed = m_model.btnAnsDDClick();
            refreshFromModel();
            if (!summed.isOk()) showMessageBox({"提示信息", summed.message(), MessageButtons::Ok, MessageIcon::Information});
        });
    // A selection only records the column in the model; sorting waits for the double click.
    connect(SGStock, &GridView::cellSelected, this, [this](int column, int row) { m_model.SGStockSelectCell(column, row); });
    connect(SGStock, &GridView::doubleClicked, this, [this] {
        if (m_model.SGStockDblClick()) refreshFromModel();
    });
}

// Loads before exec() so the window opens already filled; the dialog's result code is returned.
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
        // The byte size is passed explicitly because a string_view need not end in a null.
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    SGStock->refresh();
}

void TfrmPH::find() {
    if (!m_model.btnFindClick(edtCode->text().toStdString())) return;
    // Scrolls to the cell that btnFindClick selected in the model's grid, then focuses the grid so
    // keyboard moves continue from the found row.
    SGStock->scrollTo(m_model.SGStock.selectedColumn(), m_model.SGStock.selectedRow());
    SGStock->setFocus();
}
