// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealTimeSession.h"

#include <QMetaObject>

#include <algorithm>

#include "IniFile.h"
#include "Numbers.h"

// Wires the quote client's decode callbacks to MainModel and to the session's own hooks. It drives
// the client with three timers whose slots use m_context as their context. tdxTimer calls Run to
// send queued requests, DPTimer posts the model's one-second poll, and the single-shot m_retry
// reconnects with doubling back-off. A disconnect informs the model and onConnectionLost, then
// schedules a retry, while a whole reply resets the back-off and stamps lastReply. start and stop
// govern the two periodic timers; only the destructor stops m_retry.
RealTimeSession::RealTimeSession(MainModel& model) : m_model(model) {
    m_client.OnDecodePacket_INITMARKET = [this](std::span<const TTDX_STOCKINFO> data, std::uint8_t market,
                                                int count) { m_model.TDXDecodePacket_INITMARKET(data, market, count); };
    m_client.OnDecodePacket_PKDAT = [this](std::span<const TTDX_PKDAT> data, int count) {
        m_model.TDXDecodePacket_PKDAT(data, count);
    };
    m_client.OnDecodePacket_DEALS = [this](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data, int start,
                                           int count) { m_model.TDXDecodePacket_DEALS(info, data, start, count); };
    // A past day's ticks are only ever asked for by a replay.
    m_client.OnDecodePacket_HISTORY_DEALS = [this](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data,
                                                   std::uint32_t, int) {
        if (m_model.ReplayRouting && m_model.ReplayDeals) m_model.ReplayDeals(info, data);
    };

    m_client.OnDecodePacket_DAYS = [this](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
        // ReplayDays is called only while replay routing is on. When it returns false, the days
        // fall through to onDays.
        const bool replays = m_model.ReplayRouting && m_model.ReplayDays && m_model.ReplayDays(info, days);
        if (!replays && onDays) onDays(info, days);
    };
    m_client.OnDecodePacket_HISTORY_MINS = [this](TCallBackStockInfo& info, std::span<const TTDX_MIN> data,
                                                  std::uint32_t date) {
        if (onPastMinutes) onPastMinutes(info, data, date);
    };
    m_client.OnDecodePacket_MINS = [this](TCallBackStockInfo& info, std::span<const TTDX_MIN> data, int, int) {
        // The two versions are summed before and after the store handles the reply. onMinutes is
        // told only when the sum changes, for example from 3+5=8 to 9.
        const int versions = minuteCharts.stock.version + minuteCharts.index.version;
        MinuteSeries& store = minuteCharts.TDXDecodePacket_MINS(m_model, info, data);
        if (onMinutes && minuteCharts.stock.version + minuteCharts.index.version != versions) onMinutes(store);
    };
    m_client.OnConnected = [this] { m_model.TDXConnected(); };
    m_client.OnDisConnected = [this] {
        m_model.TDXDisConnected();
        if (onConnectionLost) onConnectionLost();
        scheduleRetry();
    };
    m_client.onReplyHandled = [this](const TTDX_MSG& request, bool whole) {
        if (whole) {
            // Only a whole reply resets the delay to 1 s; a partial one leaves the back-off where
            // it is.
            m_retryMs = kFirstRetryMs;
            lastReply = QDateTime::currentDateTime();
        }
        m_model.ReplyHandled(request, whole);
    };
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_context, [this] {
        // If the client is already connected, the retry chain ends without scheduling another
        // attempt.
        if (m_client.Connected()) return;
        if (!m_client.Connect()) scheduleRetry();
        else if (onReconnected) onReconnected();
    });

    // These connections have m_context as their context, so they are dropped once the session's
    // members are destroyed.
    QObject::connect(&tdxTimer, &QTimer::timeout, &m_context, [this] { m_client.Run(); });
    setRequestInterval(kDefaultRequestInterval);
    DPTimer.setInterval(1000);
    // The tick runs as a posted call, not inside the timer's own signal: a timer does not
    // fire again while its signal runs, and the refresh cycle's waits let further ticks run.
    QObject::connect(&DPTimer, &QTimer::timeout, &m_context, [this] {
        QMetaObject::invokeMethod(&m_context, [this] { m_model.DPTimerTimer(m_client); }, Qt::QueuedConnection);
    });
}

RealTimeSession::~RealTimeSession() {
    stop();
    m_retry.stop();
    // m_client is destroyed after the timers, so this hook is cleared to keep a disconnect during
    // that destruction away from the model, the hooks and scheduleRetry.
    m_client.OnDisConnected = nullptr;
}

void RealTimeSession::scheduleRetry() {
    // The current delay is used and the next one doubles up to the cap: 1000, 2000, 4000, 8000,
    // 16000, 30000, 30000 ms.
    m_retry.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void RealTimeSession::start() {
    tdxTimer.start();
    DPTimer.start();
}

void RealTimeSession::stop() {
    tdxTimer.stop();
    DPTimer.stop();
}

void RealTimeSession::setRequestInterval(int ms) {
    // A negative interval is treated as 0.
    m_interval = std::max(0, ms);
    if (m_interval > 0) {
        tdxTimer.setInterval(m_interval);
        m_client.onFrameHandled = nullptr;
        return;
    }
    // No beat: the next request goes out once the reply is handled (posted, so that the
    // hand-over returns first); the timer picks up requests queued while nothing waits.
    tdxTimer.setInterval(5);
    m_client.onFrameHandled = [this] {
        QMetaObject::invokeMethod(&m_context, [this] { m_client.Run(); }, Qt::QueuedConnection);
    };
}

int ReadConnections(const std::filesystem::path& programFolder) {
    const IniFile ini(programFolder / "config.ini");
    // A value that is missing, not a number, or below 1 gives 1. For example, "0" and "abc" both
    // give 1, and a larger value is capped at kMostConnections.
    const std::optional<std::int32_t> n = numbers::parseInt(ini.readString("Tikvane", "Connections", "1"));
    return n && *n >= 1 ? std::min(*n, kMostConnections) : 1;
}

int ReadRequestInterval(const std::filesystem::path& programFolder) {
    const IniFile ini(programFolder / "config.ini");
    const std::optional<std::int32_t> ms = numbers::parseInt(
        ini.readString("Tikvane", "RequestInterval", std::to_string(RealTimeSession::kDefaultRequestInterval)));
    // A negative value falls back to 100, while "0" is kept and selects send-on-reply.
    return ms && *ms >= 0 ? *ms : RealTimeSession::kDefaultRequestInterval;
}
