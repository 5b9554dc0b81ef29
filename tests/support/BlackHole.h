// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "LoopbackListener.h"

// A host that drops packets, on 127.0.0.1: a listening socket whose backlog is full and
// which never accepts, so the system drops further connection attempts and a connect
// waits as for a host that does not answer.
class BlackHole {
public:
    BlackHole() {
        const LoopbackListener listener = ListenOnLoopback(0);
        m_listen = listener.fd;
        m_port = listener.port;
        sockaddr_in addr = listener.address;
        // Fill the backlog until an attempt is left waiting.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) break;
        }
    }
    ~BlackHole() {
        for (const int fd : m_fillers) ::close(fd);
        ::close(m_listen);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};
