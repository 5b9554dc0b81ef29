// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryBuildModel.h"

#include <QLockFile>

#include <algorithm>
#include <cmath>
#include <map>

#include "CivilDate.h"
#include "CodeIndex.h"
#include "FlowDatabase.h"
#include "MainModel.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "ReplayModel.h"
#include "StockDirectory.h"
#include "WatchListModel.h"

namespace {

// Requests a stock costs a day of the sample market: its day line and some 1.3 tick windows.
constexpr double kRequestsPerStock = 2.3;

std::string seconds(qint64 ms) { return numbers::formatFixed(static_cast<double>(ms) / 1000.0, 1) + " s"; }

}  // namespace

// Starts from yesterday and steps back over Saturday and Sunday (dayOfWeek 6 and 7) to find `to`.
// Then it walks `from` back until 20 weekdays are counted, `to` included. Only weekends are
// skipped, not holidays. Example: today is a Monday, so `to` is the Friday before. `from` becomes
// the Monday three weeks before that Friday's week: four whole Monday-to-Friday weeks. The `today`
// put in `from` here is always overwritten.
HistoryRange DefaultHistoryRange(const QDate& today) {
    HistoryRange r{today, today.addDays(-1)};
    while (r.to.dayOfWeek() > 5) r.to = r.to.addDays(-1);
    r.from = r.to;
    // `weekdays` starts at 1 for `to` itself, and each step back adds 1 only on Monday to Friday,
    // so the loop stops on the 20th weekday.
    for (int weekdays = 1; weekdays < 20;) {
        r.from = r.from.addDays(-1);
        weekdays += r.from.dayOfWeek() <= 5;
    }
    return r;
}

HistoryBuildModel::HistoryBuildModel(MainModel& main, const TfrmStockModel& directory, std::filesystem::path folder)
    : m_main(main), m_directory(directory), m_folder(std::move(folder)) {}

// Closes the replay under way, if there is one, before its model goes.
HistoryBuildModel::~HistoryBuildModel() {
    if (m_replay) m_replay->FormClose();
}

// Negative input is clamped to 0 and rounded to whole seconds, and the unit is chosen by size.
// Example: 3725 s gives 3725/3600 = 1 h and 3725/60 % 60 = 2 min, so "1 h 02 min". 59.6 s rounds
// to 60 and gives "1 min 00 s".
std::string HistoryBuildModel::durationText(double s) {
    const long long whole = std::llround(std::max(0.0, s));
    const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min " + two(whole % 60) + " s";
    if (whole < 86400) return std::to_string(whole / 3600) + " h " + two(whole / 60 % 60) + " min";
    return std::to_string(whole / 86400) + " d " + std::to_string(whole / 3600 % 24) + " h";
}

Status HistoryBuildModel::prepare(const Options& options) {
    m_options = options;
    const std::filesystem::path file = FlowDatabase::file(m_folder);
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(file.string() + ".lock"));
    m_lock->setStaleLockTime(0);  // a lock whose process is gone is free
    // tryLock(0) returns at once. LockFailedError means another process holds the lock. Any other
    // error is reported as a folder that cannot be written.
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_lock.reset();
            return Status::error("cannot make the lock " + file.string() + ".lock: the folder cannot be written");
        }
        // The lock's details are read before the lock object is dropped, so the message can name
        // the process that holds it.
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        m_lock.reset();
        return Status::error("another build of " + file.string() + " is running (process " + std::to_string(pid) +
                             "); wait for it to end, or stop it");
    }
    if (Status s = FlowDatabase::open(file, m_db); !s.isOk()) return s;
    if (Status s = m_db->check(); !s.isOk()) return s;
    std::vector<std::uint32_t> stored;
    std::map<std::uint32_t, std::uint32_t> empty;
    if (Status s = m_db->days(stored); !s.isOk()) return s;
    if (Status s = m_db->emptyDays(empty); !s.isOk()) return s;
    // Sorts each weekday of the range, newest first. A stored day counts as built. A day noted
    // empty counts as left out, unless retryEmpty is set. Every other day is queued. binary_search
    // is only right if days() gives the dates in ascending order.
    int weekdays = 0;
    m_days.clear();
    for (QDate d = options.to; d >= options.from; d = d.addDays(-1)) {
        if (d.dayOfWeek() > 5) continue;
        ++weekdays;
        const std::uint32_t date = civil::yyyymmdd(d);
        if (std::binary_search(stored.begin(), stored.end(), date)) ++m_daysBuilt;
        else if (empty.contains(date) && !options.retryEmpty) ++m_daysNotedEmpty;
        else m_days.push_back(date);
    }
    // A range of weekend days only is an error. A range whose weekdays are all stored leaves
    // m_days empty and is not an error.
    if (weekdays == 0)
        return Status::error(std::to_string(civil::yyyymmdd(options.from)) + "-" + std::to_string(civil::yyyymmdd(options.to)) +
                             " holds no weekday");
    // The number of directory rows a replay would request; estimate() uses it before any day is
    // done.
    m_eligible = 0;
    for (int i = 0; i < m_directory.SGStock.rowCount(); ++i) m_eligible += ReplayRequestOfRow(m_directory.SGStock, i).has_value();
    // The probe: the stocks of the largest float that a replay asks for.
    std::vector<std::pair<double, int>> largest;
    for (int i = 0; i < m_directory.SGStock.rowCount(); ++i)
        if (ReplayRequestOfRow(m_directory.SGStock, i))
            largest.emplace_back(numbers::parseFloat(m_directory.SGStock.cell(kDirectoryFloatSharesColumn, i)).value_or(0), i);
    std::sort(largest.rbegin(), largest.rend());
    // The probe directory is a copy of the first kProbeStocks (3) of those rows, with the same
    // column count. It is indexed so that a replay over it can look codes up.
    m_probeDirectory = std::make_unique<TfrmStockModel>(m_folder);
    std::vector<TextGrid::Row> rows;
    for (std::size_t k = 0; k < largest.size() && k < kProbeStocks; ++k) rows.push_back(m_directory.SGStock.row(largest[k].second));
    m_probeDirectory->SGStock.replaceCells(m_directory.SGStock.columnCount(), std::move(rows));
    indexStockDirectory(m_probeDirectory->SGStock, m_probeDirectory->index);
    return Status::ok();
}

// Before a day is done: kRequestsPerStock × eligible a day. For example, 5000 stocks give 11500
// requests; 10 days give 115000. At a 100 ms beat on 4 connections that is 115000 × 0.1 / 4 = 2875
// s. Once days are done, it uses the measured requests and time per done day. Skipped days count
// as done, so they pull both averages down.
HistoryBuildModel::Estimate HistoryBuildModel::estimate() const {
    const std::size_t done = m_current;
    const double perDay = done > 0 && m_requestsDone > 0 ? static_cast<double>(m_requestsDone) / static_cast<double>(done)
                                                         : kRequestsPerStock * m_eligible;
    Estimate e;
    e.requests = perDay * static_cast<double>(m_days.size() - done);
    if (done > 0 && m_overall.isValid()) {
        e.seconds = static_cast<double>(m_overall.elapsed()) / 1000.0 / static_cast<double>(done) *
                    static_cast<double>(m_days.size() - done);
    } else {
        // Each connection sends a request a beat (the reply of a near server comes within it).
        const double beat = std::max(m_options.interval, 1) / 1000.0;
        e.seconds = e.requests * beat / std::max(m_options.connections, 1);
    }
    return e;
}

// An empty list of days ends at once in Done; otherwise the first day starts with its probe.
void HistoryBuildModel::start(TTDXManager& client) {
    m_client = &client;
    m_overall.start();
    m_current = 0;
    if (m_days.empty()) {
        m_state = State::Done;
        return;
    }
    beginDay();
}

void HistoryBuildModel::beginDay() {
    // `probe` is true from any state but Probing. Called from Ready, it starts a probe over the
    // probe directory on one connection. Called again from dayDone while Probing, it starts the
    // whole market for the same day. m_day starts only at the probe, so a day's time includes its
    // probe.
    const bool probe = m_state != State::Probing;
    // A model per step: nothing of one day's rows is left in the next one's.
    m_replay = std::make_unique<TfrmAnalyzeModel>(m_main, probe ? *m_probeDirectory : m_directory);
    m_replay->Connections = probe ? 1 : m_options.connections;
    m_replay->RequestInterval = m_options.interval;
    m_replay->Date = currentDay();
    if (probe) m_day.start();
    m_state = probe ? State::Probing : State::Replaying;
    // A replay that sends nothing, because no row of the directory can be requested, fails the
    // build.
    if (m_replay->btnDealClick(*m_client) == 0) fail("the directory holds no stock to replay");
}

int HistoryBuildModel::requestsAnswered() const { return m_replay ? m_replay->RequestsAnswered() : 0; }
int HistoryBuildModel::requestsKnown() const { return m_replay ? m_replay->RequestsKnown() : 0; }

// Straight-line extrapolation: elapsed × days left / days done. For example, 3 of 10 days in 90000
// ms gives 90000 × 7 / 3 = 210000 ms.
qint64 HistoryBuildModel::msLeft() const {
    if (m_current == 0 || !m_overall.isValid()) return -1;
    return m_overall.elapsed() * static_cast<qint64>(m_days.size() - m_current) / static_cast<qint64>(m_current);
}

// True means "call again". While Ready, or while the replay is still running, there is nothing to
// do. When the replay stops, dayDone() decides the day's outcome and starts the next step.
bool HistoryBuildModel::step() {
    if (finished()) return false;
    if (m_state == State::Ready || !m_replay || m_replay->replaying()) return true;
    dayDone();
    return !finished();
}

// m_replay is closed but kept, so requestsAnswered() still reports the day that failed.
void HistoryBuildModel::fail(const std::string& why) {
    if (m_replay) m_replay->FormClose();
    m_failure = why;
    m_state = State::Failed;
}

// Does nothing once the build is finished. The message names currentDay(), the day that was not
// written.
void HistoryBuildModel::cancel() {
    if (finished()) return;
    if (m_replay) m_replay->FormClose();
    m_replay.reset();
    m_state = State::Cancelled;
    m_failure = "interrupted during " + std::to_string(currentDay()) + ", which was not written; " + std::to_string(m_written) +
                " days were; run again to go on";
}

// The order of checks matters. First, stocks not replayed whole: a lost connection fails the
// build, otherwise the day is noted and left unwritten. Second, no trades at all: the day is
// skipped and perhaps the server's history has ended. Third, a probe that found trades: the whole
// market is replayed. Last, the full replay is written.
void HistoryBuildModel::dayDone() {
    const std::uint32_t date = currentDay();
    TfrmAnalyzeModel& replay = *m_replay;
    replay.FormClose();
    const std::string server = m_client->Host + ":" + std::to_string(m_client->Port);
    const bool probing = m_state == State::Probing;
    // This includes the probe's requests, so the per-day average in estimate() covers a probe plus
    // a full replay.
    m_requestsDone += replay.RequestsAnswered();
    if (const int missing = replay.MissingStocks(); missing > 0) {
        if (replay.ConnectionsLost())
            return fail(std::to_string(date) + ": " + replay.WhyPartial(server) + "; the day was not written, " +
                        std::to_string(m_written) + " days were; run again to go on");
        // A day not whole is never written; the others are built all the same.
        ++m_notWhole;
        m_lines.push_back(std::to_string(date) + ": " + std::to_string(missing) + " stocks were not replayed whole (" +
                          replay.WhyPartial(server) + "); the day was not written");
    } else if (replay.StocksWithTrades() == 0) {
        ++m_skipped;
        const std::uint32_t today = civil::yyyymmdd(QDate::currentDate());
        // The count grows on a probed day whose probe stocks have no day line. It goes back to 0
        // when a day reaching this branch has bars or was not a probe. Days that have trades never
        // reach it.
        m_daysWithoutBars = probing && replay.StocksWithBars() == 0 ? m_daysWithoutBars + 1 : 0;
        // The market traded, yet the server has no ticks: older than it keeps. Or two weeks of
        // weekdays without a bar, longer than any holiday: older than its day lines. Either
        // way so is every day before it: noted, and said once.
        const bool beforeTicks = probing && replay.StocksWithBars() > 0;
        if (beforeTicks || m_daysWithoutBars >= kDaysWithoutBarsBeforeHistory) {
            // m_days is newest first, so this holds the current day and every older day still
            // queued. All of them are marked empty with today's date. Example: 10 days at index 6
            // gives 4 entries, the current day plus 3 older ones. The current day was already
            // counted in m_skipped, hence the -1.
            std::vector<std::uint32_t> older(m_days.begin() + static_cast<long>(m_current), m_days.end());
            if (Status s = m_db->markEmpty(older, today); !s.isOk()) return fail(s.message());
            m_lines.push_back(std::to_string(date) + ": " + server + " has no " +
                              (beforeTicks ? "ticks of it, though the market traded" : "day lines of it, nor of the days after it") +
                              ": older than the server keeps; the " + std::to_string(older.size() - 1) +
                              " older days of the range are left out (noted; --retry-empty asks again)");
            m_skipped += static_cast<int>(older.size()) - 1;
            // Moving m_current to the end makes progressPercent() 100 and leaves currentDay() at
            // 0.
            m_current = m_days.size();
            m_state = State::Done;
            return;
        }
        // Only this day is noted, so a rerun skips it unless retryEmpty is set.
        if (Status s = m_db->markEmpty({date}, today); !s.isOk()) return fail(s.message());
        m_lines.push_back(std::to_string(date) + ": no ticks at " + server + " (not a trading day, or older than the server keeps); skipped");
    } else if (probing) {
        // m_current does not move. Since the state is still Probing, beginDay() replaces the
        // probe's replay with the whole market for the same date.
        beginDay();  // the day has ticks: the whole market
        return;
    } else {
        // A failed write fails the whole build; the days written before it stay.
        const std::vector<FlowRow> rows = FlowRowsOfTable(replay.SGStock, date, "replay");
        if (Status s = m_db->writeDay(rows); !s.isOk()) return fail(s.message());
        ++m_written;
        m_lines.push_back(std::to_string(date) + ": " + std::to_string(rows.size()) + " stocks, " + numbers::groupThousands(replay.TradesBooked) +
                          " trades in " + seconds(m_day.elapsed()));
    }
    // Every branch that reaches here pushed exactly one line, so back() is this day's line and the
    // progress is appended to it.
    ++m_current;
    std::string& line = m_lines.back();
    line += "; " + std::to_string(m_current) + "/" + std::to_string(m_days.size()) + " days, " +
            durationText(static_cast<double>(m_overall.elapsed()) / 1000.0);
    if (m_current < m_days.size()) line += ", about " + durationText(static_cast<double>(msLeft()) / 1000.0) + " left";
    // The replay is dropped and the state set to Ready first, so that beginDay() starts the next
    // day with a probe.
    m_replay.reset();
    if (m_current >= m_days.size()) {
        m_state = State::Done;
        return;
    }
    m_state = State::Ready;
    beginDay();
}

// Integer percent of the days done: 7 of 20 gives 35.
int HistoryBuildModel::progressPercent() const {
    if (m_state == State::Done) return 100;
    return m_days.empty() ? 0 : static_cast<int>(m_current * 100 / m_days.size());
}

std::string HistoryBuildModel::statusText() const {
    const std::string used = durationText(static_cast<double>(elapsedMs()) / 1000.0);
    switch (m_state) {
        case State::Done:
            return "完成: 写入 " + std::to_string(m_written) + " 天, " + std::to_string(m_skipped) + " 天没有成交数据, " +
                   (m_notWhole > 0 ? std::to_string(m_notWhole) + " 天数据不完整或与日线不符未写入, " : "") + "用时 " + used;
        case State::Failed:
        case State::Cancelled:
            return (m_state == State::Failed ? "失败: " : "已停止: ") + m_failure;
        default:
            break;
    }
    // The day number is 1-based, and the request counts come from the replay under way.
    std::string text = "第 " + std::to_string(m_current + 1) + "/" + std::to_string(m_days.size()) + " 天: " +
                       std::to_string(currentDay()) + (m_state == State::Probing ? " (试探)" : "") + ", " +
                       numbers::groupThousands(requestsAnswered()) + "/" + numbers::groupThousands(requestsKnown()) + " 个请求; 已用 " + used;
    if (const qint64 left = msLeft(); left >= 0) text += ", 约剩 " + durationText(static_cast<double>(left) / 1000.0);
    return text;
}
