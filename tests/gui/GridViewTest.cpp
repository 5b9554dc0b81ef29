// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <map>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "GridView.h"
#include "Pixels.h"
#include "TextGrid.h"

namespace {
// Five columns and four rows, one fixed of each; column 1 and row 1 hidden.
class GridViewTest : public ::testing::Test {
protected:
    // Built anew for each test: column and row sizes are set before setGrid, and the view is shown
    // at 200 by 100, so every test reads cell rects from the same layout.
    GridViewTest() {
        grid.setFixedColumns(1);
        grid.setFixedRows(1);
        const int widths[] = {20, 0, 30, 40, 50};
        for (int c = 0; c < 5; ++c) grid.setColumnWidth(c, widths[c]);
        const int heights[] = {10, 0, 15, 20};
        for (int r = 0; r < 4; ++r) grid.setRowHeight(r, heights[r]);
        // Cell (3, 3) starts selected, and the paint test expects it to be the only cell drawn
        // selected.
        grid.setSelectedCell(3, 3);
        view.resize(200, 100);
        view.setGrid(&grid);
        view.show();
        // Every cellSelected signal is kept in order, so a test can tell which moves were
        // reported.
        QObject::connect(&view, &GridView::cellSelected, [this](int c, int r) {
            selected.push_back({c, r});
        });
        // Counts clicked signals. The selection test expects one per data-cell click and one per
        // key press, even a press that leaves the selection where it was.
        QObject::connect(&view, &GridView::clicked, [this] { ++clicks; });
    }

    // Sends a left-button press straight to the viewport; at is in viewport coordinates, the same
    // ones cellRect and cellAt use.
    void click(QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
    }
    // Key presses go to the view itself, not to its viewport.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&view, &press);
    }
    std::pair<int, int> selection() const { return {grid.selectedColumn(), grid.selectedRow()}; }

    TextGrid grid{5, 4};
    GridView view;
    std::vector<std::pair<int, int>> selected;
    int clicks = 0;
};
}  // namespace

TEST_F(GridViewTest, HiddenColumnsAndRowsTakeNoRoom) {
    // Shown cells lie side by side from the origin: column 4 starts at 20 + 0 + 30 + 40 = 90 and
    // row 3 at 10 + 0 + 15 = 25. A hidden column or row gives an empty rect, and x 150, past 90 +
    // 50, is in no cell.
    EXPECT_EQ(view.cellRect(0, 0), QRect(0, 0, 20, 10));
    EXPECT_EQ(view.cellRect(1, 0), QRect());
    EXPECT_EQ(view.cellRect(2, 1), QRect());
    EXPECT_EQ(view.cellRect(2, 2), QRect(20, 10, 30, 15));
    EXPECT_EQ(view.cellRect(4, 3), QRect(90, 25, 50, 20));
    EXPECT_EQ(view.cellAt({25, 12}), std::pair(2, 2));
    EXPECT_EQ(view.cellAt({150, 12}), std::nullopt);

    // With one-pixel lines, each shown column or row before a cell adds its size plus one, and a
    // hidden one adds nothing: column 4 moves to 20+1+30+1+40+1 = 93 and row 3 to 10+1+15+1 = 27.
    view.setGridLines(1, Qt::white);
    EXPECT_EQ(view.cellRect(2, 2), QRect(21, 11, 30, 15));
    EXPECT_EQ(view.cellRect(4, 3), QRect(93, 27, 50, 20));
}

TEST_F(GridViewTest, PaintsEveryShownCellInItsRectWithItsState) {
    std::map<std::pair<int, int>, DrawState> drawn;
    // Each cell gets its own colour from its column and row. The fill reaches five pixels past the
    // rect, so an exact pixel count shows the canvas is clipped to the cell.
    view.setDrawCell([&](Canvas& canvas, TextGrid&, int c, int r, const QRect& rect, DrawState state) {
        drawn[{c, r}] = state;
        canvas.setBrushColor(QColor(c * 50, r * 60, 200));
        canvas.fillRect(rect.adjusted(-5, -5, 5, 5));  // clipped to the cell
    });
    const QImage image = renderWidget(view);
    EXPECT_EQ(drawn.size(), 4u * 3u);  // columns 0, 2, 3, 4; rows 0, 2, 3
    for (const auto& [cell, state] : drawn) {
        const auto [c, r] = cell;
        const QRect rect = view.cellRect(c, r);
        EXPECT_EQ(countColor(image, rect, QColor(c * 50, r * 60, 200)), rect.width() * rect.height())
            << c << "," << r;
        EXPECT_EQ(state.fixed, c == 0 || r == 0);
        EXPECT_EQ(state.selected, c == 3 && r == 3);
    }
    // Cells end at x 140 and y 45. The area past them is filled with the grid's colour, converted
    // by bgrColor for the comparison.
    EXPECT_EQ(image.pixelColor(160, 50), bgrColor(grid.color()));  // beyond the cells
}

TEST_F(GridViewTest, ClicksAndKeysSelectShownDataCellsOnly) {
    // x 100 falls in column 4 (90..140) and y 12 in row 2 (10..25). The next click, at x 5, lands
    // in the fixed column, which neither selects nor signals.
    click({100, 12});  // (4, 2)
    click({5, 30});    // fixed column: nothing
    EXPECT_EQ(selection(), std::pair(4, 2));
    EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{4, 2}}));
    EXPECT_EQ(clicks, 1);

    // Each key press and the cell it must leave selected. Left from column 2 meets hidden column 1
    // and then fixed column 0, so it stays; Up from row 2 stays for the same reason; End and Home
    // go to the last and the first shown data column.
    const struct {
        int key;
        std::pair<int, int> to;
    } steps[] = {
        {Qt::Key_Left, {3, 2}}, {Qt::Key_Left, {2, 2}}, {Qt::Key_Left, {2, 2}},  // hidden, then fixed
        {Qt::Key_Up, {2, 2}},   {Qt::Key_Down, {2, 3}}, {Qt::Key_End, {4, 3}},  {Qt::Key_Home, {2, 3}}};
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(selection(), s.to) << s.key;
    }
    EXPECT_EQ(clicks, 1 + 7);
}

TEST_F(GridViewTest, RowSelectTakesTheWholeRow) {
    // The click at (25, 30) is in column 2, row 3. The selection spans data columns 1 to 4 of that
    // row, hidden column 1 included, and Home then moves to row 2, the first shown data row.
    view.setRowSelect(true);
    click({25, 30});
    EXPECT_EQ(grid.selection().top, 3);
    EXPECT_EQ(grid.selection().left, 1);
    EXPECT_EQ(grid.selection().right, 4);
    key(Qt::Key_Home);
    EXPECT_EQ(grid.selectedRow(), 2);
}

TEST_F(GridViewTest, ScrollsToKeepTheSelectionInView) {
    // Eighteen rows of 20 pixels make the data rows far taller than the viewport; refresh follows
    // the change so the view lays out again.
    grid.setRowCount(20);
    for (int r = 2; r < 20; ++r) grid.setRowHeight(r, 20);
    view.refresh();
    // Ctrl+End goes to the last row and scrolls until its whole rect fits above the viewport's
    // bottom. The fixed row keeps y 0, while row 2 scrolls out and comes back at y 10 after
    // Ctrl+Home.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRow(), 19);
    const QRect last = view.cellRect(3, 19);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.bottom(), view.viewport()->height() - 1);
    EXPECT_EQ(view.cellRect(3, 0), QRect(50, 0, 40, 10));  // the fixed row stays
    EXPECT_EQ(view.cellRect(3, 2), QRect());
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.cellRect(3, 2), QRect(50, 10, 40, 20));
}

TEST_F(GridViewTest, FixedCellsAreNeverDrawnSelected) {
    // Titles inside a selection would be drawn in the selection's colours (black on black).
    grid.setSelection({0, 0, 4, 3});
    // With the whole grid selected, every drawn data cell must be selected and no fixed cell.
    std::map<std::pair<int, int>, DrawState> drawn;
    view.setDrawCell([&](Canvas&, TextGrid&, int c, int r, const QRect&, DrawState state) { drawn[{c, r}] = state; });
    renderWidget(view);
    for (const auto& [cell, state] : drawn) EXPECT_EQ(state.selected, !state.fixed) << cell.first << "," << cell.second;
}

TEST_F(GridViewTest, TheWheelScrollsTheColumnsWhenEveryRowIsInView) {
    // The four rows total 45 pixels and fit in the view, so a wheel notch of -120 scrolls the
    // columns: one notch takes column 2 out and moves column 3 left by its 30 pixels.
    grid.setColumnCount(20);
    for (int c = 5; c < 20; ++c) grid.setColumnWidth(c, 40);
    view.refresh();
    const QRect before = view.cellRect(3, 2);
    QWheelEvent down(QPointF(50, 30), view.viewport()->mapToGlobal(QPointF(50, 30)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &down);
    EXPECT_EQ(view.cellRect(2, 2), QRect()) << "the first scrollable column left the view";
    EXPECT_EQ(view.cellRect(3, 2).left(), before.left() - 30);
}

TEST_F(GridViewTest, ACellThatWouldBeCutAtTheEdgeIsLeftOut) {
    view.resize(120, 40);  // column 4 (90..140) and row 3 (25..45) run past it
    view.refresh();
    // Column 3 ends at 90 and row 2 at 25, inside 120 by 40, so (3, 2) keeps its full rect, while
    // column 4 and row 3 are left out rather than cut.
    EXPECT_EQ(view.cellRect(3, 2), QRect(50, 10, 40, 15));
    EXPECT_EQ(view.cellRect(4, 2), QRect());
    EXPECT_EQ(view.cellRect(3, 3), QRect());
    view.resize(30, 40);  // the first scrolled column is shown even when cut
    view.refresh();
    // Column 2 runs to 50, past the 30-pixel width, yet it is kept whole so that at least one
    // scrolled column is shown.
    EXPECT_EQ(view.cellRect(2, 2), QRect(20, 10, 30, 15));
}
