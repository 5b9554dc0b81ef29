// SPDX-License-Identifier: GPL-3.0-or-later
#include "KLineWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "Canvas.h"
#include "KLineChartPainter.h"
#include "KLineModel.h"

// The model and the quote client are held by reference, so both must outlive this window; the
// program folder is copied.
TfrmF052::TfrmF052(KLineChartModel& model, std::filesystem::path programFolder, TTDXManager& client,
                   QWidget* parent)
    : QWidget(parent), m_model(model), m_folder(std::move(programFolder)), m_client(client) {
    setWindowTitle(QStringLiteral("K线"));
    // Qt does not clear the background before each paint, so whatever paintEvent leaves unpainted
    // keeps its old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers mouseMoveEvent with no button held, so the cursor follows the hovering
    // mouse.
    setMouseTracking(true);
    buildMenu();
}

void TfrmF052::buildMenu() {
    mainMenu = new QMenu(this);
    // Every command built here runs its action and then syncFromModel, so it repaints only when
    // the action raised the model's version.
    const auto item = [this](QMenu* menu, const char* caption, auto action) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, this, [this, action] {
            action();
            syncFromModel();
        });
        return a;
    };
    QMenu* stocks = mainMenu->addMenu(QStringLiteral("切换股票"));
    QAction* only = item(stocks, "000002", [this] { m_model.OpenNamedFile("000002", m_folder / "data"); });
    only->setCheckable(true);
    // The ticks are recomputed each time the submenu opens, so they follow a file opened by any
    // other path too.
    connect(stocks, &QMenu::aboutToShow, this, [this, stocks] {
        for (QAction* a : stocks->actions()) a->setChecked(m_model.NamesOpenFile(a->text().toStdString()));
    });
    QMenu* zoom = mainMenu->addMenu(QStringLiteral("缩放"));
    item(zoom, "放大(+)", [this] { m_model.ZoomIn(); });
    item(zoom, "缩小(-)", [this] { m_model.ZoomOut(); });
    QMenu* move = mainMenu->addMenu(QStringLiteral("移动"));
    item(move, "往左1笔(LEFT)", [this] { m_model.StepLeft(); });
    item(move, "往右一笔(RIGHT)", [this] { m_model.StepRight(); });
    item(move, "当页第一笔(HOME)", [this] { m_model.FirstOfPage(); });
    item(move, "当页最后一笔(END)", [this] { m_model.LastOfPage(); });
    QMenu* fast = mainMenu->addMenu(QStringLiteral("快速移动"));
    item(fast, "往左1/8页(CTRL+LEFT)", [this] { m_model.PageLeft(); });
    item(fast, "往右1/8页(CTRL+RIGHT)", [this] { m_model.PageRight(); });
    item(fast, "该股第一笔(CTRL+HOME)", [this] { m_model.FirstRecord(); });
    item(fast, "该股最后一笔(CTRL+END)", [this] { m_model.LastRecord(); });
    QMenu* settings = mainMenu->addMenu(QStringLiteral("设置"));
    ChartSettings& shared = SharedChartSettings();
    const struct {
        int tag;
        const char* caption;
        bool* setting;
        bool ticked;
    } toggles[] = {
        {100, "显示平均线", &shared.ShowAverages, shared.ShowAverages},
        {101, "显示时间坐标", &shared.ShowTimeAxis, shared.ShowTimeAxis},
        {102, "显示背景坐标线", &shared.ShowGridLines, shared.ShowGridLines},
        // Ticked: numbers keep their decimal point, that is the split style is off.
        {103, "以小数点显示小数", &shared.SplitDecimals, !shared.SplitDecimals},
        {104, "K线高低价格显示", &shared.HighLowLabels, shared.HighLowLabels},
    };
    for (const auto& t : toggles) {
        QAction* a = settings->addAction(QString::fromUtf8(t.caption));
        a->setData(t.tag);
        a->setCheckable(true);
        a->setChecked(t.ticked);
        // Tag 103 is inverted: ticking it stores SplitDecimals = false, and unticking stores true.
        connect(a, &QAction::toggled, this, [this, setting = t.setting, inverted = t.tag == 103](bool on) {
            *setting = inverted ? !on : on;
            // The settings live outside the model, so the version is raised here by hand; without
            // it syncFromModel would see no change and skip the repaint.
            ++m_model.version;
            syncFromModel();
        });
    }
    QAction* flow = mainMenu->addAction(QStringLiteral("资金历史"));
    flow->setCheckable(true);
    // The tick is read from the model whenever the menu opens, since showFlow is public and can
    // change ShowFlow from outside the menu.
    connect(mainMenu, &QMenu::aboutToShow, this, [this, flow] { flow->setChecked(m_model.ShowFlow); });
    connect(flow, &QAction::triggered, this, [this](bool on) { showFlow(on); });
    // Only the version rises, which forces one repaint of unchanged data.
    item(mainMenu, "更新画面", [this] { ++m_model.version; });
}

void TfrmF052::showFlow(bool on) {
    m_model.ShowFlow = on;
    ++m_model.version;
    // The callback is optional; it runs before the repaint so that days it supplies can be in the
    // first paint.
    if (flowWanted) flowWanted();
    syncFromModel();
}

void TfrmF052::btn_XXClick() {
    // This can block for up to the model's default of 5000 ms while processMessages runs.
    m_model.btn_XXClick(m_folder, m_client);
    syncFromModel();
}

// Plain Left and Right return false and stay with the caller; only their Ctrl forms are handled.
// Plus and Equal both zoom in, so the key works with or without Shift.
bool TfrmF052::chartKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            m_model.ZoomIn();
            break;
        case Qt::Key_Down:
        case Qt::Key_Minus:
            m_model.ZoomOut();
            break;
        case Qt::Key_Home:
            ctrl ? m_model.FirstRecord() : m_model.FirstOfPage();
            break;
        case Qt::Key_End:
            ctrl ? m_model.LastRecord() : m_model.LastOfPage();
            break;
        case Qt::Key_Left:
            if (!ctrl) return false;
            m_model.PageLeft();
            break;
        case Qt::Key_Right:
            if (!ctrl) return false;
            m_model.PageRight();
            break;
        default:
            return false;
    }
    syncFromModel();
    return true;
}

void TfrmF052::syncFromModel() {
    // m_shownVersion starts at -1, so the first sync always repaints; later syncs with an
    // unchanged version do nothing.
    if (m_model.version == m_shownVersion) return;
    m_shownVersion = m_model.version;
    update();
}

void TfrmF052::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    PaintKLineChart(canvas, size(), m_model, SharedChartSettings());
    // Recording the painted version keeps a following syncFromModel from queuing a second,
    // redundant paint.
    m_shownVersion = m_model.version;
}

void TfrmF052::cursorToX(int x) {
    m_model.SetCursor(m_model.PositionFromX(x));
    syncFromModel();
}

void TfrmF052::mouseMoveEvent(QMouseEvent* event) { cursorToX(static_cast<int>(event->position().x())); }

void TfrmF052::mousePressEvent(QMouseEvent* event) {
    // buttons() must be exactly the left button, so a press while another button is held is
    // ignored.
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        cursorToX(static_cast<int>(event->position().x()));
}

void TfrmF052::mouseDoubleClickEvent(QMouseEvent* event) {
    // Without a handler the double-click does nothing; in the empty space PastDayAtX gives no day.
    if (event->button() != Qt::LeftButton || !showPastDay) return;
    if (const auto day = m_model.PastDayAtX(static_cast<int>(event->position().x())))
        showPastDay(*day);
}

void TfrmF052::wheelEvent(QWheelEvent* event) {
    // A purely horizontal wheel (y of 0) neither zooms in nor out, but the event is still accepted
    // so the parent does not scroll.
    if (event->angleDelta().y() > 0) m_model.ZoomIn();
    else if (event->angleDelta().y() < 0) m_model.ZoomOut();
    syncFromModel();
    event->accept();
}

// popup does not block; the menu's commands repaint through their own connections.
void TfrmF052::contextMenuEvent(QContextMenuEvent* event) { mainMenu->popup(event->globalPos()); }
