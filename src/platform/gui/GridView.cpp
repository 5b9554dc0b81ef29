// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "Canvas.h"
#include "TextGrid.h"

namespace {
void drawPlain(Canvas& canvas, TextGrid& grid, int column, int row, const QRect& rect, DrawState state,
               const QPalette& palette) {
    // Fixed cells take the button colours, selected ones the highlight colours, and others the
    // grid's own background with the palette's text colour.
    canvas.setBrushColor(state.fixed      ? palette.color(QPalette::Button)
                         : state.selected ? palette.color(QPalette::Highlight)
                                          : bgrColor(grid.color()));
    canvas.fillRect(rect);
    canvas.setFontColor(state.fixed      ? palette.color(QPalette::ButtonText)
                        : state.selected ? palette.color(QPalette::HighlightedText)
                                         : palette.color(QPalette::Text));
    canvas.textOut(rect.left() + 2, rect.top() + 2, grid.cell(column, row));
    if (state.focused) canvas.focusRect(rect);
}
}  // namespace

GridView::GridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Opaque paint events stop Qt from clearing the viewport first; paintEvent fills it itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setScrollBars(false, false);
}

void GridView::setGrid(TextGrid* grid) {
    m_grid = grid;
    refresh();
}

void GridView::setScrollBars(bool horizontal, bool vertical) {
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void GridView::setGridLines(int width, const QColor& color) {
    m_lineWidth = std::max(width, 0);
    m_lineColor = color;
    refresh();
}

void GridView::refresh() {
    updateScrollBars();
    viewport()->update();
}

int GridView::sizeOf(bool columns, int index) const {
    return columns ? m_grid->columnWidth(index) : m_grid->rowHeight(index);
}

int GridView::countOf(bool columns) const { return columns ? m_grid->columnCount() : m_grid->rowCount(); }

int GridView::fixedOf(bool columns) const {
    return std::min(columns ? m_grid->fixedColumns() : m_grid->fixedRows(), countOf(columns));
}

std::vector<int> GridView::scrollable(bool columns) const {
    // Scroll bar values index this list, not pixels: each step is one shown column or row after
    // the fixed ones, with hidden ones left out.
    std::vector<int> out;
    if (!m_grid) return out;
    for (int i = fixedOf(columns); i < countOf(columns); ++i)
        if (sizeOf(columns, i) > 0) out.push_back(i);
    return out;
}

std::vector<GridView::Span> GridView::spans(bool columns) const {
    std::vector<Span> out;
    if (!m_grid) return out;
    const int end = columns ? viewport()->width() : viewport()->height();
    // Fixed cells are laid out from 0 first, then scrollable ones from the bar's value, each
    // taking its size plus a line; in a 200-pixel view with 1-pixel lines, a fixed 50 and columns
    // of 64 start at 0, 51 and 116, and one at 181 would overrun and is dropped.
    int pos = 0;
    const auto add = [&](int i) {
        const int size = sizeOf(columns, i);
        if (size <= 0) return;
        out.push_back({i, pos, size});
        pos += size + m_lineWidth;
    };
    for (int i = 0; i < fixedOf(columns) && pos < end; ++i) add(i);
    const std::vector<int> list = scrollable(columns);
    const QScrollBar* bar = columns ? horizontalScrollBar() : verticalScrollBar();
    // Past the first scrollable one, only cells shown whole: half a figure at the edge
    // would read as another number.
    const std::size_t first = static_cast<std::size_t>(bar->value());
    for (std::size_t p = first; p < list.size() && pos < end; ++p) {
        if (p > first && pos + sizeOf(columns, list[p]) > end) break;
        add(list[p]);
    }
    return out;
}

int GridView::available(bool columns) const {
    // Room left for scrollable cells after the fixed ones and their lines; it falls below zero
    // when the fixed cells fill the view.
    int room = columns ? viewport()->width() : viewport()->height();
    for (int i = 0; i < fixedOf(columns); ++i)
        if (sizeOf(columns, i) > 0) room -= sizeOf(columns, i) + m_lineWidth;
    return room;
}

// The first scrollable position to show so that the one at `position` is shown whole,
// moving `first` forward no more than needed.
int GridView::firstToShow(bool columns, int position, int first) const {
    if (position <= first) return position;
    const std::vector<int> list = scrollable(columns);
    const auto size = [&](int p) { return sizeOf(columns, list[p]) + m_lineWidth; };
    int used = 0;
    for (int p = first; p <= position; ++p) used += size(p);
    // The last shown cell needs no line after it, hence one extra line width; with columns of 64,
    // 1-pixel lines and 149 pixels available, showing position 2 from 0 needs 195 of 150, so first
    // moves to 1 and needs 130.
    const int room = available(columns) + m_lineWidth;
    while (used > room && first < position) used -= size(first++);
    return first;
}

void GridView::updateScrollBars() {
    for (const bool columns : {true, false}) {
        QScrollBar* bar = columns ? horizontalScrollBar() : verticalScrollBar();
        const int count = static_cast<int>(scrollable(columns).size());
        // The maximum is the first position that still shows the last scrollable cell whole, and
        // the page step is how many then show: 10 cells ending from 7 give range 0 to 7 and page
        // 3.
        const int last = count > 0 ? firstToShow(columns, count - 1, 0) : 0;
        bar->setRange(0, last);
        bar->setPageStep(std::max(1, count - last));
    }
}

QRect GridView::cellRect(int column, int row) const {
    const std::vector<Span> columns = spans(true), rows = spans(false);
    const auto c =
        std::find_if(columns.begin(), columns.end(), [&](const Span& s) { return s.index == column; });
    const auto r = std::find_if(rows.begin(), rows.end(), [&](const Span& s) { return s.index == row; });
    // Empty when the cell is not shown now, being hidden, scrolled away or past the view's edge.
    if (c == columns.end() || r == rows.end()) return {};
    return QRect(c->start, r->start, c->size, r->size);
}

std::optional<std::pair<int, int>> GridView::cellAt(const QPoint& pos) const {
    const auto find = [](const std::vector<Span>& list, int x) -> std::optional<int> {
        for (const Span& s : list)
            if (x >= s.start && x < s.start + s.size) return s.index;
        return std::nullopt;
    };
    const auto c = find(spans(true), pos.x());
    const auto r = find(spans(false), pos.y());
    if (!c || !r) return std::nullopt;
    return std::pair{*c, *r};
}

void GridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(),
                     m_grid ? bgrColor(m_grid->color()) : palette().color(QPalette::Base));
    if (!m_grid) return;
    const std::vector<Span> columns = spans(true), rows = spans(false);
    if (columns.empty() || rows.empty()) return;
    // Lines come from filling the area of all shown cells with the line colour; the cells painted
    // over it leave the gaps between them as lines.
    if (m_lineWidth > 0)
        painter.fillRect(0, 0, columns.back().start + columns.back().size + m_lineWidth,
                         rows.back().start + rows.back().size + m_lineWidth, m_lineColor);

    const TextGrid::Rect& sel = m_grid->selection();
    for (const Span& r : rows) {
        for (const Span& c : columns) {
            const QRect rect(c.start, r.start, c.size, r.size);
            if (!event->rect().intersects(rect)) continue;
            DrawState state;
            state.fixed = c.index < m_grid->fixedColumns() || r.index < m_grid->fixedRows();
            // In row selection every non-fixed column of the selected rows counts as selected, and
            // the focus mark goes on every cell of the top row.
            const bool inColumns = m_rowSelect ? !state.fixed : c.index >= sel.left && c.index <= sel.right;
            state.selected = !state.fixed && inColumns && r.index >= sel.top && r.index <= sel.bottom;
            state.focused =
                hasFocus() && !state.fixed && r.index == sel.top && (m_rowSelect || c.index == sel.left);
            painter.setClipRect(rect);
            // The painter's font is set before each Canvas is made, because the Canvas takes the
            // painter's font when constructed.
            painter.setFont(font());
            Canvas canvas(painter);
            if (m_draw)
                m_draw(canvas, *m_grid, c.index, r.index, rect, state);
            else
                drawPlain(canvas, *m_grid, c.index, r.index, rect, state, palette());
        }
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void GridView::scrollContentsBy(int, int) { viewport()->update(); }

bool GridView::selectable(int column, int row) const {
    // Fixed, hidden and out-of-range rows are never selectable; in row selection the column is not
    // checked at all.
    if (!m_grid || row < m_grid->fixedRows() || row >= m_grid->rowCount() || m_grid->rowHeight(row) <= 0)
        return false;
    return m_rowSelect || (column >= m_grid->fixedColumns() && column < m_grid->columnCount() &&
                           m_grid->columnWidth(column) > 0);
}

void GridView::select(int column, int row) {
    if (!selectable(column, row)) return;
    // Row selection spans from the first non-fixed column to the last column of the given row.
    if (m_rowSelect)
        m_grid->setSelection({m_grid->fixedColumns(), row, m_grid->columnCount() - 1, row});
    else
        m_grid->setSelectedCell(column, row);
    scrollTo(column, row);
    // Both signals follow every selection, including ones made by keys; a rejected cell emits
    // neither.
    emit cellSelected(column, row);
    emit clicked();
}

void GridView::scrollTo(int column, int row) {
    if (!m_grid) return;
    // The range is brought up to date first, so the value set below fits the current view size.
    updateScrollBars();
    for (const bool columns : {true, false}) {
        if (columns && m_rowSelect) continue;
        const std::vector<int> list = scrollable(columns);
        const auto it = std::find(list.begin(), list.end(), columns ? column : row);
        // A fixed or hidden cell is not in the list, and that axis is then not scrolled.
        if (it == list.end()) continue;
        QScrollBar* bar = columns ? horizontalScrollBar() : verticalScrollBar();
        // A target before the bar's value becomes the first shown; one after it scrolls only far
        // enough to be shown whole.
        bar->setValue(firstToShow(columns, static_cast<int>(it - list.begin()), bar->value()));
    }
    viewport()->update();
}

void GridView::moveBy(int columns, int rows) {
    if (!m_grid) return;
    // Steps over hidden columns and rows; a current cell that is hidden counts from the
    // next shown one.
    const auto step = [](const std::vector<int>& list, int current, int delta) {
        if (list.empty() || delta == 0) return current;
        const auto at = std::lower_bound(list.begin(), list.end(), current) - list.begin();
        const auto size = static_cast<long>(list.size());
        // With shown positions {1, 2, 4, 5}: from 2, +1 gives 4; from hidden 3, lower_bound lands
        // on 4, so +1 gives 4 and -1 gives 2; results past either end are clamped.
        long p = at + delta - (delta > 0 && (at == size || list[at] != current) ? 1 : 0);
        return list[static_cast<std::size_t>(std::clamp(p, 0L, size - 1))];
    };
    select(step(scrollable(true), m_grid->selectedColumn(), columns),
           step(scrollable(false), m_grid->selectedRow(), rows));
}

void GridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto cell = cellAt(event->position().toPoint())) select(cell->first, cell->second);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // Every key is reported first, even without a grid and before the selection moves.
    emit keyPressed(event->key(), event->modifiers());
    if (!m_grid) return;
    // A step as large as the larger count is clamped to the first or last shown cell, which is how
    // Home and End reach the ends.
    const int all = std::max(m_grid->columnCount(), m_grid->rowCount());
    const bool rows = m_rowSelect || (event->modifiers() & Qt::ControlModifier);
    switch (event->key()) {
        case Qt::Key_Up:
            moveBy(0, -1);
            break;
        case Qt::Key_Down:
            moveBy(0, 1);
            break;
        case Qt::Key_PageUp:
            moveBy(0, -verticalScrollBar()->pageStep());
            break;
        case Qt::Key_PageDown:
            moveBy(0, verticalScrollBar()->pageStep());
            break;
        case Qt::Key_Home:
            rows ? moveBy(0, -all) : moveBy(-all, 0);
            break;
        case Qt::Key_End:
            rows ? moveBy(0, all) : moveBy(all, 0);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (m_rowSelect)
                QAbstractScrollArea::keyPressEvent(event);  // scrolls sideways
            else
                moveBy(event->key() == Qt::Key_Left ? -1 : 1, 0);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void GridView::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the vertical bar unless that one cannot move, then the horizontal one.
    QScrollBar* bar = verticalScrollBar()->maximum() > 0 ? verticalScrollBar() : horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    // The stronger wheel axis decides; 120 units, one notch, scroll one position, wheeling up
    // moves toward the start, and smaller deltas give 0 and are left unaccepted.
    const int steps = (std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x()) / 120;
    if (steps == 0) return;
    bar->setValue(bar->value() - steps);
    event->accept();
}
