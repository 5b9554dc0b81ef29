// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "LoopbackListener.h"
#include "SocketIo.h"

// A web server for tests on 127.0.0.1 that answers every request with one scripted
// response: a status and a body, optionally cut short (the connection closed after half
// the body while the length promised all of it) or stalled (headers, then nothing).
class HttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        bool cut = false;
        bool stall = false;
    };

    explicit HttpServer(Response response) : m_response(std::move(response)) {
        const LoopbackListener listener = ListenOnLoopback(8);
        m_listen = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/tikvane/gpdata.zip"; }
    int requests() const { return m_requests.load(); }

private:
    void serve() {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            char c;
            while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) request += c;
            ++m_requests;
            const Response& r = m_response;
            const std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: application/zip\r\n"
                                     "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
            const std::size_t sent = r.cut ? r.body.size() / 2 : r.stall ? 0 : r.body.size();
            const std::string out = head + r.body.substr(0, sent);
            (void)socketio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
            if (r.stall)
                for (int i = 0; i < 100 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    Response m_response;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
