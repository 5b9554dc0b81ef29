// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreeningModel.h"

#include <chrono>
#include <unordered_map>

#include "GridRows.h"
#include "Numbers.h"
#include "PostMarketModel.h"
#include "ScopeExit.h"

namespace {

constexpr int kListRows = 251;  // the header and five blocks of 50
constexpr int kBlock = 50;
constexpr int kFinalRows = 13;  // the header and the twelve best
constexpr int kRatioColumn = 3;
constexpr int kOtherValueColumn = 13;
// The seed of every run's sorts: ties fall the same way each time.
constexpr unsigned kSortSeed = 20260101;

// Uses a steady clock, so changes to the wall clock do not upset pump's throttling.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool blank(std::string_view text) { return numbers::trim(text).empty(); }

// A blank or unparsable score counts as 0.
int score(const TextGrid& list, int row) { return numbers::parseInt(numbers::trim(list.cell(2, row))).value_or(0); }

// Empties every cell but keeps the row count; the header is written again afterwards.
void clearList(TextGrid& list) {
    const int rows = list.rowCount();
    list.replaceCells(list.columnCount(), std::vector<TextGrid::Row>{});
    list.setRowCount(rows);
}

void writeHeader(TextGrid& list) {
    list.setCell(0, 0, "代码");
    list.setCell(1, 0, "名称");
    list.setCell(2, 0, "分值");
}

// candidates drops every name containing an s or S, wherever the letter stands.
bool hasLetterS(std::string_view name) { return name.find_first_of("sS") != std::string_view::npos; }

}  // namespace

TfrmXG_NGModel::TfrmXG_NGModel(PostMarketTableModel& summary, PostMarketTableModel& other)
    : SG01(3, kListRows), SG02(3, kListRows), SG03(3, 500), SG04(4, 15), m_summary(summary), m_other(other) {
    for (TextGrid* list : {&SG01, &SG02, &SG03, &SG04}) {
        list->setFixedColumns(0);
        list->setFixedRows(1);
        writeHeader(*list);
    }
    SG04.setColumnWidth(kRatioColumn, -1);
}

// Runs the event loop at most once every 4 ms, and does nothing when no processMessages is set.
void TfrmXG_NGModel::pump() {
    if (!processMessages) return;
    const long long now = nowMs();
    if (now - m_lastPump < 4) return;
    m_lastPump = now;
    processMessages();
}

bool TfrmXG_NGModel::pnlStartClick() {
    // The guard matters because pump runs the event loop, so a second click can arrive in the
    // middle of a run; ScopeExit clears the flag however the run ends.
    if (m_running) return false;
    m_running = true;
    const ScopeExit done([this] { m_running = false; });
    lastError.clear();
    // Reseeding gives every run the same tie order in its sorts.
    m_random.seed(kSortSeed);
    for (int& bar : IProgress) bar = 0;
    // Shows the cover and lets the timer move the bars during the pump calls below.
    pnlHideVisible = true;
    timerRunning = true;
    for (TextGrid* list : {&SG01, &SG02, &SG03, &SG04}) clearList(*list);
    // Rows deleted in candidates during the previous run shrank these lists; 251 restores one row
    // per slot of the five blocks.
    SG01.setRowCount(kListRows);
    SG02.setRowCount(kListRows);
    for (TextGrid* list : {&SG01, &SG02, &SG03, &SG04}) writeHeader(*list);
    m_lastPump = nowMs();

    candidates("hskddx.bin", SG01, 0);
    candidates("hskdmd.bin", SG02, 1);

    // Stage 3: the stocks standing in two criteria or more, the list closed by one empty row.
    int to = 1;
    for (const TextGrid* list : {&SG01, &SG02})
        for (int row = 1; row < list->rowCount(); ++row) {
            if (score(*list, row) <= 1) continue;
            // SG03 grows as needed. For example, with three stocks scoring over 1, they fill rows
            // 1 to 3, to ends at 4, and the row count becomes 5, leaving row 4 empty.
            if (to >= SG03.rowCount()) SG03.setRowCount(to + 1);
            for (int c = 0; c < 3; ++c) SG03.setCell(c, to, list->cell(c, row));
            ++to;
            pump();
        }
    SG03.setRowCount(to + 1);
    // Stage bars are set to 100 directly; the timer alone stops them at 97.
    IProgress[2] = 100;

    ranking();
    IProgress[3] = 100;
    return true;
}

// Loads a day file through the summary table. For each of five criteria it sorts on column 3 +
// criterion from row 2 and copies the first 50 stocks into block criterion with score 1; criterion
// 2, k 0 lands in row 1 + 2 × 50 = 101. The list is then sorted by code and merged, so each
// stock's score is the number of criteria it appeared in.
void TfrmXG_NGModel::candidates(const char* file, TextGrid& list, int bar) {
    m_summary.fileName = file;
    m_summary.btnLoadClick();
    TextGrid& table = m_summary.SGStock;
    for (int criterion = 0; criterion < 5; ++criterion) {
        if (criterion == 4) {
            // The cumulation runs before the fifth criterion is sorted; only the first error is
            // kept, and the run goes on.
            const Status cumulated = m_summary.btnAnsDDClick();
            if (!cumulated.isOk() && lastError.empty()) lastError = std::string(file) + ": " + cumulated.message();
        }
        SortGridRows(table, 3 + criterion, 2, false, m_random);
        // Only real rows: a table of fewer than 50 stocks leaves the rest of its block empty.
        for (int k = 0; k < kBlock && 2 + k < table.rowCount(); ++k) {
            const int row = 1 + criterion * kBlock + k;
            list.setCell(0, row, table.cell(1, 2 + k));
            list.setCell(1, row, table.cell(2, 2 + k));
            list.setCell(2, row, "1");
            pump();
        }
    }
    // Rows left empty by a short table would merge into one scored stock: they go first.
    for (int row = 1; row < list.rowCount();) {
        if (blank(list.cell(0, row)))
            DeleteGridRow(list, row);
        else
            ++row;
    }
    // Sorting by code brings a stock's rows together, which merge needs.
    SortGridRows(list, 0, 2, true, m_random);
    for (int row = 1; row < list.rowCount();) {
        pump();
        if (hasLetterS(numbers::trim(list.cell(1, row))))
            DeleteGridRow(list, row);
        else
            ++row;
    }
    merge(list, false);
    IProgress[bar] = 100;
}

// Folds each run of adjacent rows with the same code into the first row. The row index is not
// advanced after a fold, so a third or fourth duplicate joins too. Without addScores each fold
// adds 1, so three rows of 1 become one row of 3; with it, the folded row's own score is added.
void TfrmXG_NGModel::merge(TextGrid& list, bool addScores) {
    for (int row = 1; row + 1 < list.rowCount();) {
        pump();
        if (numbers::trim(list.cell(0, row)) != numbers::trim(list.cell(0, row + 1))) {
            ++row;
            continue;
        }
        const int added = addScores ? score(list, row + 1) : 1;
        list.setCell(2, row, std::to_string(score(list, row) + added));
        DeleteGridRow(list, row + 1);
    }
}

// Copies SG03, including its empty closing row, sorts it by code and merges with scores added: a
// stock scoring 3 in the DDX list and 2 in the DMD list ends with 5.
void TfrmXG_NGModel::ranking() {
    SG04.setRowCount(SG03.rowCount());
    for (int row = 1; row < SG03.rowCount(); ++row)
        for (int c = 0; c < 3; ++c) SG04.setCell(c, row, SG03.cell(c, row));
    SortGridRows(SG04, 0, 2, true, m_random);
    merge(SG04, true);

    m_other.btnLoadClick();
    const TextGrid& other = m_other.SGStock;
    // The table is searched forward, as its codes ascend; one whose codes do not ascend is
    // looked up by an index of each code's last row, which finds the same rows.
    bool ascending = true;
    // Data rows start at row 2, so the check compares each row from 3 with the one above it.
    for (int r = 3; r < other.rowCount() && ascending; ++r)
        ascending = CompareCells(other.cell(1, r - 1), other.cell(1, r), 2) <= 0;
    std::unordered_map<std::string, int> index;
    if (!ascending)
        for (int r = 2; r < other.rowCount(); ++r) index[std::string(other.cell(1, r))] = r;

    int start = 2;
    for (int row = 1; row < SG04.rowCount(); ++row) {
        pump();
        const std::string code(numbers::trim(SG04.cell(0, row)));
        // An empty code is dropped below; matching it to an empty cell would only move the
        // forward search past the real codes.
        if (!code.empty()) {
            if (ascending) {
                // Every match from start onward is written, so the last one wins, as with the
                // index. start moves to the match because SG04's codes also ascend.
                for (int r = start; r < other.rowCount(); ++r)
                    if (other.cell(1, r) == code) {
                        SG04.setCell(kRatioColumn, row, other.cell(kOtherValueColumn, r));
                        start = r;
                    }
            } else if (const auto found = index.find(code); found != index.end()) {
                SG04.setCell(kRatioColumn, row, other.cell(kOtherValueColumn, found->second));
            }
        }
        // A code missing from the other table gets a ratio of 0.
        if (blank(SG04.cell(kRatioColumn, row))) SG04.setCell(kRatioColumn, row, "0.0");
        const int points = score(SG04, row);
        if (!code.empty() && !blank(SG04.cell(2, row))) {
            const double value = numbers::parseFloat(SG04.cell(kRatioColumn, row)).value_or(0.0);
            // The ratio is the other table's value over the score, to two decimals: 12.6 with
            // score 3 gives 4.20. A score of 0 gives 0.00 rather than a division.
            SG04.setCell(kRatioColumn, row, numbers::formatFloat("0.00", points > 0 ? value / points : 0.0));
        }
    }
    // This removes the empty closing row and any row without a code before the final sort.
    for (int row = 1; row < SG04.rowCount();) {
        if (blank(SG04.cell(0, row)))
            DeleteGridRow(SG04, row);
        else
            ++row;
    }
    SortGridRows(SG04, kRatioColumn, 2, false, m_random);
    // Keeps the header and the twelve highest ratios, or fewer if fewer stocks remain.
    SG04.setRowCount(std::min(kFinalRows, SG04.rowCount()));
}

// Bar 0 creeps up to 97, and each later bar creeps only once the one before has reached 100; 100
// itself comes only from the finished stage. The tick after bar 3 reaches 100 clears the cover and
// timerRunning.
void TfrmXG_NGModel::TimerProcessTick() {
    if (!timerRunning) return;
    if (IProgress[0] <= 96) ++IProgress[0];
    for (int bar = 1; bar < 4; ++bar)
        if (IProgress[bar - 1] >= 100 && IProgress[bar] <= 96) ++IProgress[bar];
    if (IProgress[3] >= 100) {
        pnlHideVisible = false;
        timerRunning = false;
    }
}

void TfrmXG_NGModel::SGSelectCell(const TextGrid& list, int row) {
    // A click outside the rows or on a row without a code keeps the previously remembered stock.
    if (row < 0 || row >= list.rowCount()) return;
    const std::string_view code = numbers::trim(list.cell(0, row));
    if (code.empty()) return;
    rememberedCode = std::string(code);
    rememberedName = std::string(numbers::trim(list.cell(1, row)));
}
