// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "QuoteClient.h"

// The most connections a long job opens to one server, its main one included.
constexpr int kMostConnections = 16;

// The connections of a long job (the fund-flow replay, the day-data download): the
// program's own connection first, then more to the same server, each logged in as the
// connect sequence does (the directory of both markets) and each with one request in
// flight, as the protocol wants. The job's tasks (numbers it chooses, a stock each) are
// handed to the connections as they free up; a task runs on one connection from its
// first request to its last. Everything runs on the GUI thread.
//
// A connection the pool opens logs in at the pool's beat, its first request kSettleMs after
// it opened, and takes tasks once logged in; only then does it send each request as soon
// as the previous reply is handled. So whatever a server sends unasked on connecting, or
// beside its first replies, arrives while nothing is asked and is dropped, not taken as
// the answer to the next request.
// A connection lost while it runs a task is opened again, and the task starts over wherever
// a connection is free; a task whose connection is lost kMostTries times (a stock whose
// request the server answers by hanging up) is given up, and the job goes on without it.
// A connection lost with no task is opened again once; lost a second time before it
// finished a task, or when it cannot be opened again, it is given up. kMostTries tasks
// given up in a row mean the server drops every request: the job ends there. The job is
// over when every task is done or given up, or when no connection is left (failed, with
// tasks left).
class QuotePool {
public:
    struct Job {
        // The command of the job's requests (CMD_DEALS, CMD_DAYS).
        std::uint32_t command = 0;
        // Queues the task's first request on the client.
        std::function<void(int task, TTDXManager& client)> begin;
        // A reply to a request of the task, whole or not: true when the task is done;
        // otherwise it has queued the task's next request on the client.
        std::function<bool(int task, const TTDX_MSG& request, bool whole, TTDXManager& client)> answered;
        // The task's connection was lost: it starts over, what it gathered dropped.
        std::function<void(int task)> restart;
        // The task's connection was lost kMostTries times: it is over, what it gathered dropped.
        std::function<void(int task)> gaveUp;
        // Gives a connection the pool opens the job's handlers: its decode events and
        // onReplyHandled, which must end in replyHandled.
        std::function<void(TTDXManager& client)> wire;
    };

    // `connections` in all, the main one included (at least 1); the others send a request
    // every requestIntervalMs, or as soon as the previous reply is handled for 0. The main
    // client must outlive the pool while a job runs; the pool's end closes its own
    // connections only.
    static constexpr int kSettleMs = 100;
    static constexpr int kMostTries = 3;

    QuotePool(TTDXManager& main, int connections, int requestIntervalMs);
    ~QuotePool();
    QuotePool(const QuotePool&) = delete;
    QuotePool& operator=(const QuotePool&) = delete;

    // Opens the other connections and hands out the tasks; returns how many connections
    // take part (the main one counts when it is connected).
    int start(Job job, const std::vector<int>& tasks);
    // The job's hand-back of a reply to a request of a task, on whichever connection.
    void replyHandled(int task, const TTDX_MSG& request, bool whole);
    // Closes the other connections and drops the tasks not yet done; the main connection
    // stays as it is.
    void stop();

    bool finished() const { return m_done == m_total || (m_total > m_done && connectionsLeft() == 0); }
    bool failed() const { return finished() && m_done < m_total; }
    int tasksLeft() const { return m_total - m_done; }
    int tasksGivenUp() const { return m_givenUp; }
    int connectionsLeft() const;
    int size() const { return static_cast<int>(m_connections.size()); }
    TTDXManager& client(int k) { return *m_connections[static_cast<std::size_t>(k)].client; }
    // Requests answered, and known: answered, one outstanding for each task begun, and
    // one for each task still waiting (its later requests are not known yet).
    int answered() const { return m_answered; }
    int known() const;
    // Looks at the connections now (also done on the pool's own beat): a lost one is
    // opened again once or given up, and free ones take waiting tasks.
    void check();

private:
    struct Connection {
        TTDXManager* client = nullptr;
        std::unique_ptr<TTDXManager> own;  // the ones this pool opened
        int task = -1;
        bool reopened = false;
        bool gone = false;  // given up
        QElapsedTimer opened;
    };
    bool open(Connection& c);
    bool loggedIn(const Connection& c) const;
    void handOut();
    void giveUp(int task);

    TTDXManager& m_main;
    int m_interval;
    Job m_job;
    std::vector<Connection> m_connections;
    std::deque<int> m_waiting;
    int m_total = 0, m_done = 0, m_answered = 0;
    std::map<int, int> m_losses;  // per task: its connection lost while it ran
    int m_givenUp = 0, m_givenUpInARow = 0;
    QObject m_context;
    QTimer m_beat;
};
