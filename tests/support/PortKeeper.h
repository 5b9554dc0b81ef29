// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A port of 127.0.0.1 that the test keeps for its whole life: bound (SO_REUSEPORT) but not
// listening, so a connect to it is refused and no other program, a parallel test's server
// among them, can take it. Sockets of this process may listen on it too.
class ClosedPort {
public:
    ClosedPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address);
        socklen_t len = sizeof m_address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_address), &len);
    }
    ~ClosedPort() { ::close(m_fd); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return ntohs(m_address.sin_port); }
    // A socket listening on the kept port; -1 when it cannot.
    int listen(int backlog = 16) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0 || ::listen(fd, backlog) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

private:
    int m_fd = -1;
    sockaddr_in m_address{};
};

// A server that goes away and comes back on the same port, as a restarted one does: a relay
// on a kept port in front of a real server (tdxsim), passing bytes both ways. goAway()
// closes every connection and refuses new ones; comeBack() listens again.
class Relay {
public:
    explicit Relay(int upstreamPort) : m_upstream(upstreamPort) { comeBack(); }
    ~Relay() { goAway(); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return m_port.port(); }

    void comeBack() {
        if (m_accepting.joinable()) return;
        m_listen = m_port.listen();
        m_accepting = std::thread([this, listen = m_listen] {
            for (;;) {
                const int client = ::accept(listen, nullptr, nullptr);
                if (client < 0) return;
                const int up = connectUpstream();
                std::lock_guard lock(m_mutex);
                m_open.push_back(client);
                if (up < 0) {
                    ::shutdown(client, SHUT_RDWR);
                    continue;
                }
                m_open.push_back(up);
                m_pumps.emplace_back([client, up] { pump(client, up); });
            }
        });
    }

    void goAway() {
        if (!m_accepting.joinable()) return;
        ::shutdown(m_listen, SHUT_RDWR);
        m_accepting.join();
        ::close(m_listen);
        std::vector<std::thread> pumps;
        {
            std::lock_guard lock(m_mutex);
            for (const int fd : m_open) ::shutdown(fd, SHUT_RDWR);
            pumps.swap(m_pumps);
        }
        for (std::thread& t : pumps) t.join();
        std::lock_guard lock(m_mutex);
        for (const int fd : m_open) ::close(fd);
        m_open.clear();
    }

private:
    int connectUpstream() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(m_upstream));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        ::close(fd);
        return -1;
    }
    // Passes bytes both ways until either side closes, then closes both directions.
    static void pump(int a, int b) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[65536];
        for (;;) {
            if (::poll(fds, 2, -1) < 0) break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    done = true;
                    break;
                }
                for (ssize_t at = 0; at < n;) {
                    const ssize_t w = ::write(fds[1 - i].fd, buffer + at, static_cast<std::size_t>(n - at));
                    if (w <= 0) {
                        done = true;
                        break;
                    }
                    at += w;
                }
            }
            if (done) break;
        }
        ::shutdown(a, SHUT_RDWR);
        ::shutdown(b, SHUT_RDWR);
    }

    int m_upstream;
    ClosedPort m_port;
    int m_listen = -1;
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_pumps;
};
