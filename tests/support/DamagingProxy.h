// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"
#include "SocketIo.h"

// A quote server that lies, for tests: a proxy on 127.0.0.1 in front of a real server
// (tdxsim) that passes requests on and damages the replies to one command as asked. Every
// client gets a connection of its own upstream; replies are sent uncompressed.
class DamagingProxy {
public:
    enum class Damage {
        None,
        FalseCount,     // the count claims 65,535 records over the body as it is
        TinyBody,       // a body of 14 bytes
        CutBody,        // the body cut in half, its count kept
        Twice,          // every reply sent twice
        OneBehind,      // each request answered with the previous request's reply
        FrameFirst,     // a frame nobody asked for just ahead of the first reply
        FrameAfter,     // after each reply a frame nobody asked for
    };
    using Bytes = std::vector<std::uint8_t>;

    DamagingProxy(int upstreamPort, std::uint16_t command, Damage damage)
        : m_upstream(upstreamPort), m_command(command), m_damage(damage), m_listener(ListenOnLoopback(8)) {
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_listener.fd, nullptr, nullptr);
                if (client < 0) return;
                std::lock_guard lock(m_mutex);
                m_clients.push_back(client);
                m_sessions.emplace_back([this, client] { serve(client); });
            }
        });
    }
    ~DamagingProxy() {
        ::shutdown(m_listener.fd, SHUT_RDWR);
        m_thread.join();
        {
            std::lock_guard lock(m_mutex);
            for (const int fd : m_clients) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_sessions) t.join();
        for (const int fd : m_clients) ::close(fd);
        ::close(m_listener.fd);
    }
    int port() const { return m_listener.port; }
    int damaged() const { return m_damaged.load(); }

private:
    static bool readExactly(int fd, Bytes& out, std::size_t n) {
        const std::size_t at = out.size();
        out.resize(at + n);
        return n == 0 || socketio::readExactly(fd, out.data() + at, n).isOk();
    }
    static void send(int fd, const Bytes& b) { (void)socketio::writeAll(fd, b.data(), b.size()); }

    // A reply frame with this body, uncompressed, the header's other bytes kept.
    static Bytes frame(const Bytes& header, const Bytes& body) {
        Bytes out(16 + body.size());
        std::copy_n(header.begin(), 16, out.begin());
        std::copy(body.begin(), body.end(), out.begin() + 16);
        out[4] &= static_cast<std::uint8_t>(~0x10);
        out[12] = out[14] = static_cast<std::uint8_t>(body.size() & 0xFF);
        out[13] = out[15] = static_cast<std::uint8_t>(body.size() >> 8);
        return out;
    }
    static Bytes bodyOf(const Bytes& reply) {
        const std::size_t wire = reply[12] | (reply[13] << 8), unpacked = reply[14] | (reply[15] << 8);
        if (!(reply[4] & 0x10)) return Bytes(reply.begin() + 16, reply.begin() + 16 + static_cast<long>(wire));
        Bytes body(unpacked);
        uLongf length = static_cast<uLongf>(unpacked);
        ::uncompress(body.data(), &length, reply.data() + 16, static_cast<uLong>(wire));
        body.resize(length);
        return body;
    }
    // A day-line-like frame nobody asked for: a count of one and a record's worth of bytes.
    static Bytes stray(const Bytes& header) { return frame(header, Bytes{1, 0, 0x9A, 0xBB, 0x34, 0x01, 0x44, 0x05, 0x02, 0x07, 0x01}); }

    void serve(int client) {
        const int up = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(m_upstream));
        if (::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(up);
            return;
        }
        Bytes previous;  // the last damaged command's reply, for OneBehind
        bool first = true;
        for (;;) {
            Bytes request;
            if (!readExactly(client, request, 10) || !readExactly(client, request, request[6] | (request[7] << 8))) break;
            send(up, request);
            Bytes reply;
            if (!readExactly(up, reply, 16) || !readExactly(up, reply, reply[12] | (reply[13] << 8))) break;
            const bool target = request.size() >= 12 && (request[10] | (request[11] << 8)) == m_command;
            if (first && m_damage == Damage::FrameFirst) send(client, stray(reply));
            first = false;
            if (!target || m_damage == Damage::None || m_damage == Damage::FrameFirst) {
                send(client, reply);
                continue;
            }
            ++m_damaged;
            Bytes body = bodyOf(reply);
            switch (m_damage) {
                case Damage::FalseCount:
                    if (body.size() >= 2) body[0] = body[1] = 0xFF;
                    send(client, frame(reply, body));
                    break;
                case Damage::TinyBody:
                    body.resize(std::min<std::size_t>(body.size(), 14));
                    send(client, frame(reply, body));
                    break;
                case Damage::CutBody:
                    body.resize(body.size() / 2);
                    send(client, frame(reply, body));
                    break;
                case Damage::Twice:
                    send(client, reply);
                    send(client, reply);
                    break;
                case Damage::OneBehind:
                    send(client, previous.empty() ? reply : previous);
                    previous = reply;
                    break;
                case Damage::FrameAfter:
                    send(client, reply);
                    send(client, stray(reply));
                    break;
                default:
                    send(client, reply);
            }
        }
        ::close(up);
        ::shutdown(client, SHUT_RDWR);
    }

    int m_upstream;
    std::uint16_t m_command;
    Damage m_damage;
    LoopbackListener m_listener;
    std::atomic<int> m_damaged{0};
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::vector<std::thread> m_sessions;
    std::thread m_thread;
};
