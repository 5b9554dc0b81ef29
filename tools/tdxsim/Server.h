// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Responder.h"
#include "Status.h"

// The server's idea of the time of day, which decides how much of the day is served.
class SimClock {
public:
    // After the close: the whole day.
    SimClock() = default;
    static SimClock at(int secondOfDay);
    // The wall clock in Beijing time (UTC+8).
    static SimClock live();
    // N simulated seconds per second, from 09:25 when the clock is made.
    static SimClock speed(double factor);
    // "HH:MM" or "HH:MM:SS".
    static std::optional<int> parseTime(std::string_view text);

    int secondOfDay() const;

private:
    enum class Mode { AfterClose, Fixed, Live, Speed } m_mode = Mode::AfterClose;
    int m_second = Responder::kAfterClose;
    double m_factor = 1;
    std::chrono::steady_clock::time_point m_start{};
};

// Ways to misbehave, for tests of the client. All off by default.
struct FaultModes {
    int closeAfter = 0;   // close a connection after this many replies (0 = never)
    bool stall = false;   // read requests, never answer
    bool wrongMagic = false;
    bool cutFrame = false;  // send half of each reply, then close
    int slowMs = 0;         // wait this long before each reply
    int swallow = 0;        // never answer the server's n-th request (counted over all clients), once
};

// Accepts clients on a TCP port of its own, each served on its own thread by the
// subclass; stop() closes the listener and every connection and waits for the threads.
// It serves kMostClients at once and closes a connection idle for idleSeconds: a new
// client beyond the most closes the one idle longest, and so does an accept that fails
// for want of files (the listener waits and tries again, and never stops for it). What it
// refuses or closes is logged on standard error, the first time and every 100th.
class TcpListener {
public:
    static constexpr int kMostClients = 256;
    static constexpr int kIdleSeconds = 600;
    TcpListener() = default;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    virtual ~TcpListener();

    Status listen(const std::string& address, int port);
    int port() const { return m_port; }
    // Before run(): the time after which an idle connection is closed.
    void setIdleSeconds(int seconds) { m_idleSeconds = seconds; }
    // Accepts clients until stop() (true) or until the listener fails for good (false, said
    // on standard error); false at once if listen() failed.
    bool run();
    // Subclasses call it first in their destructor, while serveClient can still run.
    void stop();

protected:
    // Serves one connection until it ends; the listener closes the socket afterwards.
    virtual void serveClient(int fd) = 0;
    bool stopping() const { return m_stopping; }
    // The subclass's word that the connection asked something: not idle.
    void active(int fd);

private:
    struct Client {
        int fd;  // -1 once its thread is over
        std::thread thread;
        std::chrono::steady_clock::time_point active;
    };
    void clientThread(int fd);
    // Joins the threads of connections that have ended; closes the one idle longest when
    // `full` (of connections, or of files): whether one was closed. Under m_mutex.
    bool makeRoom(bool full);
    void log(std::atomic<long>& count, const std::string& what);

    int m_listener = -1;
    int m_port = 0;
    int m_idleSeconds = kIdleSeconds;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::list<Client> m_clients;
    std::atomic<long> m_starved{0}, m_crowded{0};
};

// Serves one request at a time per client, in order.
class Server : public TcpListener {
public:
    Server(const Responder& responder, SimClock clock, FaultModes faults)
        : m_responder(responder), m_clock(clock), m_faults(faults) {}
    ~Server() override { stop(); }

private:
    void serveClient(int fd) override;

    const Responder& m_responder;
    const SimClock m_clock;
    const FaultModes m_faults;
    std::atomic<int> m_requests{0};
};
