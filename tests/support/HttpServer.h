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
// the body while the length promised all of it), stalled (headers, then nothing), endless
// (chunks of zeros until the client gives up), dripped (a byte every dripMs) or announced
// longer than it is.
class HttpServer {
public:
    struct Response {
        int status = 200;
        std::string body{};
        bool cut = false;
        bool stall = false;
        bool endless = false;
        int dripMs = 0;
        std::size_t announced = 0;  // a Content-Length other than the body's, when not 0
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
            const auto send = [&](std::string_view bytes) {
                return socketio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).isOk();
            };
            const std::string length = r.endless ? "Transfer-Encoding: chunked"
                                                 : "Content-Length: " + std::to_string(r.announced ? r.announced : r.body.size());
            send("HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: application/zip\r\n" + length +
                 "\r\nConnection: close\r\n\r\n");
            if (r.endless) {
                const std::string chunk = "10000\r\n" + std::string(0x10000, '\0') + "\r\n";
                while (!m_stop && send(chunk)) {
                }
            } else if (r.dripMs > 0) {
                for (std::size_t i = 0; i < r.body.size() && !m_stop && send(r.body.substr(i, 1)); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(r.dripMs));
            } else {
                send(r.body.substr(0, r.cut ? r.body.size() / 2 : r.stall ? 0 : r.body.size()));
            }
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
