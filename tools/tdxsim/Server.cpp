// SPDX-License-Identifier: GPL-3.0-or-later
#include "Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <system_error>

#include "SocketIo.h"

SimClock SimClock::at(int secondOfDay) {
    SimClock c;
    c.m_mode = Mode::Fixed;
    c.m_second = secondOfDay;
    return c;
}

SimClock SimClock::live() {
    SimClock c;
    c.m_mode = Mode::Live;
    return c;
}

SimClock SimClock::speed(double factor) {
    SimClock c;
    c.m_mode = Mode::Speed;
    c.m_factor = factor;
    c.m_start = std::chrono::steady_clock::now();
    return c;
}

// Accepts "HH:MM" or "HH:MM:SS", where each field must take exactly two characters. For example,
// "09:30" gives 34200, while "9:30" fails because only one character was read.
std::optional<int> SimClock::parseTime(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int n = 0;
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    while (n < 3) {
        const auto [next, ec] = std::from_chars(p, end, parts[n]);
        if (ec != std::errc() || next - p != 2) return std::nullopt;
        ++n;
        p = next;
        if (p == end) break;
        if (*p++ != ':') return std::nullopt;
    }
    // n < 2 rejects a lone field such as "09", and p != end rejects anything left over.
    if (p != end || n < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

int SimClock::secondOfDay() const {
    switch (m_mode) {
        case Mode::AfterClose:
        case Mode::Fixed:
            return m_second;
        case Mode::Live:
            // UTC seconds are shifted eight hours ahead, then reduced to the second within that
            // day.
            return static_cast<int>((std::time(nullptr) + 8 * 3600) % 86400);
        case Mode::Speed: {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            // The clock starts at session::kAuction and advances factor simulated seconds per real
            // second, stopping at kAfterClose. With factor 60, ten real seconds put it 600 seconds
            // past the auction.
            return static_cast<int>(std::min<double>(session::kAuction + elapsed * m_factor, Responder::kAfterClose));
        }
    }
    return m_second;
}

// stop() joins every client thread before the listening socket is closed.
TcpListener::~TcpListener() {
    stop();
    if (m_listener >= 0) ::close(m_listener);
}

Status TcpListener::listen(const std::string& address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return Status::error("not an IPv4 address: " + address);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A deep queue: many clients connecting at once wait in it instead of being refused.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listener, SOMAXCONN) != 0) {
        // errno is read before close(), which may overwrite it.
        const std::string reason = std::strerror(errno);
        ::close(m_listener);
        m_listener = -1;
        return Status::error("cannot listen on " + address + ":" + std::to_string(port) + ": " + reason);
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks a port; m_port receives the one actually bound.
    m_port = ntohs(addr.sin_port);
    return Status::ok();
}

// Only the first event and every hundredth after it are printed, so a storm of failures does not
// flood stderr.
void TcpListener::log(std::atomic<long>& count, const std::string& what) {
    const long n = ++count;
    // Plain stdio: this is said when no file is left, where nothing else should be needed.
    if (n == 1 || n % 100 == 0) std::fprintf(stderr, "tdxsim: %s (%ld so far)\n", what.c_str(), n);
}

// The caller must hold m_mutex. It returns true when it shut down a connection; with full set it
// evicts one even below kMostClients.
bool TcpListener::makeRoom(bool full) {
    // Threads of clients that have gone are joined here, so they do not pile up.
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->fd < 0) {
            it->thread.join();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
    if (!full && m_clients.size() < static_cast<std::size_t>(kMostClients)) return false;
    // The oldest active time marks the longest idle connection; entries already set to max() sort
    // last.
    const auto idlest = std::ranges::min_element(m_clients, {}, &Client::active);
    if (idlest == m_clients.end()) return false;
    ::shutdown(idlest->fd, SHUT_RDWR);  // its thread ends, closes it and marks it gone
    idlest->active = std::chrono::steady_clock::time_point::max();  // not chosen twice
    return true;
}

// Each request refreshes its connection's time, which is what makeRoom ranks by.
void TcpListener::active(int fd) {
    std::lock_guard lock(m_mutex);
    for (Client& c : m_clients)
        if (c.fd == fd) c.active = std::chrono::steady_clock::now();
}

bool TcpListener::run() {
    while (m_listener >= 0 && !m_stopping) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (m_stopping) break;
            // These errors concern only the one connection being accepted, so the loop simply
            // tries again.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // Out of files: the connection idle longest makes room for the next one.
                bool closed;
                {
                    std::lock_guard lock(m_mutex);
                    closed = makeRoom(true);
                    log(m_starved, std::to_string(m_clients.size()) + " connections open and no file for another (" +
                                       std::strerror(error) + "); the one idle longest is closed");
                }
                // After a close it retries almost at once; otherwise it waits longer for
                // descriptors to free up.
                std::this_thread::sleep_for(std::chrono::milliseconds(closed ? 1 : 100));
                continue;
            }
            std::fprintf(stderr, "tdxsim: cannot accept connections: %s\n", std::strerror(error));
            return false;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A connection idle that long is closed: its read (or a write to a client that never
        // reads) fails, and its thread ends.
        const timeval idle{m_idleSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
        // The lock covers the stop check, the eviction and the insertion, so stop() either sees
        // this client or the loop exits first.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            break;
        }
        if (makeRoom(false))
            log(m_crowded, std::to_string(kMostClients) + " connections open; the one idle longest is closed for a new one");
        // The entry is added before its thread starts, and the lock held here makes clientThread
        // wait to look it up until the insertion is complete.
        Client& client = m_clients.emplace_back(Client{fd, std::thread(), std::chrono::steady_clock::now()});
        try {
            client.thread = std::thread([this, fd] { clientThread(fd); });
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "tdxsim: cannot serve a new connection: %s\n", e.what());
            // The failed entry is the one just added at the back.
            m_clients.pop_back();
            ::close(fd);
        }
    }
    // A true result means the loop ended through stop() or a closed listener rather than an accept
    // error.
    return true;
}

// Shutting down the sockets unblocks accept and the client reads. The list is swapped out under
// the lock, but joined outside it, because each ending clientThread needs m_mutex.
void TcpListener::stop() {
    m_stopping = true;
    if (m_listener >= 0) ::shutdown(m_listener, SHUT_RDWR);
    std::list<Client> clients;
    {
        std::lock_guard lock(m_mutex);
        for (const Client& c : m_clients)
            if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
        clients.swap(m_clients);
    }
    for (Client& c : clients) c.thread.join();
}

// The fd is marked -1 and closed while the lock is held, so makeRoom and stop never shut down a
// descriptor number that is reused later.
void TcpListener::clientThread(int fd) {
    serveClient(fd);
    std::lock_guard lock(m_mutex);
    for (Client& c : m_clients)
        if (c.fd == fd) c.fd = -1;
    ::close(fd);
}

void Server::serveClient(int fd) {
    int replies = 0;
    for (;;) {
        Bytes request(10);
        if (!socketio::readExactly(fd, request.data(), 10).isOk()) break;
        // Bytes 6 and 7 of the header hold the body length, little-endian. For example, 0x1C 0x00
        // means 28 more bytes, 38 in all.
        request.resize(10 + (request[6] | (request[7] << 8)));
        if (!socketio::readExactly(fd, request.data() + 10, request.size() - 10).isOk()) break;
        active(fd);
        // A stalled server keeps reading but never replies.
        if (m_faults.stall) continue;
        // m_requests is a member shared by every connection, so swallow drops the Nth request
        // counted across them all.
        if (m_faults.swallow > 0 && ++m_requests == m_faults.swallow) continue;
        if (m_faults.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_faults.slowMs));
        // The clock is read again for each request, so live or sped-up clocks advance between
        // replies.
        Bytes reply = m_responder.reply(request, m_clock.secondOfDay());
        if (m_faults.wrongMagic) reply[0] ^= 0x01;
        // cutFrame sends the 16-byte header plus half the rest, then closes; a 116-byte reply is
        // cut to 66 bytes.
        const std::size_t length = m_faults.cutFrame ? 16 + (reply.size() - 16) / 2 : reply.size();
        if (!socketio::writeAll(fd, reply.data(), length).isOk() || m_faults.cutFrame) break;
        // replies counts only this connection's answers.
        if (m_faults.closeAfter > 0 && ++replies >= m_faults.closeAfter) break;
    }
}
