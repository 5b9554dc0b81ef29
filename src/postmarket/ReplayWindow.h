// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <filesystem>

class GridView;
class PanelWidget;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class TfrmAnalyzeModel;
class TTDXManager;

// The fund-flow replay window ("资金复盘分析"): a view over TfrmAnalyzeModel. The replies
// are booked by the model as they come; the window follows its bar, status text and
// table while it is shown. Closing it, by any means, ends the replay's routing.
class TfrmAnalyze : public QDialog {
    Q_OBJECT
public:
    TfrmAnalyze(TfrmAnalyzeModel& model, std::filesystem::path programFolder, TTDXManager& client,
                QWidget* parent = nullptr);

    QDateEdit* replayDate;  // the day to replay, save or read back; today by default
    QPushButton* btnDeal;
    QPushButton* btnSave;
    PanelWidget* pnlTxt;
    QPushButton* Button1;
    QLabel* labDay;  // the day the table shows
    QProgressBar* DLProgress;
    GridView* SGStock;

    void syncFromModel();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfrmAnalyzeModel& m_model;
    std::filesystem::path m_folder;
    TTDXManager& m_client;
    QTimer m_sync;
};
