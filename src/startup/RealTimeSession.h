// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "MainModel.h"
#include "MinuteChartModel.h"
#include "QuoteClient.h"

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

    // Both timers run from the start, as the window's do.
    void start();
    void stop();

    // The beat of the requests (config.ini [Tikvane] RequestInterval): one every ms
    // milliseconds, at most; 0 sends the next as soon as the previous reply is handled.
    static constexpr int kDefaultRequestInterval = 100;
    void setRequestInterval(int ms);
    int requestInterval() const { return m_interval; }

private:
    MainModel& m_model;
    TTDXManager m_client;
    QObject m_context;
    QTimer tdxTimer;
    QTimer DPTimer;
    int m_interval = kDefaultRequestInterval;
};

// RequestInterval from config.ini in the folder: a whole number of milliseconds, 0 or
// more; the default (100) when it is missing or no such number.
int ReadRequestInterval(const std::filesystem::path& programFolder);
