// SPDX-License-Identifier: GPL-3.0-or-later
#include "Program.h"

#include <QApplication>
#include <QFontMetrics>

#include "DayDownloadWindow.h"
#include "HistoryBuildWindow.h"
#include "KLineWindow.h"
#include "KeyboardWizardWindow.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "MinuteChartWindow.h"
#include "PostMarketWindow.h"
#include "ReplayWindow.h"
#include "ScreeningWindow.h"
#include "SingleInstance.h"
#include "StartDialog.h"
#include "WatchListWindow.h"

std::unique_ptr<SingleInstanceGuard> ClaimSingleInstance(const std::string& name) {
    auto guard = std::make_unique<SingleInstanceGuard>(name);
    // A guard is handed out only when it was acquired; a refused one is destroyed on return, and
    // main then exits with code 0 before any window is built.
    if (guard->acquired()) return guard;
    showMessageBox({"提示信息", "Vexlora股票资金分析系统正在运行中...", MessageButtons::Ok, MessageIcon::Information});
    return nullptr;
}

TikvaneProgram::TikvaneProgram(const std::filesystem::path& folder)
    : programFolder(folder), startModel(folder), stockModel(folder) {
    // The quote table's cells are drawn bold in the window's font.
    QFont cellFont = TfrmMain::windowFont();
    cellFont.setBold(true);
    const QFontMetrics metrics(cellFont);
    // Measures UTF-8 text in pixels with the bold cell font. The same function sizes the tables
    // here and fits the quote table's columns at the end, so both use one metric. It captures the
    // metrics by value, so it stays valid after the constructor returns.
    const TextWidthFn textWidth = [metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    model.InitTables(140, textWidth);
    session.setRequestInterval(ReadRequestInterval(folder));
    // The main window must exist before the dialogs below, because each takes it as its parent.
    frmMain = std::make_unique<TfrmMain>(model, session, startModel, stockModel);
    frmMain->programFolder = QString::fromStdString(folder.string());
    startModel.FormCreate();
    frmStart = std::make_unique<TfrmStart>(startModel, model, session.client(), frmMain.get());
    frmMain->showStartDialog = [this] { frmStart->exec(); };
    frmStock = std::make_unique<TfrmStock>(stockModel, model, frmMain.get());
    frmMain->showWatchList = [this] { frmStock->exec(); };
    frmF050 = std::make_unique<TfrmF050>(session.minuteCharts);
    frmF051 = std::make_unique<TfrmF051>(session.minuteCharts);
    frmF052 = std::make_unique<TfrmF052>(klineModel, folder, session.client());
    frmMain->setCharts(frmF050.get(), frmF051.get(), frmF052.get(), &klineModel);
    // Repaints only the chart whose series changed. The index series goes to frmF051, the index
    // minute chart; any other series goes to frmF050.
    session.onMinutes = [this](MinuteSeries& changed) {
        (&changed == &session.minuteCharts.index ? static_cast<QWidget*>(frmF051.get()) : frmF050.get())->update();
    };
    frmMagicStock = std::make_unique<TfrmMagicStock>(magicStockModel, model, stockModel, frmMain.get());
    frmMain->showWizard = [this](const QRect& frame, const QString& typed) { frmMagicStock->popUp(frame, typed); };
    frmMagicStock->picked = [this] { frmMain->stockPicked(); };
    frmDataDL = std::make_unique<TfrmDataDL>(dataDLModel, session.client(), frmMain.get());
    frmMain->showDataDownload = [this] { frmDataDL->exec(); };
    frmAnalyze = std::make_unique<TfrmAnalyze>(analyzeModel, folder, session.client(), frmMain.get());
    // Both models get the same connection list and the same request interval. The interval is the
    // one set on the session from the folder above, so this must run after that setting.
    analyzeModel.Connections = dataDLModel.Connections = ReadConnections(folder);
    analyzeModel.RequestInterval = dataDLModel.RequestInterval = session.requestInterval();
    // Day replies that MainModel handles are passed on to the download model.
    model.DayReplyHandled = [this](const TTDX_MSG& request, bool whole) { dataDLModel.ReplyHandled(request, whole); };
    frmMain->showReplay = [this] {
        analyzeModel.btnStartClick();
        frmAnalyze->exec();
    };
    // Builds a new history window on the stack each time and runs it modally. It is destroyed when
    // exec returns.
    frmMain->showHistoryBuild = [this] {
        HistoryBuildWindow window(model, stockModel, programFolder, session.client(), analyzeModel.Connections,
                                  session.requestInterval(), frmMain.get());
        window.exec();
    };
    frmPH_HZ = std::make_unique<TfrmPH>(summaryModel, stockModel, model.quote, frmMain.get());
    frmPH_FJ = std::make_unique<TfrmPH>(detailModel, stockModel, model.quote, frmMain.get());
    frmPH_QT = std::make_unique<TfrmPH>(otherModel, stockModel, model.quote, frmMain.get());
    // Tag 44 opens the detail table and tag 49 the other table. Any other tag opens the summary
    // table: 46 reads hskddx.bin, 47 reads hskdmd.bin, and every other tag reads hskhz.bin.
    frmMain->showPostMarket = [this](int tag) {
        if (tag == 44) {
            frmPH_FJ->showLoaded();
        } else if (tag == 49) {
            frmPH_QT->showLoaded();
        } else {
            summaryModel.chooseSummaryFile(tag == 46 ? "hskddx.bin" : tag == 47 ? "hskdmd.bin" : "hskhz.bin");
            frmPH_HZ->showLoaded();
        }
    };
    frmXG_NG = std::make_unique<TfrmXG_NG>(screeningModel, frmMain.get());
    frmXG_NG->showKLine = [this](const std::string& code, const std::string& name) { frmMain->showKLineOf(code, name); };
    frmMain->showScreening = [this] { frmXG_NG->exec(); };
    // The main window's day-line handler: the reply becomes the stock's day file.
    session.onDays = [this](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days) {
        dataDLModel.TDXDecodePacket_DAYS(info, days);
    };

    // A watch list that fails to load is only reported in a box; construction goes on with the
    // columns still fitted.
    if (const Status loaded = stockModel.btnLoadClick(model.quote); !loaded.isOk())
        showMessageBox({"提示信息", loaded.message(), MessageButtons::Ok, MessageIcon::Information});
    AutoFitColumns(model.quote.SGStock, textWidth);
}

TikvaneProgram::~TikvaneProgram() {
    // The session stops and its callbacks are cleared first, because they capture this and reach
    // windows that are about to be destroyed.
    session.stop();
    session.onDays = nullptr;
    session.onMinutes = nullptr;
    session.onPastMinutes = nullptr;
    // The dialogs are Qt children of the main window. They are freed here, before it, so the
    // window's own deletion of its children cannot free them a second time.
    frmXG_NG.reset();
    frmPH_QT.reset();
    frmPH_FJ.reset();
    frmPH_HZ.reset();
    frmAnalyze.reset();
    frmDataDL.reset();
    frmMagicStock.reset();
    frmStock.reset();
    frmStart.reset();
    // Charts embedded in the main window's panels go with it.
    const auto leaveToParent = [](auto& chart) {
        // A chart with a parent widget is deleted by that parent when the main window goes, so its
        // pointer is released. A chart without a parent stays owned and is freed with the members.
        if (chart && chart->parentWidget()) (void)chart.release();
    };
    leaveToParent(frmF050);
    leaveToParent(frmF051);
    leaveToParent(frmF052);
    frmMain.reset();
}

void TikvaneProgram::start() {
    // The session's timers start before the window is shown.
    session.start();
    frmMain->show();
}
