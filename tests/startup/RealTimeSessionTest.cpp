// SPDX-License-Identifier: GPL-3.0-or-later
// The session's retries of a lost connection: back-off against a server that accepts and
// closes at once, and a server found again when it comes back.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "../support/LoopbackListener.h"
#include "../support/ScriptedServer.h"
#include "MainModel.h"
#include "RealTimeSession.h"

namespace {

// Accepts every connection and closes it at once, counting them.
class SlammingServer {
public:
    SlammingServer() : m_listener(ListenOnLoopback(16)) {
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listener.fd, nullptr, nullptr);
                if (fd < 0) return;
                ++m_accepted;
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
    int accepted() const { return m_accepted.load(); }

private:
    LoopbackListener m_listener;
    std::atomic<int> m_accepted{0};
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
    // Retries after 1 s, 2 s and 4 s: in 4.5 s no more than the first connection and three.
    pumpUntil([] { return false; }, 4500);
    EXPECT_LE(server.accepted(), 4);
    EXPECT_GE(server.accepted(), 2) << "it does retry";
    EXPECT_EQ(session.nextRetryMs(), 8000);
    EXPECT_EQ(lost, server.accepted());
}

TEST(RealTimeSession, ALostServerIsFoundAgainWhenItComesBack) {
    int port = 0;
    {
        const LoopbackListener probe = ListenOnLoopback(1);
        port = probe.port;
        ::close(probe.fd);
    }
    MainModel model;
    RealTimeSession session(model);
    session.client().Port = port;
    int reconnected = 0;
    session.onReconnected = [&] { ++reconnected; };
    session.client().OnDisConnected();  // as when the connection broke
    pumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(session.client().Connected()) << "nobody listens yet";
    // The server comes back on the same port: the next retry (after 2 s) finds it.
    LoopbackListener back{};
    back.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(back.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    back.address.sin_family = AF_INET;
    back.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    back.address.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::bind(back.fd, reinterpret_cast<sockaddr*>(&back.address), sizeof back.address), 0);
    ::listen(back.fd, 4);
    EXPECT_TRUE(pumpUntil([&] { return session.client().Connected(); }, 5000));
    EXPECT_EQ(reconnected, 1);
    ::close(back.fd);
}
