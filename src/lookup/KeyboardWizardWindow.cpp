// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardWizardWindow.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "GridView.h"
#include "GuiThread.h"
#include "KeyboardWizardModel.h"
#include "MainModel.h"
#include "ResultList.h"
#include "StockDirectory.h"
#include "WatchListModel.h"

TfrmMagicStock::TfrmMagicStock(TfrmMagicStockModel& model, MainModel& main, const TfrmStockModel& directory,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_model(model),
      m_main(main),
      m_directory(directory) {
    setWindowTitle(QStringLiteral("键盘精灵"));
    // The dialog has a fixed size, and the size hint keeps it from being resized.
    setFixedSize(192, 251);
    // Not modal, so the main window stays usable while the wizard is open.
    setModal(false);

    auto* group = new QGroupBox(QStringLiteral("输入股票代码或简拼查询"), this);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(4, 4, 4, 4);
    edt_CN = new QLineEdit(group);
    edt_CN->setToolTip(QStringLiteral("请输入股票代码或简拼"));
    // The result list shows m_results in two columns, 61 and 89 pixels wide.
    VLE_CN = resultList(group, m_results, {61, 89});
    VLE_CN->setToolTip(QStringLiteral("检索结果区,鼠标双击选中"));
    QFont red = VLE_CN->font();
    red.setPixelSize(15);
    VLE_CN->setFont(red);
    QPalette p = VLE_CN->palette();
    p.setColor(QPalette::Text, Qt::red);
    VLE_CN->setPalette(p);
    // Overrides the row height of 18 that resultList sets.
    m_results.setDefaultRowHeight(20);
    inner->addWidget(edt_CN);
    inner->addWidget(VLE_CN, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(group);

    // The filter on the search box lets the list's navigation keys be sent on to the list (see
    // eventFilter).
    edt_CN->installEventFilter(this);
    connect(edt_CN, &QLineEdit::textChanged, this, &TfrmMagicStock::edt_CNChange);
    connect(edt_CN, &QLineEdit::returnPressed, this, &TfrmMagicStock::VLE_CNDblClick);
    // Selecting a row only remembers it; the pick itself happens on a double click or Enter.
    connect(VLE_CN, &GridView::cellSelected, this, [this](int, int row) { m_model.VLE_CNSelectCell(row); });
    connect(VLE_CN, &GridView::doubleClicked, this, &TfrmMagicStock::VLE_CNDblClick);
    connect(VLE_CN, &GridView::keyPressed, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) VLE_CNDblClick();
    });
    // Fills the list from whatever results the model already holds.
    syncFromModel();
}

void TfrmMagicStock::popUp(const QRect& mainFrame, const QString& typed) {
    show();  // first, so that the frame's width is known
    // With the main frame at (100, 50), 800×600, and a wizard 200 wide, the wizard goes to
    // (100+800−200−34, 50+600−286) = (666, 364).
    const WizardPlace place =
        WizardPosition(mainFrame.left(), mainFrame.top(), mainFrame.width(), mainFrame.height(), frameGeometry().width());
    move(place.left, place.top);
    raise();
    activateWindow();
    // setText emits textChanged, so the search runs at once with the typed text.
    edt_CN->setText(typed);
    edt_CN->setCursorPosition(static_cast<int>(typed.size()));
    edt_CN->setFocus();
}

void TfrmMagicStock::edt_CNChange(const QString& text) {
    m_model.edt_CNChange(m_directory.SGStock, text.toStdString());
    syncFromModel();
    ProcessMessages();
}

bool TfrmMagicStock::eventFilter(QObject* watched, QEvent* event) {
    // The results' own keys, while typing: the list moves, the caret stays in the box.
    if (watched == edt_CN && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The key goes to the list and true stops it here, so the search box never sees it and
            // the caret does not move.
            QCoreApplication::sendEvent(VLE_CN, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMagicStock::VLE_CNDblClick() {
    // The model refuses when there is no result, the code is not six characters, or the current
    // row is not a data row; the wizard then stays open.
    if (!m_model.VLE_CNDblClick(m_main, m_directory.SGStock, m_directory.index)) return;
    // The wizard closes before picked runs.
    close();
    if (picked) picked();
}

void TfrmMagicStock::syncFromModel() {
    // The grid is rebuilt from the model's lines, and refresh makes the view show it.
    FillResultGrid(m_model.VLE_CN, m_results);
    VLE_CN->refresh();
}
