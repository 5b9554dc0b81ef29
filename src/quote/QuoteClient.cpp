// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuoteClient.h"

#include <algorithm>
#include <cstring>

#include "MessageBox.h"
#include "PackedNumbers.h"
#include "ScopeExit.h"

std::mutex MsgLock;

TTDXManager::TTDXManager() {
    static std::once_flag bound;
    std::call_once(bound, [] { BindBufToDouble(); });
    IdTCPClient.onConnected = [this] {
        if (OnConnected) OnConnected();
    };
    IdTCPClient.onDisconnected = [this] {
        if (OnDisConnected) OnDisConnected();
    };
    m_replyWatch.setSingleShot(true);
    m_replyWatch.setTimerType(Qt::PreciseTimer);  // never before its time
    QObject::connect(&m_replyWatch, &QTimer::timeout, [this] { replyTimedOut(); });
}

TTDXManager::~TTDXManager() {
    m_handover.cancel();  // releases a receive thread waiting for the GUI thread
    IdTCPClient.onDisconnected = nullptr;
    IdTCPClient.disconnect();
    for (ReceiveThread& t : m_threads) {
        t.connection->shut();
        t.thread.join();
    }
    ClearMsgs();
}

bool TTDXManager::Connect() {
    if (IdTCPClient.connected()) return true;
    if (IdTCPClient.connection()) {
        // Found shut by the receive thread and not yet reported: report it first; the
        // handler may reconnect by itself.
        IdTCPClient.disconnect();
        if (IdTCPClient.connected()) return true;
    }
    setBusy(false);
    IdTCPClient.host = Host;
    IdTCPClient.port = Port;
    IdTCPClient.connectTimeoutMs = connectTimeoutMs;
    if (const Status connected = IdTCPClient.connect(); !connected.isOk()) {
        m_connectError = connected.message();
        return false;
    }
    m_connectError.clear();
    reapThreads();
    auto connection = IdTCPClient.connection();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_threads.push_back({std::thread([=, this] { receiveLoop(connection, finished); }), connection, finished});
    return true;
}

void TTDXManager::Disconnect() {
    IdTCPClient.disconnect();
    setBusy(false);
}

void TTDXManager::setBusy(bool busy) {
    m_busy = busy;
    if (busy) m_replyWatch.start(replyTimeoutMs);
    else m_replyWatch.stop();
}

void TTDXManager::replyTimedOut() {
    if (!m_busy) return;
    setBusy(false);
    IdTCPClient.disconnect();  // wakes the receive thread; OnDisConnected follows
}

void TTDXManager::reapThreads() {
    // Only threads that have ended are joined: one of an older connection may still wait
    // for this (the GUI) thread to take its last frame.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (!it->finished->load()) {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_threads.erase(it);
    }
}

void TTDXManager::receiveLoop(std::shared_ptr<TcpClient::Connection> connection,
                              std::shared_ptr<std::atomic<bool>> finished) {
    std::uint8_t header[kReplyHeaderSize];
    std::vector<std::uint8_t> data(kBodyCapacity);
    const ReadExactlyFn read = [&](std::uint8_t* to, std::size_t size) {
        return connection->readExactly(to, size).isOk();
    };
    while (connection->isOpen()) {
        std::size_t length = 0;
        if (ReadReplyFrame(read, header, data, length) != FrameRead::Complete) break;
        const bool handed = m_handover.runAndWait([&] {
            // A frame of a connection closed meanwhile is not an answer to CurMSG.
            if (IdTCPClient.connection() == connection) HandleInput(header, data.data(), length);
        });
        if (!handed) break;
    }
    connection->shut();
    m_handover.post([this, connection] { connectionLost(connection); });
    *finished = true;
}

void TTDXManager::connectionLost(const std::shared_ptr<TcpClient::Connection>& connection) {
    // A connection replaced meanwhile was reported when it was closed.
    if (IdTCPClient.connection() == connection) IdTCPClient.disconnect();
}

void TTDXManager::HandleInput(const std::uint8_t* header, const std::uint8_t* body, std::size_t length) {
    // A frame nobody asked for (before any request, or after the reply was in) is no
    // answer: taken as the next one, it would land in the wrong stock.
    if (!m_busy) {
        ++m_strayFrames;
        return;
    }
    m_replyWatch.stop();  // the reply is complete
    length = std::min(length, kBodyCapacity);
    std::memcpy(m_frame.RecvBuf, header, kReplyHeaderSize);
    std::memcpy(m_frame.RecvBuf + kReplyHeaderSize, body, length);
    // Wraps for bodies of 65,520 bytes or more: nothing here reads the length back from it.
    m_frame.RecvLen = static_cast<std::int16_t>(static_cast<std::uint16_t>(length + kReplyHeaderSize));
    m_frameLength = kReplyHeaderSize + length;
    try {
        DoReadData();
    } catch (...) {
        // An error escaping a handler ends this frame only.
    }
    if (onFrameHandled) onFrameHandled();
}

void TTDXManager::SetRequestInFlight(const TTDX_MSG& msg) {
    m_curMsg = msg;
    setBusy(true);
}

void TTDXManager::DoReadData() {
    try {
        if (OnReadData) OnReadData(reinterpret_cast<const std::uint8_t*>(&m_frame));
    } catch (...) {
        setBusy(false);  // the frame goes undecoded, and the next request may go out
        throw;
    }
    // UnPacket clears Busy on its every way out; afterwards a handler may send again.
    const int result = UnPacket();
    if (OnAfterReadData) OnAfterReadData(result);
}

int TTDXManager::UnPacket() {
    const TTDX_MSG answered = m_curMsg;
    bool whole = false;
    const ScopeExit clearBusy([&] {
        setBusy(false);
        if (onReplyHandled) onReplyHandled(answered, whole);
    });
    // A frame equal to the previous one, for another request, is a reply sent twice, when
    // it holds records (two answers of nothing may well be equal).
    const std::span<const std::uint8_t> frame(m_frame.RecvBuf, m_frameLength);
    const bool repeated = !(answered == m_lastAnswered) && HoldsRecords(frame, answered.MsgType) &&
                          std::ranges::equal(frame, m_lastFrame);
    m_lastAnswered = answered;
    m_lastFrame.assign(frame.begin(), frame.end());
    if (repeated) {
        // The stream is out of step with the requests: every later reply would answer the
        // wrong one. A new connection starts in step; the request in flight is lost.
        m_lastFrame.clear();
        IdTCPClient.disconnect();
        return -1;
    }
    ReplyContext context{TDXDirectories(), StockCount, *this,
                         [this](const TTDX_MSG& m) { AddMsg(m.MsgType, m.Code, m.Market, m.Start, m.Count); },
                         m_body};
    const int result = DecodeReply(frame, answered, context);
    whole = context.whole;
    return result;
}

void TTDXManager::Run() {
    int marker = 0;
    if (!IdTCPClient.connected()) return;
    marker = 1;
    TTDX_MSG msg;
    if (!PopMsg(msg)) return;
    marker = 2;
    SetRequestInFlight(msg);
    marker = static_cast<int>(msg.MsgType);
    Status sent = Status::ok();
    switch (msg.MsgType) {
        case CMD_INITMARKET: sent = Send(Frame_INITMARKET(msg.Market, msg.Start)); break;
        case CMD_MINS: sent = Send(Frame_MINS(msg.Code, msg.Market, msg.Start)); break;
        case CMD_DAYS: sent = Send(Frame_DAYS(msg.Code, msg.Market, msg.Start, msg.Count)); break;
        case CMD_DEALS: sent = Send(Frame_DEALS(msg.Code, msg.Market, msg.Start, msg.Count)); break;
        case CMD_HISTORY_DEALS: sent = Send(Frame_HISTORY_DEALS(msg.Code, msg.Market, msg.Date, msg.Start, msg.Count)); break;
        case CMD_HISTORY_MINS: sent = Send(Frame_HISTORY_MINS(msg.Code, msg.Market, msg.Date)); break;
        case CMD_PKDAT:
            marker = 3;
            Send_PK(msg.Code);
            marker = 4;
            break;
        default: setBusy(false); break;  // never queued: AddMsg refuses other commands
    }
    if (!sent.isOk()) showMessageBox({"TTDXManager.Run", std::to_string(marker) + " ->" + sent.message()});
}

Status TTDXManager::Send(const Frame& frame) {
    IdTCPClient.openWriteBuffer();
    IdTCPClient.write(frame);
    return IdTCPClient.closeWriteBuffer();
}

void TTDXManager::Send_PK(const std::string& codes) {
    // The frame is built whole before the buffer is sent, so a failure is always the
    // write at the end, after the last entry (marker 4).
    const Status sent = Send(Frame_PK(codes, TDXDirectories()));
    if (!sent.isOk()) showMessageBox({"TTDXManager.Send_PK", "4 ->" + sent.message()});
}

void TTDXManager::Request_INITMARKET(std::uint32_t market) {
    if (market <= 1) StockCount[market] = 0;
    AddMsg(CMD_INITMARKET, "", market, 0, 0);
}

void TTDXManager::Request_MINS(const std::string& code, std::uint32_t market, std::uint32_t day) {
    AddMsg(CMD_MINS, code, market, day, 0);
}

void TTDXManager::Request_DAYS(const std::string& code, std::uint32_t market, std::uint32_t start, std::uint32_t count) {
    AddMsg(CMD_DAYS, code, market, start, count);
}

void TTDXManager::Request_DEALS(const std::string& code, std::uint32_t market, std::uint32_t start,
                                std::uint32_t count) {
    AddMsg(CMD_DEALS, code, market, start, count);
}

void TTDXManager::Request_PKDAT(const std::string& codes) { AddMsg(CMD_PKDAT, codes, 0, 0, 0); }

void TTDXManager::Request_HISTORY_DEALS(const std::string& code, std::uint32_t market, std::uint32_t date,
                                        std::uint32_t start, std::uint32_t count) {
    AddMsg(CMD_HISTORY_DEALS, code, market, start, count, date);
}

void TTDXManager::Request_HISTORY_MINS(const std::string& code, std::uint32_t market, std::uint32_t date) {
    AddMsg(CMD_HISTORY_MINS, code, market, 0, 0, date);
}

bool TTDXManager::AddMsg(std::uint32_t command, const std::string& code, std::uint32_t market, std::uint32_t start,
                         std::uint32_t count, std::uint32_t date) {
    if (!IsKnownCommand(command)) return false;
    TTDX_MSG msg{command, code, market, start, count, date};
    std::lock_guard lock(MsgLock);
    // A request asked for again keeps its place: moving it to the tail would let the
    // requests queued every second before it starve it behind a slow server.
    if (std::find(m_queue.begin(), m_queue.end(), msg) == m_queue.end()) m_queue.push_back(std::move(msg));
    return true;
}

bool TTDXManager::PopMsg(TTDX_MSG& msg) {
    std::lock_guard lock(MsgLock);
    if (m_busy || m_queue.empty()) return false;
    msg = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void TTDXManager::ClearMsgs() {
    std::lock_guard lock(MsgLock);
    m_queue.clear();
}

std::size_t TTDXManager::RemoveMsgs(std::uint32_t command) {
    std::lock_guard lock(MsgLock);
    return std::erase_if(m_queue, [command](const TTDX_MSG& m) { return m.MsgType == command; });
}

std::vector<TTDX_MSG> TTDXManager::PendingMsgs() const {
    std::lock_guard lock(MsgLock);
    return {m_queue.begin(), m_queue.end()};
}
