// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>

#include "DayDownloadModel.h"
#include "KLineModel.h"
#include "KeyboardWizardModel.h"
#include "MainModel.h"
#include "PostMarketModel.h"
#include "RealTimeSession.h"
#include "ReplayModel.h"
#include "ScreeningModel.h"
#include "StartModel.h"
#include "WatchListModel.h"

class SingleInstanceGuard;
class TfrmAnalyze;
class TfrmDataDL;
class TfrmF050;
class TfrmF051;
class TfrmF052;
class TfrmMagicStock;
class TfrmMain;
class TfrmPH;
class TfrmXG_NG;
class TfrmStart;
class TfrmStock;

// Takes the program's single-instance guard; while another copy holds it, says so
// ("Vexlora股票资金分析系统正在运行中...") and gives nothing.
std::unique_ptr<SingleInstanceGuard> ClaimSingleInstance(const std::string& name = "vexloratikvane");

// The desktop program once the single-instance check has passed: the models, the
// session and the windows, created in the order the program has always used, the watch
// list loaded and the quote table's columns fitted. The program entry and the window
// tests build it the same way.
class TikvaneProgram {
public:
    explicit TikvaneProgram(const std::filesystem::path& programFolder);
    ~TikvaneProgram();

    // Starts the timers and shows the main window; its start timer opens the start dialog.
    void start();

    const std::filesystem::path programFolder;
    MainModel model;
    RealTimeSession session{model};
    TfrmStartModel startModel;
    TfrmStockModel stockModel;
    TfrmMagicStockModel magicStockModel;
    KLineChartModel klineModel;
    TfrmDataDLModel dataDLModel{programFolder, stockModel.SGStock, stockModel.index, model.DayDownloadRunning};
    TfrmAnalyzeModel analyzeModel{model, stockModel};
    PostMarketTableModel summaryModel{PostMarketKind::Summary, programFolder};
    PostMarketTableModel detailModel{PostMarketKind::Detail, programFolder};
    PostMarketTableModel otherModel{PostMarketKind::Other, programFolder};
    TfrmXG_NGModel screeningModel{summaryModel, otherModel};
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmStart> frmStart;
    std::unique_ptr<TfrmStock> frmStock;
    std::unique_ptr<TfrmF050> frmF050;
    std::unique_ptr<TfrmF051> frmF051;
    std::unique_ptr<TfrmF052> frmF052;
    std::unique_ptr<TfrmMagicStock> frmMagicStock;
    std::unique_ptr<TfrmDataDL> frmDataDL;
    std::unique_ptr<TfrmAnalyze> frmAnalyze;
    std::unique_ptr<TfrmPH> frmPH_HZ, frmPH_FJ, frmPH_QT;
    std::unique_ptr<TfrmXG_NG> frmXG_NG;
};
