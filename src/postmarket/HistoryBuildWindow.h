// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <memory>

class HistoryBuildModel;
class MainModel;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TfrmStockModel;
class TTDXManager;

// "建立资金历史" (数据分析 menu): the fund-flow history built from the desktop, a view over
// HistoryBuildModel, the model `tikvane-cli history build` runs. The range (the last 20
// trading days by default) and the connections; a bar of the days, the day under way with
// its requests and the time left, and a line per day done. 停止 ends the day under way
// without writing it; closing the window stops the build the same way.
class HistoryBuildWindow : public QDialog {
    Q_OBJECT
public:
    HistoryBuildWindow(MainModel& main, const TfrmStockModel& directory, std::filesystem::path programFolder,
                       TTDXManager& client, int connections, int interval, QWidget* parent = nullptr);
    ~HistoryBuildWindow() override;

    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    QSpinBox* edtConnections;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QProgressBar* pbDays;
    QLabel* labStatus;
    QPlainTextEdit* memLog;

    HistoryBuildModel* model() const { return m_build.get(); }
    // Starts a build of the range shown; false, telling why in a box, when it cannot.
    bool startBuild();
    void syncFromModel();
    void done(int result) override;

private:
    MainModel& m_main;
    const TfrmStockModel& m_directory;
    std::filesystem::path m_folder;
    TTDXManager& m_client;
    int m_interval;
    std::unique_ptr<HistoryBuildModel> m_build;
    std::size_t m_linesShown = 0;
    QTimer m_step;
};
