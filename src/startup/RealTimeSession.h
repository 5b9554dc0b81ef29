// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "MainModel.h"
#include "MinuteChartModel.h"
#include "QuoteClient.h"
#include "QuotePool.h"

// The real-time core running: the quote client's events bound to the main window's
// model, the 100 ms timer that sends the queued requests and the one-second polling
// timer. The program, tikvane-cli watch and the tests start it the same way.
class RealTimeSession {
public:
    explicit RealTimeSession(MainModel& model);
    ~RealTimeSession();
    RealTimeSession(const RealTimeSession&) = delete;
    RealTimeSession& operator=(const RealTimeSession&) = delete;

    TTDXManager& client() { return m_client; }
    MainModel& model() { return m_model; }
    // The minute charts' stores, filled from the minute-line replies; told of each reply
    // that changed one (the windows redraw it).
    MinuteCharts minuteCharts;
    std::function<void(MinuteSeries& changed)> onMinutes;
    // The day-line replies, but for those of a replay (which go to MainModel::ReplayDays).
    std::function<void(TCallBackStockInfo&, std::span<const TTDX_DAYInfo>)> onDays;
    // A past day's minute lines (asked for by the K-line chart's double-click).
    std::function<void(TCallBackStockInfo&, std::span<const TTDX_MIN>, std::uint32_t date)> onPastMinutes;

    // Both timers run from the start, as the window's do.
    void start();
    void stop();

    // The beat of the requests (config.ini [Tikvane] RequestInterval): one every ms
    // milliseconds, at most; 0 sends the next as soon as the previous reply is handled.
    static constexpr int kDefaultRequestInterval = 100;
    void setRequestInterval(int ms);
    int requestInterval() const { return m_interval; }

    // A lost connection is retried for as long as the session lives, with back-off: after
    // 1 s, then twice as long each time up to 30 s; a whole reply starts the back-off over.
    // So a server that is gone is found again when it comes back, and one that accepts and
    // closes at once is not hammered.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;
    int nextRetryMs() const { return m_retryMs; }
    // Told when the connection was lost and its retries begin, and when a retry connected.
    std::function<void()> onConnectionLost;
    std::function<void()> onReconnected;
    // When the last whole reply came (invalid before the first).
    QDateTime lastReply;

private:
    void scheduleRetry();

    MainModel& m_model;
    TTDXManager m_client;
    QObject m_context;
    QTimer tdxTimer;
    QTimer DPTimer;
    QTimer m_retry;
    int m_interval = kDefaultRequestInterval;
    int m_retryMs = kFirstRetryMs;
};

// RequestInterval from config.ini in the folder: a whole number of milliseconds, 0 or
// more; the default (100) when it is missing or no such number.
int ReadRequestInterval(const std::filesystem::path& programFolder);
// Connections from config.ini: how many connections the long jobs (replay, day-data
// download) open to the server, the program's own included; 1 when missing or no whole
// number, at most kMostConnections (QuotePool.h).
int ReadConnections(const std::filesystem::path& programFolder);
