// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchListWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GridView.h"
#include "GuiThread.h"
#include "MainModel.h"
#include "MessageBox.h"
#include "ResultList.h"
#include "StockDirectory.h"
#include "WatchListModel.h"

// Builds the search box and result list on the left and the five slot rows with the buttons on the
// right. The widgets only mirror m_model: every action calls the model first and then
// syncFromModel.
TfrmStock::TfrmStock(TfrmStockModel& model, MainModel& main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_model(model), m_main(main) {
    setWindowTitle(QStringLiteral("自选股设置"));
    setFixedSize(363, 252);

    auto* search = new QGroupBox(QStringLiteral("输入股票代码或简拼查询"), this);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->setContentsMargins(6, 6, 6, 6);
    edt_CN = new QLineEdit(search);
    edt_CN->setToolTip(QStringLiteral("请输入股票代码或简拼"));
    // The list draws m_results, with columns 50 and 70 pixels wide. syncFromModel rebuilds
    // m_results from m_model.VLE_CN.
    VLE_CN = resultList(search, m_results, {50, 70});
    VLE_CN->setToolTip(QStringLiteral("检索结果区,鼠标双击选中"));
    searchLayout->addWidget(edt_CN);
    searchLayout->addWidget(VLE_CN, 1);

    auto* slotGroup = new QGroupBox(QStringLiteral("自选股设置"), this);
    auto* grid = new QGridLayout(slotGroup);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    for (int k = 0; k < 5; ++k) {
        const auto box = [&](const char* hint, int width) {
            auto* e = new QLineEdit(slotGroup);
            // The slot boxes cannot be typed into; they change only by taking a search result or
            // pressing a clear button.
            e->setReadOnly(true);
            e->setToolTip(QString::fromUtf8(hint));
            e->setFixedWidth(width);
            return e;
        };
        codeBoxes[static_cast<std::size_t>(k)] = box("股票代码", 52);
        nameBoxes[static_cast<std::size_t>(k)] = box("股票名称", 64);
        auto* clear = new QPushButton(QStringLiteral("清除"), slotGroup);
        clear->setToolTip(QStringLiteral("清除"));
        clear->setAutoDefault(false);
        sbtn[static_cast<std::size_t>(k)] = clear;
        grid->addWidget(codeBoxes[static_cast<std::size_t>(k)], k, 0);
        grid->addWidget(nameBoxes[static_cast<std::size_t>(k)], k, 1);
        grid->addWidget(clear, k, 2);
        // Row k's button clears slot k + 1, because sbtnClick counts from 1.
        connect(clear, &QPushButton::clicked, this, [this, k] {
            m_model.sbtnClick(k + 1);
            syncFromModel();
        });
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter belongs to the search: it takes a result, it does not press a button.
    for (QPushButton* b : {btnOK, btnCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(slotGroup);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(search, 1);
    layout->addLayout(right);

    // Each change of the text reruns the search over the whole directory and refills the list and
    // the slots.
    connect(edt_CN, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.edt_CNChange(text.toStdString());
        syncFromModel();
        ProcessMessages();
    });
    // Enter in the search box takes the remembered result, just as a double click does. Because
    // autoDefault is off on every button, no button claims Enter.
    connect(edt_CN, &QLineEdit::returnPressed, this, &TfrmStock::VLE_CNDblClick);
    // Selecting a line only remembers its row; nothing goes into a slot until a double click or
    // Enter.
    connect(VLE_CN, &GridView::cellSelected, this, [this](int, int row) { m_model.VLE_CNSelectCell(row); });
    connect(VLE_CN, &GridView::doubleClicked, this, &TfrmStock::VLE_CNDblClick);
    connect(VLE_CN, &GridView::keyPressed, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) VLE_CNDblClick();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The question appears only when all five slots are blank. Any answer but Ok leaves the
        // dialog open with nothing saved.
        if (m_model.AllSlotsEmpty() &&
            showMessageBox({"提示信息", TfrmStockModel::kEmptyWatchListQuestion, MessageButtons::OkCancel,
                            MessageIcon::Question}) != MessageAnswer::Ok)
            return;
        m_model.btnOKClick(m_main.quote);
        m_main.SGStockClick();  // the new rows' quotes and flows on the next tick
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // The model's slots stay empty after the dialog closes. Menu item 51 reloads them from
        // config.ini before it opens the dialog again.
        m_model.btnCancelClick();
        syncFromModel();
        reject();
    });
    syncFromModel();
}

void TfrmStock::VLE_CNDblClick() {
    // The view is refreshed only when a result was actually put into a slot.
    if (m_model.VLE_CNDblClick()) syncFromModel();
}

void TfrmStock::syncFromModel() {
    FillResultGrid(m_model.VLE_CN, m_results);
    VLE_CN->refresh();
    for (std::size_t k = 0; k < 5; ++k) {
        codeBoxes[k]->setText(QString::fromStdString(m_model.codes[k]));
        nameBoxes[k]->setText(QString::fromStdString(m_model.names[k]));
    }
}

void TfrmStock::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The model can change while the dialog is hidden (InitData from the menu), so each showing
    // resyncs. Focus goes to the search box so that typing starts a search straight away.
    syncFromModel();
    edt_CN->setFocus();
}
