// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

#include "TextGrid.h"

class GridView;
class MainModel;
class QLineEdit;
class QPushButton;
class TfrmStockModel;

// The watch-list window ("自选股设置"): a view over TfrmStockModel. Typing searches the
// stock directory, a double click or Enter takes the remembered result into the first
// free slot, "确定" saves the five slots to config.ini and applies them to the quote
// table, "取消" empties the window's slots without saving; Escape closes.
class TfrmStock : public QDialog {
    Q_OBJECT
public:
    TfrmStock(TfrmStockModel& model, MainModel& main, QWidget* parent = nullptr);

    QLineEdit* edt_CN;
    GridView* VLE_CN;
    std::array<QLineEdit*, 5> codeBoxes;  // edt_1 .. edt_5
    std::array<QLineEdit*, 5> nameBoxes;  // edt_11 .. edt_15
    std::array<QPushButton*, 5> sbtn;     // sbtn_1 .. sbtn_5
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void syncFromModel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void VLE_CNDblClick();

    TfrmStockModel& m_model;
    MainModel& m_main;
    TextGrid m_results;  // VLE_CN's lines as the list shows them
};
