// SPDX-License-Identifier: GPL-3.0-or-later
// The quote client against a real TCP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <stdexcept>

#include "../support/BlackHole.h"
#include "../support/ReplyFrames.h"
#include "../support/ScriptedServer.h"
#include "MessageBox.h"
#include "QuoteClient.h"

namespace {

const Bytes kEmptyTicks = replyFrame({0, 0, 0});

class QuoteClient : public ::testing::Test {
protected:
    void SetUp() override {
        TDXDirectories().clear();
        m_previousHook = setMessageBoxHook([this](const MessageBoxRequest& r) {
            messages.push_back(r.caption + ": " + r.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override { setMessageBoxHook(m_previousHook); }

    std::unique_ptr<TTDXManager> client(const ScriptedServer& server) {
        auto c = std::make_unique<TTDXManager>();
        c->Port = server.port();
        c->OnDisConnected = [this] { ++disconnects; };
        return c;
    }
    // Run until `count` requests reached the server and the last reply was decoded.
    static bool runUntil(TTDXManager& c, const ScriptedServer& s, std::size_t count) {
        return pumpUntil([&] {
            c.Run();
            return s.requests().size() >= count && !c.Busy();
        });
    }

    std::vector<std::string> messages;
    int disconnects = 0;

private:
    MessageBoxHook m_previousHook;
};

}  // namespace

TEST_F(QuoteClient, FramesGoOutOneAtATimeAsQueued) {
    ScriptedServer server([](ScriptedServer& s, const Bytes&) { s.reply(kEmptyTicks); });
    auto c = client(server);
    c->Request_DEALS("000630", 0, 4000, 6000);
    c->Request_DEALS("000630", 0, 2000, 4000);
    c->Request_PKDAT("600030SH,000630sz");
    c->Request_DEALS("000630", 0, 4000, 6000);  // still pending: keeps its place, once
    ASSERT_TRUE(c->Connect());
    EXPECT_TRUE(c->Connect());  // already connected: nothing new

    c->Run();
    EXPECT_TRUE(c->Busy());
    c->Run();  // a reply is outstanding: nothing is written
    EXPECT_EQ(c->PendingMsgs().size(), 2u);
    ASSERT_TRUE(runUntil(*c, server, 3));

    const auto got = server.requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], Frame_DEALS("000630", 0, 4000, 6000));
    EXPECT_EQ(got[1], Frame_DEALS("000630", 0, 2000, 4000));
    EXPECT_EQ(got[2], Frame_PK("600030SH,000630sz", TDXDirectories()));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(QuoteClient, DirectoryArrivesInBatchesPlainAndCompressed) {
    ScriptedServer server([](ScriptedServer& s, const Bytes& req) {
        const unsigned start = req[14] | (req[15] << 8);
        s.reply(start == 0 ? replyFrame(directoryBody(0, 1000), true) : replyFrame(directoryBody(1000, 437)));
    });
    auto c = client(server);
    int count = -1;
    c->OnDecodePacket_INITMARKET = [&](std::span<const TTDX_STOCKINFO> data, std::uint8_t market, int n) {
        count = n;
        EXPECT_EQ(market, 1);
        EXPECT_EQ(data.size(), 1437u);
    };
    std::vector<int> after;
    c->OnAfterReadData = [&](int msg) { after.push_back(msg); };
    ASSERT_TRUE(c->Connect());
    c->Request_INITMARKET(1);
    ASSERT_TRUE(pumpUntil([&] {
        c->Run();
        return count >= 0;
    }));
    EXPECT_EQ(count, 1437);
    EXPECT_EQ(c->StockCount[1], 1437u);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(after, (std::vector<int>{1104, 1104}));
    EXPECT_EQ(TDXDirectories().FindMarket("601436", ""), 1);
}

TEST_F(QuoteClient, WrongMagicClosesTheConnection) {
    ScriptedServer server([](ScriptedServer& s, const Bytes&) {
        Bytes bad = kEmptyTicks;
        bad[0] = 0x00;
        s.reply(bad);
    });
    auto c = client(server);
    ASSERT_TRUE(c->Connect());
    c->Request_DEALS("000001", 0, 0, 2000);
    c->Run();
    ASSERT_TRUE(pumpUntil([&] { return disconnects == 1; }));
    EXPECT_FALSE(c->Connected());
}

TEST_F(QuoteClient, EmptyFrameIsHandedOverAndClearsBusy) {
    ScriptedServer server([](ScriptedServer& s, const Bytes&) { s.reply(replyFrame({})); });
    auto c = client(server);
    int reads = 0, after = 0;
    std::int16_t recvLen = 0;
    c->OnReadData = [&](const std::uint8_t* p) {
        ++reads;
        std::memcpy(&recvLen, p, 2);
    };
    c->OnAfterReadData = [&](int msg) { after = msg; };
    ASSERT_TRUE(c->Connect());
    c->Request_MINS("000001", 0, 0);
    ASSERT_TRUE(runUntil(*c, server, 1));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(recvLen, 16);
    EXPECT_EQ(after, -1);
}

TEST_F(QuoteClient, ReconnectAfterLostReplyGoesOnWithTheNextRequest) {
    std::atomic<int> seen{0};
    ScriptedServer server([&](ScriptedServer& s, const Bytes&) {
        if (++seen > 1) s.reply(kEmptyTicks);  // the first reply is lost
    });
    auto c = client(server);
    ASSERT_TRUE(c->Connect());
    c->Request_DEALS("000001", 0, 0, 2000);
    c->Request_DEALS("000002", 0, 0, 2000);
    c->Run();
    ASSERT_TRUE(pumpUntil([&] { return seen == 1; }));
    c->Run();
    EXPECT_TRUE(c->Busy());

    c->Disconnect();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(c->Busy());
    c->Disconnect();  // not connected: no second event
    EXPECT_EQ(disconnects, 1);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(runUntil(*c, server, 2));
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], Frame_DEALS("000002", 0, 0, 2000));
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(QuoteClient, DestroyWhileAReplyIsHalfReceived) {
    std::atomic<bool> sent{false};
    ScriptedServer server([&](ScriptedServer& s, const Bytes&) {
        const Bytes frame = replyFrame(directoryBody(0, 100));
        s.reply(Bytes(frame.begin(), frame.begin() + 200));
        sent = true;
    });
    auto c = client(server);
    ASSERT_TRUE(c->Connect());
    c->Request_INITMARKET(0);
    c->Run();
    ASSERT_TRUE(pumpUntil([&] { return sent.load(); }));
    c.reset();  // must neither hang nor crash
    EXPECT_EQ(disconnects, 0);
}

TEST_F(QuoteClient, ConnectFailureIsSilent) {
    int port = 0;
    {
        ScriptedServer gone([](ScriptedServer&, const Bytes&) {});
        port = gone.port();
    }
    TTDXManager c;
    c.Port = port;
    EXPECT_FALSE(c.Connect());
    c.Run();  // not connected: nothing happens
    EXPECT_TRUE(messages.empty());
}

TEST(RequestQueue, ARequestAskedForAgainKeepsItsPlaceAndUnknownCommandsAreRefused) {
    // Every second the polling loop asks for the same requests again; with a slow server
    // those at the tail must not be pushed back behind the head for ever.
    TTDXManager c;
    for (const char* code : {"000001SZ", "600030SH", "000630SZ"}) EXPECT_TRUE(c.AddMsg(CMD_PKDAT, code, 0, 0, 0));
    TTDX_MSG first;
    ASSERT_TRUE(c.PopMsg(first));
    EXPECT_EQ(first.Code, "000001SZ");
    for (const char* code : {"000001SZ", "600030SH", "000630SZ"}) c.AddMsg(CMD_PKDAT, code, 0, 0, 0);
    std::vector<std::string> order;
    for (const TTDX_MSG& m : c.PendingMsgs()) order.push_back(m.Code);
    EXPECT_EQ(order, (std::vector<std::string>{"600030SH", "000630SZ", "000001SZ"}));

    EXPECT_TRUE(c.AddMsg(CMD_DEALS, "000630", 0, 2000, 4000));  // differs in Start only: both stay
    EXPECT_TRUE(c.AddMsg(CMD_DEALS, "000630", 0, 0, 2000));
    EXPECT_FALSE(c.AddMsg(9999, "000001", 0, 0, 0));  // Run could not send it and would wait for ever
    EXPECT_EQ(c.PendingMsgs().size(), 5u);
    EXPECT_EQ(c.RemoveMsgs(CMD_DEALS), 2u);
    EXPECT_EQ(c.PendingMsgs().size(), 3u);
}

TEST_F(QuoteClient, ALostReplyClosesTheConnectionAfterTheTimeOut) {
    std::atomic<int> seen{0};
    ScriptedServer server([&](ScriptedServer& s, const Bytes&) {
        if (++seen > 1) s.reply(kEmptyTicks);  // the first request is swallowed
    });
    auto c = client(server);
    c->replyTimeoutMs = 300;
    c->OnDisConnected = [&] {
        ++disconnects;
        c->Connect();  // as the main window reconnects
    };
    int decoded = 0;
    c->OnDecodePacket_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo>, int, int) { ++decoded; };
    ASSERT_TRUE(c->Connect());
    c->Request_DEALS("000001", 0, 0, 2000);
    c->Request_DEALS("000002", 0, 0, 2000);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(pumpUntil([&] {
        c->Run();
        return decoded == 1;
    }, 5000));
    EXPECT_GE(waited.elapsed(), 300);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(server.connections(), 2);
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 2u) << "the lost request is not repeated";
    EXPECT_EQ(got[1], Frame_DEALS("000002", 0, 0, 2000));
    EXPECT_FALSE(c->Busy());
}

TEST_F(QuoteClient, AHostThatDropsPacketsFailsTheConnectInTime) {
    BlackHole hole;
    TTDXManager c;
    c.Port = hole.port();
    c.connectTimeoutMs = 300;
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(c.Connect());
    EXPECT_GE(took.elapsed(), 250);
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_FALSE(c.Connected());
}

TEST_F(QuoteClient, AReplyBodyOfNearly64KibIsDecoded) {
    // 2000 trades and padding: 65,530 body bytes, where a 16-bit frame length would wrap.
    Bytes body;
    putU16(body, 2000);
    for (int i = 0; i < 2000; ++i) {
        putU16(body, 9 * 60 + 30);
        body.insert(body.end(), {static_cast<std::uint8_t>(i == 0 ? 0x28 : 0), 0x05, 0x01, 0x00, 0x00});
    }
    body.resize(65530, 0);
    ScriptedServer server([&](ScriptedServer& s, const Bytes&) { s.reply(replyFrame(body)); });
    auto c = client(server);
    std::size_t trades = 0;
    int after = 0;
    c->OnDecodePacket_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, int, int) {
        trades = d.size();
    };
    c->OnAfterReadData = [&](int msg) { after = msg; };
    ASSERT_TRUE(c->Connect());
    c->Request_DEALS("000001", 0, 0, 2000);
    ASSERT_TRUE(runUntil(*c, server, 1));
    EXPECT_EQ(trades, 2000u);
    EXPECT_EQ(after, 4037);
}

TEST_F(QuoteClient, AnErrorInAHandlerLeavesTheClientFree) {
    ScriptedServer server([](ScriptedServer& s, const Bytes&) { s.reply(kEmptyTicks); });
    auto c = client(server);
    int reads = 0;
    c->OnReadData = [&](const std::uint8_t*) {
        if (++reads == 1) throw std::runtime_error("handler failed");
    };
    ASSERT_TRUE(c->Connect());
    c->Request_DEALS("000001", 0, 0, 2000);
    c->Request_DEALS("000002", 0, 0, 2000);
    ASSERT_TRUE(runUntil(*c, server, 2));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(disconnects, 0);
}

// A server that sends a frame before any request and every reply twice: the frame nobody
// asked for is dropped, and a repeat taken for the next request's answer is refused as
// not whole, so no stock gets another's ticks.
TEST_F(QuoteClient, FramesNobodyAskedForAndRepeatedRepliesAreNeverAnswers) {
    // One trade a reply, at a minute of its own.
    const auto tick = [](int k) { return Bytes{1, 0, static_cast<std::uint8_t>(0x3A + k), 0x02, 0x81, 0x10, 0x05, 0x01, 0, 0}; };
    std::atomic<int> answered{0};
    ScriptedServer server([&](ScriptedServer& s, const Bytes&) {
        const Bytes body = tick(answered++);
        s.reply(replyFrame(body));
        s.reply(replyFrame(body));  // sent twice
    });
    auto c = client(server);
    std::vector<std::pair<std::string, bool>> handled;
    std::vector<std::string> booked;
    c->onReplyHandled = [&](const TTDX_MSG& m, bool whole) { handled.emplace_back(m.Code, whole); };
    c->OnDecodePacket_DEALS = [&](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo>, int, int) {
        booked.emplace_back(FixedText(info.Code, 6));
    };
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(pumpUntil([&] { return server.connections() == 1; }));
    server.reply(replyFrame(tick(9)));  // before any request
    ASSERT_TRUE(pumpUntil([&] { return c->StrayFrames() == 1; }));
    EXPECT_TRUE(handled.empty()) << "no request was in flight";
    // Each request goes out as soon as the previous reply is handled, so a repeat may be
    // in flight's answer: it is refused.
    c->onFrameHandled = [&] { c->Run(); };
    c->Request_DEALS("000001", 0, 0, 2000);
    c->Request_DEALS("600030", 1, 0, 2000);
    c->Request_DEALS("000630", 0, 0, 2000);
    pumpUntil([&] {
        c->Run();
        return disconnects > 0;
    });
    pumpFor(200);
    // The repeat came as the answer to 600030: refused, and the connection closed, so the
    // next reply (600030's own ticks) cannot be taken for 000630's.
    ASSERT_GE(handled.size(), 2u);
    EXPECT_EQ(handled[0], (std::pair<std::string, bool>{"000001", true}));
    EXPECT_EQ(handled[1], (std::pair<std::string, bool>{"600030", false}));
    EXPECT_EQ(booked, std::vector<std::string>{"000001"});
    EXPECT_EQ(disconnects, 1);
}
