// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <random>
#include <string>

#include "TextGrid.h"

class PostMarketTableModel;

// The bull-stock screening ("牛股挖掘分析") without its window: the stock-pool model that
// picks the stocks ranking in the top 50 of the DDX and DMD day files on several of five
// criteria, scores them by how often, and ranks the survivors by the other-data table's
// column 13 divided by the score; four lists filled stage by stage, four bars that the
// 10 ms timer moves. It loads its inputs through the summary and other-data tables.
class TfrmXG_NGModel {
public:
    TfrmXG_NGModel(PostMarketTableModel& summary, PostMarketTableModel& other);

    TextGrid SG01, SG02, SG03, SG04;  // code, name, score (SG04: and the ratio)
    int IProgress[4] = {0, 0, 0, 0};
    bool pnlHideVisible = false;
    bool timerRunning = false;
    std::string rememberedCode, rememberedName;
    // Set when a day value stopped a cumulation: the run went on with the sums made so far.
    std::string lastError;

    // Lets pending events run, at most every few milliseconds while the model works.
    std::function<void()> processMessages;

    // Runs the model; false (nothing done) while a run is in progress.
    bool pnlStartClick();
    bool running() const { return m_running; }
    // One tick of TimerProcess.
    void TimerProcessTick();
    // A selected list row with a code becomes the remembered stock.
    void SGSelectCell(const TextGrid& list, int row);

private:
    void candidates(const char* file, TextGrid& list, int bar);
    void merge(TextGrid& list, bool addScores);
    void ranking();
    void pump();

    PostMarketTableModel& m_summary;
    PostMarketTableModel& m_other;
    bool m_running = false;
    long long m_lastPump = 0;
    std::mt19937 m_random;
};
