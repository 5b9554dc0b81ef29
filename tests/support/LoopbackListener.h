// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

// A listening TCP socket on 127.0.0.1 at a port the system picks, for the test servers.
struct LoopbackListener {
    int fd = -1;
    int port = 0;
    sockaddr_in address{};  // where clients connect
};

inline LoopbackListener ListenOnLoopback(int backlog) {
    LoopbackListener l;
    l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    l.address.sin_family = AF_INET;
    l.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(l.fd, reinterpret_cast<sockaddr*>(&l.address), sizeof l.address);
    ::listen(l.fd, backlog);
    socklen_t len = sizeof l.address;
    ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&l.address), &len);
    l.port = ntohs(l.address.sin_port);
    return l;
}
