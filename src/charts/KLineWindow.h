// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>

#include "KLineModel.h"

class QMenu;
class TTDXManager;

// The K-line chart ("K线"), embedded without a border in the main window's chart area: a
// view over KLineChartModel painted by PaintKLineChart. Its menus ("切换股票", "缩放",
// "移动", "快速移动", "设置", "资金历史" and "更新画面") open with the right mouse button, since the
// window has no menu bar where it is embedded. Moving the mouse, or pressing the left
// button, puts the cursor on the candle under it; the wheel zooms.
class TfrmF052 : public QWidget {
    Q_OBJECT
public:
    TfrmF052(KLineChartModel& model, std::filesystem::path programFolder, TTDXManager& client,
             QWidget* parent = nullptr);

    QMenu* mainMenu;
    // A double-click on a candle: that day's minute chart is wanted.
    std::function<void(const KLineChartModel::PastDay&)> showPastDay;
    // The flow pane was turned on (its days are wanted from the fund-flow history) or off.
    std::function<void()> flowWanted;

    // Shows or hides the fund-flow pane under the chart (the menu item "资金历史").
    void showFlow(bool on);

    // Opens the stock whose ChartCode and ChartName are set (the day file fetched when missing).
    void btn_XXClick();
    // The keys of the chart's menu captions while it is shown; true when the key was one.
    bool chartKey(int key, Qt::KeyboardModifiers modifiers);
    // Repaints when the model changed.
    void syncFromModel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildMenu();
    void cursorToX(int x);

    KLineChartModel& m_model;
    std::filesystem::path m_folder;
    TTDXManager& m_client;
    int m_shownVersion = -1;
};
