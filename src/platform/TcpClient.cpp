// SPDX-License-Identifier: GPL-3.0-or-later
#include "TcpClient.h"

#include "SocketIo.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Connects fd without blocking past the deadline; the socket is blocking again afterwards.
Status connectBefore(int fd, const sockaddr* address, socklen_t length,
                     std::chrono::steady_clock::time_point deadline) {
    // The old flags are kept so the socket is made blocking again once it has connected.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // A non-blocking connect either succeeds at once or fails with EINPROGRESS while the handshake
    // runs; any other error ends this address.
    if (::connect(fd, address, length) != 0) {
        if (errno != EINPROGRESS) return Status::error(lastError("connect"));
        for (;;) {
            // The time left is taken again on every pass, so retries after a signal or an empty
            // poll never run past the shared deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Status::error("connect: timed out");
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Status::error(lastError("poll"));
            if (ready == 0) continue;  // the deadline check above ends it
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) return Status::error(std::string("connect: ") + std::strerror(error));
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return Status::ok();
}
}  // namespace

// The descriptor is closed only here, when the last shared holder of the Connection lets go, never
// in shut().
TcpClient::Connection::~Connection() { ::close(m_fd); }

bool TcpClient::Connection::isOpen() const { return m_open.load(); }

void TcpClient::Connection::shut() {
    // exchange lets only the first caller shut the socket down, even when a reader thread and the
    // client shut it at the same moment.
    if (m_open.exchange(false)) ::shutdown(m_fd, SHUT_RDWR);
}

Status TcpClient::Connection::readExactly(std::uint8_t* to, std::size_t size) {
    if (!m_open.load()) return Status::error("connection closed");
    return socketio::readExactly(m_fd, to, size);
}

Status TcpClient::Connection::writeAll(const std::uint8_t* data, std::size_t size) {
    if (!m_open.load()) return Status::error("connection closed");
    return socketio::writeAll(m_fd, data, size);
}

TcpClient::~TcpClient() {
    if (m_connection) m_connection->shut();
}

Status TcpClient::connect() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return Status::error(host + ": " + ::gai_strerror(rc));
    // One deadline covers all addresses: with the default 5000 ms, a first address refused after
    // 100 ms leaves 4900 ms for the next.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    std::string why = "no address";
    int fd = -1;
    // The loop stops at the first address that connects, since fd then stays at 0 or above; why
    // keeps the last failure.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = lastError("socket");
            continue;
        }
        if (const Status connected = connectBefore(fd, a->ai_addr, a->ai_addrlen, deadline); !connected.isOk()) {
            why = connected.message();
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return Status::error(host + ":" + service + ": " + why);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // new rather than make_shared, because the Connection constructor is private to TcpClient.
    m_connection.reset(new Connection(fd));
    // onConnected runs after m_connection is set, so connected() is already true inside it.
    if (onConnected) onConnected();
    return Status::ok();
}

void TcpClient::disconnect() {
    if (!m_connection) return;
    // Shutting before dropping this reference wakes a reader that still holds the Connection,
    // whose descriptor stays open until it lets go.
    m_connection->shut();
    m_connection.reset();
    if (onDisconnected) onDisconnected();
}

Status TcpClient::closeWriteBuffer() {
    if (!connected()) return Status::error("not connected");
    const Status s = m_connection->writeAll(m_writeBuffer.data(), m_writeBuffer.size());
    // Cleared even when the write failed, so a later closeWriteBuffer never resends part of this
    // request.
    m_writeBuffer.clear();
    return s;
}
