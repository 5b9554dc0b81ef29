// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "LoopbackListener.h"
#include "SocketIo.h"

// A quote server for tests on 127.0.0.1: accepts clients one after the other, reads
// request frames (10-byte header, body length at offset 6) and lets a script answer.
class ScriptedServer {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Called on the server thread for each request; reply() sends bytes back.
    using Script = std::function<void(ScriptedServer& server, const Bytes& request)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script)) {
        const LoopbackListener listener = ListenOnLoopback(4);
        m_listen = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        dropClient();
        m_thread.join();
        ::close(m_listen);
    }

    int port() const { return m_port; }
    void reply(const Bytes& bytes) { ::send(m_client.load(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void dropClient() {
        const int fd = m_client.exchange(-1);
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }
    std::vector<Bytes> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int connections() const { return m_connections.load(); }

private:
    void serve() {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            m_client = fd;  // before it is counted: a test that saw the count may reply()
            ++m_connections;
            for (;;) {
                Bytes frame(10);
                if (!socketio::readExactly(fd, frame.data(), 10).isOk()) break;
                frame.resize(10 + (frame[6] | (frame[7] << 8)));
                if (!socketio::readExactly(fd, frame.data() + 10, frame.size() - 10).isOk()) break;
                {
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(frame);
                }
                m_script(*this, frame);
            }
            int expected = fd;
            m_client.compare_exchange_strong(expected, -1);
            ::close(fd);
        }
    }

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_client{-1};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_requests;
    std::thread m_thread;
};

// Runs the GUI thread's events until pred holds or `ms` milliseconds have passed on the clock
// (not passes of the loop, which a loaded machine stretches); returns pred(). The deadline
// only matters to a test that fails, so it is generous.
template <typename Pred>
bool pumpUntil(Pred pred, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() >= ms) return pred();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the GUI thread's events for `ms` milliseconds: before a check that nothing more
// happened, never as a wait for something to happen.
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}
