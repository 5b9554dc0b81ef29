// SPDX-License-Identifier: GPL-3.0-or-later
// The session's retries of a lost connection: back-off against a server that accepts and
// closes at once, and a server found again when it comes back.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/LoopbackListener.h"
#include "../support/PortKeeper.h"
#include "../support/ScriptedServer.h"
#include "MainModel.h"
#include "RealTimeSession.h"

namespace {

// Accepts every connection and closes it at once, noting when each came.
class SlammingServer {
public:
    SlammingServer() : m_listener(ListenOnLoopback(16)) {
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listener.fd, nullptr, nullptr);
                if (fd < 0) return;
                {
                    std::lock_guard lock(m_mutex);
                    m_times.push_back(std::chrono::steady_clock::now());
                }
                ::close(fd);
            }
        });
    }
    ~SlammingServer() {
        ::shutdown(m_listener.fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener.fd);
    }
    int port() const { return m_listener.port; }
    std::vector<std::chrono::steady_clock::time_point> accepted() const {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    LoopbackListener m_listener;
    mutable std::mutex m_mutex;
    std::vector<std::chrono::steady_clock::time_point> m_times;
    std::thread m_thread;
};

}  // namespace

TEST(RealTimeSession, RetriesBackOffAgainstAServerThatClosesAtOnce) {
    SlammingServer server;
    MainModel model;
    RealTimeSession session(model);
    session.client().Port = server.port();
    int lost = 0;
    session.onConnectionLost = [&] { ++lost; };
    ASSERT_TRUE(session.client().Connect());
    // The first connection and the retries after 1 s, 2 s and 4 s, each lost at once.
    ASSERT_TRUE(pumpUntil([&] { return lost == 4; }, 60000)) << lost << " lost";
    EXPECT_EQ(session.nextRetryMs(), 16000);
    const auto times = server.accepted();
    ASSERT_EQ(times.size(), 4u);
    // A retry never comes sooner than its wait (a coarse timer may fire 5 % early); later
    // is only the machine being busy.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]).count();
        EXPECT_GE(gap, 950 << (i - 1)) << "retry " << i;
    }
}

TEST(RealTimeSession, ALostServerIsFoundAgainWhenItComesBack) {
    const ClosedPort port;  // nobody listens, and nobody else can take it meanwhile
    MainModel model;
    RealTimeSession session(model);
    session.client().Port = port.port();
    int reconnected = 0;
    session.onReconnected = [&] { ++reconnected; };
    session.client().OnDisConnected();  // as when the connection broke
    ASSERT_TRUE(pumpUntil([&] { return session.nextRetryMs() == 4000; })) << "the first retry finds nobody";
    EXPECT_FALSE(session.client().Connected());
    // The server comes back on the same port: a later retry finds it.
    const int back = port.listen();
    ASSERT_GE(back, 0);
    EXPECT_TRUE(pumpUntil([&] { return session.client().Connected(); }, 60000));
    EXPECT_EQ(reconnected, 1);
    ::close(back);
}
