// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class GridView;
class PostMarketTableModel;
class QAction;
class QLineEdit;
class QPushButton;
class TfrmStockModel;
struct QuoteTable;

// The "导出CSV…" item of a grid's context menu: the grid's shown columns saved as CSV to
// a file the user picks, suggested as `name`.csv in the home folder.
QAction* AddCsvExport(GridView* view, std::function<QString()> name);
// Asks for the file to save to (empty: cancelled); tests replace it.
extern std::function<QString(QWidget* parent, const QString& suggested)> ChooseCsvFile;

// A post-market table window (TfrmPH_HZ, TfrmPH_FJ, TfrmPH_QT by its model's kind): the
// buttons over the table, the table in the quote table's colours.
class TfrmPH : public QDialog {
    Q_OBJECT
public:
    TfrmPH(PostMarketTableModel& model, TfrmStockModel& watchList, QuoteTable& quote, QWidget* parent = nullptr);

    QPushButton* btnLoad;
    QLineEdit* edtCode;
    QPushButton* btnFind;
    QPushButton* btnGo;
    QPushButton* btnAnsDD;  // none in the other-data window
    GridView* SGStock;
    QAction* csvExport;

    // Loads the model's file and shows the window modally, as the menu does.
    int showLoaded();
    void refreshFromModel();

private:
    void find();

    PostMarketTableModel& m_model;
    TfrmStockModel& m_watchList;
    QuoteTable& m_quote;
};
