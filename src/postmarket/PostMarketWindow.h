// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class GridView;
class PanelWidget;
class PostMarketTableModel;
class QAction;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TfrmStockModel;
class TfrmXG_NGModel;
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

// The screening window ("牛股挖掘分析"): the four lists and bars of TfrmXG_NGModel; the
// run is the model's, the 10 ms timer moves the bars while it goes.
class TfrmXG_NG : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXG_NG(TfrmXG_NGModel& model, QWidget* parent = nullptr);

    PanelWidget* pnlName;
    PanelWidget* pnlStart;
    PanelWidget* pnlHide;
    GridView *SG01, *SG02, *SG03, *SG04;
    QProgressBar *IProgress01, *IProgress02, *IProgress03, *IProgress04;
    QTimer TimerProcess;
    // Shows the K-line chart of a stock in the main window; the program sets it.
    std::function<void(const std::string& code, const std::string& name)> showKLine;

    void pnlStartClick();
    void refreshFromModel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmXG_NGModel& m_model;
    class QStackedWidget* m_startStack;
};
