// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class GridView;
class PanelWidget;
class QProgressBar;
class TfrmXG_NGModel;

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
