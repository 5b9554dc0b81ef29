// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QElapsedTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Status.h"

class FlowDatabase;
class MainModel;
class QLockFile;
class TfrmAnalyzeModel;
class TfrmStockModel;
class TTDXManager;

// A range of days: both kept.
struct HistoryRange {
    QDate from, to;
};
// The range the window offers: the last 20 weekdays before today.
HistoryRange DefaultHistoryRange(const QDate& today);

// Building the fund-flow history (docs/flow-history.md): the weekdays of a range that
// flow.sqlite lacks, newest first (the useful days land first), each probed first with a
// few of the largest stocks (a day the server has no ticks of costs a handful of requests,
// and is noted in the database so a rerun skips it), then replayed whole over the pool and
// written in one transaction, or not at all. `tikvane-cli history build` and the window
// "建立资金历史" run it. While it runs, a lock beside the database (flow.sqlite.lock) keeps a
// second build of the same folder out. GUI thread only; step() advances it.
class HistoryBuildModel {
public:
    struct Options {
        QDate from, to;           // both kept; to is a past day
        bool retryEmpty = false;  // ask again the days noted without ticks
        int connections = 1;
        int interval = 100;  // ms between a connection's requests
    };
    static constexpr int kProbeStocks = 3;
    // Weekdays in a row without a day line of the probe's stocks that mean the server's
    // history has ended (no holiday is that long).
    static constexpr int kDaysWithoutBarsBeforeHistory = 10;

    HistoryBuildModel(MainModel& main, const TfrmStockModel& directory, std::filesystem::path folder);
    ~HistoryBuildModel();
    HistoryBuildModel(const HistoryBuildModel&) = delete;
    HistoryBuildModel& operator=(const HistoryBuildModel&) = delete;

    // Takes the lock, opens the database and lists the days to build. A lock another build
    // holds, a database that cannot be opened, or no weekday in the range is an error (a
    // range whose every weekday is built is not: nothing is left to do).
    Status prepare(const Options& options);
    // The days to build, newest first; the weekdays of the range already built, and those
    // left out as noted without ticks.
    const std::vector<std::uint32_t>& days() const { return m_days; }
    int daysBuilt() const { return m_daysBuilt; }
    int daysNotedEmpty() const { return m_daysNotedEmpty; }

    // What the build will ask for, before it starts (a day of the sample market: some 2.3
    // requests a stock), and how long that takes at the options' beat and connections;
    // once days are built, from what they took.
    struct Estimate {
        double requests = 0;
        double seconds = 0;
    };
    Estimate estimate() const;

    // Starts on the client (logged in); then step() until it returns false.
    void start(TTDXManager& client);
    bool step();
    // The day under way is not written; the days written stay.
    void cancel();

    enum class State { Ready, Probing, Replaying, Done, Failed, Cancelled };
    State state() const { return m_state; }
    bool finished() const { return m_state == State::Done || m_state == State::Failed || m_state == State::Cancelled; }
    // The day under way (yyyymmdd) and its place in days(), from 0.
    std::uint32_t currentDay() const { return m_current < m_days.size() ? m_days[m_current] : 0; }
    std::size_t currentIndex() const { return m_current; }
    // The requests of the day under way, answered and known.
    int requestsAnswered() const;
    int requestsKnown() const;
    qint64 elapsedMs() const { return m_overall.isValid() ? m_overall.elapsed() : 0; }
    // The time left, from the days done so far (-1 before one is done).
    qint64 msLeft() const;

    // What happened, a line each, as `history build` prints them after "history: ": a day
    // written, skipped or noted, the server's oldest day of ticks; lines() grows as it goes.
    const std::vector<std::string>& lines() const { return m_lines; }
    // Why the build failed, in one line.
    const std::string& failure() const { return m_failure; }
    int written() const { return m_written; }
    int skipped() const { return m_skipped; }
    // Days not written because a stock of theirs was not replayed whole (named in lines()):
    // the build goes on with the other days, and a rerun asks for these again.
    int notWhole() const { return m_notWhole; }

    // A duration as people read it: "12 s", "4 min 10 s", "3 h 05 min", "2 d 4 h".
    static std::string durationText(double seconds);

    // For the window: the days done in percent, and a line on where the build stands.
    static constexpr const char* kIdleText = "选择日期范围和连接数, 然后按\"开始\"";
    int progressPercent() const;
    std::string statusText() const;

private:
    void beginDay();
    void dayDone();
    void fail(const std::string& why);

    MainModel& m_main;
    const TfrmStockModel& m_directory;
    std::filesystem::path m_folder;
    Options m_options;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<FlowDatabase> m_db;
    std::unique_ptr<TfrmStockModel> m_probeDirectory;
    std::unique_ptr<TfrmAnalyzeModel> m_replay;
    TTDXManager* m_client = nullptr;
    std::vector<std::uint32_t> m_days;
    std::size_t m_current = 0;
    State m_state = State::Ready;
    int m_daysBuilt = 0, m_daysNotedEmpty = 0, m_written = 0, m_skipped = 0, m_notWhole = 0;
    int m_eligible = 0;
    int m_daysWithoutBars = 0;  // in a row, newest first
    long long m_requestsDone = 0;  // of the days done
    QElapsedTimer m_overall, m_day;
    std::vector<std::string> m_lines;
    std::string m_failure;
};
