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
#include "PackedNumbers.h"
#include "QuoteProtocol.h"
#include "SocketIo.h"

// A quote server that lies, for tests: a proxy on 127.0.0.1 in front of a real server
// (tdxsim) that passes requests on and damages the replies to one command as asked, or
// tells well-formed lies about a past day's ticks and day lines. Every client gets a
// connection of its own upstream; replies are sent uncompressed.
// What a lie is about (DamagingProxy's lies about a past day).
struct ProxyLie {
    std::uint32_t date = 0, movedTo = 0;
    std::string code;
    std::uint16_t market = 0;
};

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
        // Lies about a past day (CMD_HISTORY_DEALS requests, CMD_DAYS replies), each reply
        // well formed:
        OtherDate,       // the ticks of Lie::date sent for whatever date was asked
        OneStockForAll,  // Lie::code's ticks (market Lie::market) sent for every stock
        AlwaysFull,      // every tick window filled up to 2,000 trades at its last price
        HalfRecords,     // half of each tick window's trades, the count set to match
        BarMoved,        // the day line of Lie::date dated Lie::movedTo
        DropStock,       // the connection closed when Lie::code's ticks are asked for (any
                         // stock's, when it is empty)
    };
    using Lie = ProxyLie;
    using Bytes = std::vector<std::uint8_t>;

    DamagingProxy(int upstreamPort, std::uint16_t command, Damage damage, Lie lie = {})
        : m_upstream(upstreamPort), m_command(command), m_damage(damage), m_lie(std::move(lie)), m_listener(ListenOnLoopback(8)) {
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
    static std::uint32_t u32At(const Bytes& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    static void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    // The byte after the packed number at `at`.
    static std::size_t skipPacked(const Bytes& b, std::size_t at) {
        while (at < b.size() && (b[at++] & 0x80)) {
        }
        return at;
    }

    // A past day's tick request (cmd, date u32, market u16, code, start, count), rewritten as
    // the lie wants; false to hang up instead.
    bool lieInRequest(Bytes& request) const {
        if (request.size() < 28 || (request[10] | (request[11] << 8)) != CMD_HISTORY_DEALS) return true;
        const std::string code(request.begin() + 18, request.begin() + 24);
        if (m_damage == Damage::DropStock) return !m_lie.code.empty() && code != m_lie.code;
        if (m_damage == Damage::OtherDate) putU32(request, 12, m_lie.date);
        if (m_damage == Damage::OneStockForAll) {
            request[16] = static_cast<std::uint8_t>(m_lie.market);
            request[17] = 0;
            std::copy(m_lie.code.begin(), m_lie.code.end(), request.begin() + 18);
        }
        return true;
    }
    // A tick window (count, 4 bytes, then per trade a minute and four packed numbers: price
    // step, lots, side, 0) with its trades cut to half, or filled up to 2,000.
    static Bytes lieInTicks(Bytes body, bool half) {
        if (body.size() < 6) return body;
        const std::size_t n = body[0] | (body[1] << 8);
        std::vector<std::size_t> starts;
        std::size_t at = 6;
        for (std::size_t i = 0; i < n && at < body.size(); ++i) {
            starts.push_back(at);
            at = skipPacked(body, skipPacked(body, skipPacked(body, skipPacked(body, at + 2))));
        }
        std::size_t count = starts.size();
        if (half) {
            count /= 2;
            if (count < starts.size()) body.resize(starts[count]);
        } else {
            // The last price again (the first filler of an empty window names it whole:
            // 10 yuan), 100 lots each.
            for (bool first = count == 0; count < 2000; ++count, first = false) {
                body.push_back(0x84);
                body.push_back(0x03);  // 15:00
                AppendPacked(body, first ? 1000 : 0);
                AppendPacked(body, 100);
                AppendPacked(body, 0);
                AppendPacked(body, 0);
            }
        }
        body[0] = static_cast<std::uint8_t>(count & 0xFF);
        body[1] = static_cast<std::uint8_t>(count >> 8);
        return body;
    }
    // Day lines (count, then per day: date, four packed prices, packed lots, a float amount)
    // with one date changed.
    Bytes lieInDays(Bytes body) const {
        if (body.size() < 2) return body;
        const std::size_t n = body[0] | (body[1] << 8);
        std::size_t at = 2;
        for (std::size_t i = 0; i < n && at + 4 <= body.size(); ++i) {
            if (u32At(body, at) == m_lie.date) putU32(body, at, m_lie.movedTo);
            at += 4;
            for (int k = 0; k < 5; ++k) at = skipPacked(body, at);
            at += 4;
        }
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
            if (!lieInRequest(request)) break;
            send(up, request);
            Bytes reply;
            if (!readExactly(up, reply, 16) || !readExactly(up, reply, reply[12] | (reply[13] << 8))) break;
            const std::uint16_t command = request.size() >= 12 ? static_cast<std::uint16_t>(request[10] | (request[11] << 8)) : 0;
            if ((m_damage == Damage::AlwaysFull || m_damage == Damage::HalfRecords) && command == CMD_HISTORY_DEALS) {
                send(client, frame(reply, lieInTicks(bodyOf(reply), m_damage == Damage::HalfRecords)));
                continue;
            }
            if (m_damage == Damage::BarMoved && command == CMD_DAYS) {
                send(client, frame(reply, lieInDays(bodyOf(reply))));
                continue;
            }
            const bool target = command == m_command;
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
    Lie m_lie;
    LoopbackListener m_listener;
    std::atomic<int> m_damaged{0};
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::vector<std::thread> m_sessions;
    std::thread m_thread;
};
