// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuotePool.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

// Slot 0 always borrows the main client and every later slot owns a fresh TTDXManager, so
// `connections` of 0 or less still yields one slot (the main one) and the pool works with it
// alone; a negative interval becomes 0.
QuotePool::QuotePool(TTDXManager& main, int connections, int requestIntervalMs)
    : m_main(main), m_interval(std::max(0, requestIntervalMs)) {
    m_connections.resize(static_cast<std::size_t>(std::max(1, connections)));
    m_connections[0].client = &main;
    for (std::size_t k = 1; k < m_connections.size(); ++k) {
        m_connections[k].own = std::make_unique<TTDXManager>();
        m_connections[k].client = m_connections[k].own.get();
    }
    // The beat only drives the clients the pool opened, and each only once kSettleMs have passed
    // since it opened; slot 0 is left out. The lambda is tied to m_context, so it goes away with
    // the pool.
    QObject::connect(&m_beat, &QTimer::timeout, &m_context, [this] {
        for (std::size_t k = 1; k < m_connections.size(); ++k)
            if (m_connections[k].opened.isValid() && m_connections[k].opened.elapsed() >= kSettleMs)
                m_connections[k].client->Run();
        check();
    });
}

// Detaching onReplyHandled keeps replies handled after this point from reaching the pool; the
// owned clients go with m_connections.
QuotePool::~QuotePool() {
    m_beat.stop();
    for (std::size_t k = 1; k < m_connections.size(); ++k) m_connections[k].client->onReplyHandled = nullptr;
}

bool QuotePool::open(Connection& c) {
    TTDXManager& client = *c.client;
    // Invalidated first, so a failed Connect leaves the connection neither settled for the beat
    // nor logged in for loggedIn.
    c.opened.invalidate();
    if (!client.Connect()) return false;
    c.opened.start();
    // Logged in as the connect sequence does; the job's requests queue up behind.
    client.Request_INITMARKET(0);
    client.Request_INITMARKET(1);
    return true;
}

int QuotePool::start(Job job, const std::vector<int>& tasks) {
    m_job = std::move(job);
    // Tasks are handed out from the front, in the order given.
    m_waiting.assign(tasks.begin(), tasks.end());
    m_total = static_cast<int>(tasks.size());
    m_done = m_answered = m_givenUp = m_givenUpInARow = 0;
    m_losses.clear();
    for (std::size_t k = 1; k < m_connections.size(); ++k) {
        Connection& c = m_connections[k];
        c.client->Host = m_main.Host;
        c.client->Port = m_main.Port;
        c.client->connectTimeoutMs = m_main.connectTimeoutMs;
        c.client->replyTimeoutMs = m_main.replyTimeoutMs;
        m_job.wire(*c.client);
        // With no interval, a reply handled on a connection holding a task sends its next request
        // at once. Connections without a task, such as those still logging in, are left to the
        // beat.
        if (m_interval == 0) {
            // With a task, the next request goes out once the reply is handled (posted,
            // so that the hand-over returns first).
            c.client->onFrameHandled = [this, k] {
                QMetaObject::invokeMethod(&m_context, [this, k] {
                    if (m_connections[k].task >= 0) m_connections[k].client->Run();
                }, Qt::QueuedConnection);
            };
        }
        // A connection that cannot be opened is given up at once and never retried.
        c.gone = !open(c);
    }
    // The beat never runs faster than every 5 ms: an interval of 0 gives 5 ms, 200 gives 200 ms.
    m_beat.start(std::max(5, m_interval));
    check();
    return connectionsLeft();
}

void QuotePool::stop() {
    m_beat.stop();
    for (std::size_t k = 1; k < m_connections.size(); ++k) {
        m_connections[k].client->onReplyHandled = nullptr;
        m_connections[k].client->Disconnect();
        m_connections[k].gone = true;
    }
    if (m_job.command) m_main.RemoveMsgs(m_job.command);
    m_waiting.clear();
    // With no task held, a late replyHandled finds no holder and is ignored.
    for (Connection& c : m_connections) c.task = -1;
}

int QuotePool::connectionsLeft() const {
    return static_cast<int>(std::ranges::count_if(m_connections, [](const Connection& c) { return !c.gone; }));
}

int QuotePool::known() const {
    const auto begun = std::ranges::count_if(m_connections, [](const Connection& c) { return c.task >= 0; });
    // Example: 40 answered, 3 tasks begun and 10 waiting make 53 known.
    return m_answered + static_cast<int>(begun) + static_cast<int>(m_waiting.size());
}

void QuotePool::check() {
    for (Connection& c : m_connections) {
        if (c.gone || c.client->Connected()) continue;
        if (c.task >= 0) {
            // Lost while it ran a task: the loss is the task's, which starts over elsewhere
            // (or is given up), and the connection is opened again.
            c.client->RemoveMsgs(m_job.command);
            const int task = std::exchange(c.task, -1);
            // Losses are counted per task, on whichever connection it ran; with kMostTries 3 the
            // third loss gives it up.
            if (++m_losses[task] >= kMostTries) {
                giveUp(task);
                // giveUp may have ended the whole job, marking every connection gone; nothing is
                // left to reopen.
                if (connectionsLeft() == 0) return;
            } else {
                if (m_job.restart) m_job.restart(task);
                // A restarted task goes to the front, so it is the next one handed out.
                m_waiting.push_front(task);
            }
        } else if (c.reopened) {
            c.gone = true;
            continue;
        } else {
            c.reopened = true;
        }
        // The main client is only reconnected; the pool queues no login requests for it.
        if (c.client == &m_main) c.gone = !m_main.Connect();
        else c.gone = !open(c);
    }
    handOut();
}

// m_givenUpInARow is reset whenever a task completes, so only consecutive give-ups end the job. On
// the third, every connection is marked gone, so finished() turns true, and it is failed() if
// tasks remain.
void QuotePool::giveUp(int task) {
    ++m_done;
    ++m_givenUp;
    if (m_job.gaveUp) m_job.gaveUp(task);
    if (++m_givenUpInARow < kMostTries) return;
    // Every request is answered by hanging up: no connection is worth opening again.
    for (std::size_t k = 1; k < m_connections.size(); ++k) m_connections[k].client->Disconnect();
    for (Connection& c : m_connections) {
        c.gone = true;
        c.task = -1;
    }
    if (m_job.command) m_main.RemoveMsgs(m_job.command);
    m_waiting.clear();
}

bool QuotePool::loggedIn(const Connection& c) const {
    // The main client takes tasks whenever it is connected. The others wait for settling, no reply
    // outstanding and no directory request pending, which includes the continuations queued while
    // a directory is still incomplete.
    if (c.client == &m_main) return true;
    const std::vector<TTDX_MSG> pending = c.client->PendingMsgs();
    return c.opened.isValid() && c.opened.elapsed() >= kSettleMs && !c.client->Busy() &&
           std::ranges::none_of(pending, [](const TTDX_MSG& m) { return m.MsgType == CMD_INITMARKET; });
}

void QuotePool::handOut() {
    // Free connections are filled in slot order, so the main client gets the first task when it is
    // free.
    for (Connection& c : m_connections) {
        if (m_waiting.empty()) return;
        if (c.gone || c.task >= 0 || !c.client->Connected() || !loggedIn(c)) continue;
        c.task = m_waiting.front();
        m_waiting.pop_front();
        m_job.begin(c.task, *c.client);
    }
}

void QuotePool::replyHandled(int task, const TTDX_MSG& request, bool whole) {
    // A task is held by at most one connection, so the first match is the one that ran it.
    const auto holder = std::ranges::find_if(m_connections, [task](const Connection& c) { return c.task == task; });
    if (holder == m_connections.end()) return;  // a task started over meanwhile
    // Every reply counts as answered, even when the task goes on.
    ++m_answered;
    if (!m_job.answered(task, request, whole, *holder->client)) return;
    holder->task = -1;
    holder->reopened = false;  // it works: it may be opened again once more
    m_givenUpInARow = 0;
    ++m_done;
    handOut();
}
