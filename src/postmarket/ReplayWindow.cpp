// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayWindow.h"

#include <QDateEdit>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "CellRenderers.h"
#include "GridView.h"
#include "MessageBox.h"
#include "PanelWidget.h"
#include "PostMarketWindow.h"
#include "ReplayModel.h"

// Builds the controls over the model's grid and wires them to it. The model books replies as they
// arrive; the window only reads its bar, status, buttons and table through syncFromModel, which
// runs on each click and every 200 ms while the window is shown.
TfrmAnalyze::TfrmAnalyze(TfrmAnalyzeModel& model, std::filesystem::path programFolder, TTDXManager& client,
                         QWidget* parent)
    : QDialog(parent), m_model(model), m_folder(std::move(programFolder)), m_client(client) {
    setWindowTitle(QStringLiteral("资金复盘分析"));
    resize(1000, 600);

    replayDate = new QDateEdit(QDate::currentDate(), this);
    replayDate->setCalendarPopup(true);
    replayDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    replayDate->setMaximumDate(QDate::currentDate());
    replayDate->setToolTip(QStringLiteral("复盘的日期"));
    btnDeal = new QPushButton(QStringLiteral("开始复盘"), this);
    btnSave = new QPushButton(QStringLiteral("保存数据"), this);
    pnlTxt = new PanelWidget(this);
    pnlTxt->setBold(true);
    pnlTxt->setAlignment(HAlign::Left);
    pnlTxt->setBackgroundColor(palette().color(QPalette::Window));
    pnlTxt->setFontColor(palette().color(QPalette::WindowText));
    pnlTxt->setMinimumWidth(200);
    Button1 = new QPushButton(QStringLiteral("历史数据"), this);
    Button1->setToolTip(QStringLiteral("读出此日保存的复盘数据"));
    labDay = new QLabel(this);
    // In a QDialog an auto-default button becomes the default on focus, so Enter in the date field
    // could start a replay, save or read.
    for (QPushButton* b : {btnDeal, btnSave, Button1}) b->setAutoDefault(false);
    DLProgress = new QProgressBar(this);
    DLProgress->setRange(0, 100);
    DLProgress->setTextVisible(false);
    DLProgress->setFixedHeight(16);
    SGStock = new GridView(this);
    SGStock->setGrid(&m_model.SGStock);
    SGStock->setDrawCell(AnalyzeDrawCell);
    SGStock->setScrollBars(true, true);
    SGStock->setRowSelect(false);
    AddCsvExport(SGStock, [this] { return windowTitle(); });

    // One date for all three: the day to replay, to save and to read back.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期"), this));
    top->addWidget(replayDate);
    top->addWidget(btnDeal);
    top->addWidget(btnSave);
    top->addWidget(Button1);
    top->addWidget(pnlTxt, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(DLProgress);
    layout->addWidget(labDay);
    layout->addWidget(SGStock, 1);

    connect(btnDeal, &QPushButton::clicked, this, [this] {
        // Ignores the click while a replay is queued or answered; btnDealClick would also refuse
        // and return 0.
        if (m_model.replaying()) return;
        // Refreshed on each click so that a window left open past midnight judges the picked day
        // against the real current day.
        m_model.Today = QDate::currentDate();
        const std::optional<std::uint32_t> date = m_model.DateToReplay(replayDate->date());
        if (!date) {
            showMessageBox({"提示信息", TfrmAnalyzeModel::kNotATradingDay, MessageButtons::Ok, MessageIcon::Information});
            return;
        }
        m_model.Date = *date;
        btnDeal->setEnabled(false);  // at once: the queuing lets the next click in
        m_model.btnDealClick(m_client);
        // Shows the started replay at once instead of at the next 200 ms tick.
        syncFromModel();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // A partial replay would overwrite a whole one of the day: only when the user says so.
        if (const int missing = m_model.MissingStocks(); missing > 0 && !m_model.replaying()) {
            const std::string question = "复盘不完整: " + std::to_string(missing) +
                                         "只股票的成交数据没有收到或已损坏, 仍要保存吗?";
            if (showMessageBox({"提示信息", question, MessageButtons::OkCancel, MessageIcon::Question}) != MessageAnswer::Ok)
                return;
        }
        // Saved under the day that was replayed, not the date field's current value, which the
        // user may have changed since the replay began.
        if (const Status saved = m_model.btnSaveClick(m_folder, m_model.ReplayedDay()); !saved.isOk())
            showMessageBox({"提示信息", saved.message(), MessageButtons::Ok, MessageIcon::Information});
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Reads back the day in the date field, which may differ from the replayed day.
        const Status loaded = m_model.Button1Click(m_folder, replayDate->date());
        if (!loaded.isOk()) showMessageBox({"提示信息", loaded.message(), MessageButtons::Yes, MessageIcon::Question});
        syncFromModel();
    });
    connect(SGStock, &GridView::cellSelected, this, [this](int column, int row) { m_model.SGStockSelectCell(column, row); });
    connect(SGStock, &GridView::doubleClicked, this, [this] {
        // Redraws only when the model actually sorted: the bar must stand at 100 and the replay
        // must be over.
        if (m_model.SGStockDblClick()) syncFromModel();
    });
    connect(&m_sync, &QTimer::timeout, this, &TfrmAnalyze::syncFromModel);
    m_sync.setInterval(200);
}

void TfrmAnalyze::syncFromModel() {
    // Recomputes the bar from the answered requests first, so the value read next is current.
    m_model.UpdateProgress();
    DLProgress->setValue(m_model.DLProgress);
    pnlTxt->setCaption(m_model.pnlTxt);
    // Both controls come back when the model's replay ends, so a new day cannot be picked
    // mid-replay.
    btnDeal->setEnabled(!m_model.replaying());
    replayDate->setEnabled(!m_model.replaying());
    labDay->setText(QString::fromStdString(m_model.TableCaption()));
    SGStock->refresh();
}

void TfrmAnalyze::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    syncFromModel();
    // The first sync fills the window at once; the timer then follows the replay for as long as
    // the window stays visible.
    m_sync.start();
}

// Accept, reject, Escape and the close button all reach done, so stopping the timer and ending the
// routing here covers every way of closing.
void TfrmAnalyze::done(int result) {
    m_sync.stop();
    m_model.FormClose();
    QDialog::done(result);
}
