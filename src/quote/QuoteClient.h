// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>

#include "GuiThread.h"
#include "QuoteProtocol.h"
#include "TcpClient.h"

// Guards every request queue of every client.
extern std::mutex MsgLock;

// The quote client: one TCP connection to a quote server, a queue of requests sent one
// at a time (Run, from a 100 ms timer), and a receive thread that hands each reply frame
// synchronously to the GUI thread, where it is decoded and the events are raised.
//
// Create, use and destroy it on the GUI thread, under a running Qt event loop. The
// destructor closes the connection and waits for the receive threads; it raises no
// events. OnDisConnected always runs on the GUI thread.
//
// A reply not complete replyTimeoutMs after its request was written counts as a lost
// connection: the client closes it, as for a wrong magic number, and OnDisConnected
// follows (the host reconnects from there); the lost request is not repeated.
class TTDXManager : public TDXDecodeEvents {
public:
    TTDXManager();
    ~TTDXManager();
    TTDXManager(const TTDXManager&) = delete;
    TTDXManager& operator=(const TTDXManager&) = delete;

    std::string Host = "127.0.0.1";
    int Port = 7709;
    int connectTimeoutMs = 5000;
    int replyTimeoutMs = 10000;

    // Opens the connection and starts its receive thread; true when connected already,
    // false when the server refuses or does not answer within connectTimeoutMs.
    bool Connect();
    // Why the last Connect failed (the system's reason), empty after one that succeeded.
    const std::string& connectError() const { return m_connectError; }
    void Disconnect();
    // Sends the next queued request when connected and no reply is outstanding.
    void Run();
    bool Connected() const { return IdTCPClient.connected(); }

    void Request_INITMARKET(std::uint32_t market);
    void Request_MINS(const std::string& code, std::uint32_t market, std::uint32_t day);
    void Request_DAYS(const std::string& code, std::uint32_t market, std::uint32_t start, std::uint32_t count);
    void Request_DEALS(const std::string& code, std::uint32_t market, std::uint32_t start, std::uint32_t count);
    void Request_PKDAT(const std::string& codes);
    // A past trading day's ticks (start counted back from its last trade, as today's) and
    // minute lines; date as yyyymmdd.
    void Request_HISTORY_DEALS(const std::string& code, std::uint32_t market, std::uint32_t date, std::uint32_t start,
                               std::uint32_t count);
    void Request_HISTORY_MINS(const std::string& code, std::uint32_t market, std::uint32_t date);

    // Appends the request unless an equal one is still pending, which keeps its place;
    // false (nothing queued) for a command the client cannot send.
    bool AddMsg(std::uint32_t command, const std::string& code, std::uint32_t market, std::uint32_t start,
                std::uint32_t count, std::uint32_t date = 0);
    bool PopMsg(TTDX_MSG& msg);
    void ClearMsgs();
    // Drops the pending requests of one command; returns how many.
    std::size_t RemoveMsgs(std::uint32_t command);
    std::vector<TTDX_MSG> PendingMsgs() const;

    bool Busy() const { return m_busy.load(); }
    const TTDX_MSG& CurMSG() const { return m_curMsg; }
    std::uint32_t StockCount[2] = {0, 0};

    // The receive thread's hand-over: the frame's header and body, on the GUI thread.
    // Clears Busy on every way out.
    void HandleInput(const std::uint8_t* header, const std::uint8_t* body, std::size_t length);
    // What Run does before it writes a request, without the socket: the next frame handed
    // over answers msg. For the framing fuzzer and tests.
    void SetRequestInFlight(const TTDX_MSG& msg);
    // Told after each frame has been handled, when the next request may go out.
    std::function<void()> onFrameHandled;
    // Told after each reply, with the request it answered and whether it came whole: a
    // damaged reply (see DecodeReply) delivers no day lines and no ticks. A frame that
    // repeats the previous one byte for byte for another request shows the stream out of
    // step with the requests: it is not decoded, and the connection is closed (as for a
    // lost reply), so no later reply answers the wrong request. A frame that arrives while
    // no request is in flight is dropped without a word; StrayFrames counts them.
    std::function<void(const TTDX_MSG& request, bool whole)> onReplyHandled;
    int StrayFrames() const { return m_strayFrames; }

    std::function<void()> OnConnected;
    std::function<void()> OnDisConnected;
    // pData points at RecvLen (frame length, 16-bit), followed by the frame itself.
    std::function<void(const std::uint8_t* pData)> OnReadData;
    std::function<void(int msg)> OnAfterReadData;
    // Declared for hosts that assign it; the client raises it on no path.
    std::function<void(const std::string& ErrMsg, int ErrCode, bool& boStopUnPacket)> OnErrorMessage;

private:
    struct ReceiveThread {
        std::thread thread;
        std::shared_ptr<TcpClient::Connection> connection;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void DoReadData();
    int UnPacket();
    Status Send(const Frame& frame);
    void Send_PK(const std::string& codes);
    void receiveLoop(std::shared_ptr<TcpClient::Connection> connection, std::shared_ptr<std::atomic<bool>> finished);
    void connectionLost(const std::shared_ptr<TcpClient::Connection>& connection);
    void reapThreads();
    void setBusy(bool busy);
    void replyTimedOut();

    TcpClient IdTCPClient;
#pragma pack(push, 1)
    struct {
        std::int16_t RecvLen = 0;
        std::uint8_t RecvBuf[kReplyHeaderSize + kBodyCapacity] = {};
    } m_frame;
#pragma pack(pop)
    std::size_t m_frameLength = kReplyHeaderSize;  // header and body of the frame in RecvBuf
    std::vector<std::uint8_t> m_body = std::vector<std::uint8_t>(kBodyCapacity);
    std::atomic<bool> m_busy{false};
    int m_strayFrames = 0;  // on the GUI thread
    std::string m_connectError;
    std::vector<std::uint8_t> m_lastFrame;  // the previous reply and its request
    TTDX_MSG m_lastAnswered;
    QTimer m_replyWatch;  // runs while a written request waits for its reply
    TTDX_MSG m_curMsg;
    std::deque<TTDX_MSG> m_queue;
    std::vector<ReceiveThread> m_threads;
    GuiHandover m_handover;
};
