// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

#include "TextGrid.h"

class GridView;
class MainModel;
class QLineEdit;
class TfrmMagicStockModel;
class TfrmStockModel;

// The keyboard wizard ("键盘精灵"): a view over TfrmMagicStockModel that the main window
// pops up, not modal, when the user types a letter or a digit. Enter or a double click
// picks the remembered result into the quote table's current row; Escape closes. Up and
// Down in the search box move through the results.
class TfrmMagicStock : public QDialog {
    Q_OBJECT
public:
    TfrmMagicStock(TfrmMagicStockModel& model, MainModel& main, const TfrmStockModel& directory,
                   QWidget* parent = nullptr);

    QLineEdit* edt_CN;
    GridView* VLE_CN;

    // Shows the wizard at its place by the main window's frame with `typed` in the search
    // box and the caret behind it.
    void popUp(const QRect& mainFrame, const QString& typed);
    void syncFromModel();
    // Called after a pick has put a stock into the current row.
    std::function<void()> picked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edt_CNChange(const QString& text);
    void VLE_CNDblClick();

    TfrmMagicStockModel& m_model;
    MainModel& m_main;
    const TfrmStockModel& m_directory;
    TextGrid m_results;
};
