// SPDX-License-Identifier: GPL-3.0-or-later
// The quote client against the real tdxsim program: a healthy server, and each fault mode.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <thread>

#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "QuoteClient.h"
#include "ReplyRecords.h"
#include "Responder.h"
#include "SocketIo.h"

namespace {

// Sends raw request frames one after the other and collects the replies' bytes.
std::vector<Bytes> exchange(int port, const std::vector<Frame>& requests) {
    // Each request waits for its whole reply before the next goes out; the first failed write or
    // read ends the loop, so a result shorter than the request list means the exchange broke off.
    // The socket is closed on every path, a failed connect included, which yields no replies at
    // all.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<Bytes> replies;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        for (const Frame& request : requests) {
            Bytes reply(16);
            if (!socketio::writeAll(fd, request.data(), request.size()).isOk() ||
                !socketio::readExactly(fd, reply.data(), 16).isOk())
                break;
            // The reply header is 16 bytes and bytes 12 and 13 hold the length of what follows,
            // low byte first: 0x10 and 0x02 give 16 + 528 = 544 bytes in all.
            reply.resize(16 + (reply[12] | (reply[13] << 8)));
            if (!socketio::readExactly(fd, reply.data() + 16, reply.size() - 16).isOk()) break;
            replies.push_back(std::move(reply));
        }
    }
    ::close(fd);
    return replies;
}

// A client whose events are counted, and which asks for both directories.
struct WatchedClient {
    TTDXManager client;
    // Indexed by market & 1; -1 until that market's directory callback has reported its count,
    // which is how the tests tell a finished directory.
    int directories[2] = {-1, -1};
    int batches = 0;
    int losses = 0;

    explicit WatchedClient(int port) {
        // The directory store is shared by every client in the program, so it is emptied first; a
        // name left by an earlier test could otherwise satisfy a lookup such as StockName.
        TDXDirectories().clear();
        client.Port = port;
        client.OnDecodePacket_INITMARKET = [this](std::span<const TTDX_STOCKINFO>, std::uint8_t market, int n) {
            directories[market & 1] = n;
        };
        client.OnAfterReadData = [this](int) { ++batches; };
        client.OnDisConnected = [this] { ++losses; };
    }
    // Runs the queue like the client's 100 ms timer, but without the wait; nothing more
    // is sent once `done` holds.
    bool runUntil(const std::function<bool()>& done, int ms) {
        // Run() is called only on passes where done() is still false, so once the condition holds
        // no further queued request goes out; the result is whether done held before ms ran out.
        return pumpUntil([&] {
            if (done()) return true;
            client.Run();
            return false;
        }, ms);
    }
};

}  // namespace

TEST(TdxsimClient, DecodesADayThatAgreesWithTheGroundTruth) {
    // The server stops its day at 14:30, the same time the ground truth is asked for below, so
    // both end at the same trade.
    TdxsimProcess server({QStringLiteral("--at"), QStringLiteral("14:30")});
    ASSERT_GT(server.port(), 0);
    const SyntheticMarket expected(1, 20261211);
    WatchedClient w(server.port());
    ASSERT_TRUE(w.client.Connect());
    w.client.Request_INITMARKET(0);
    w.client.Request_INITMARKET(1);
    ASSERT_TRUE(w.runUntil([&] { return w.directories[0] >= 0 && w.directories[1] >= 0; }, 60000));
    EXPECT_EQ(w.directories[0], static_cast<int>(expected.directory(0).size()));
    EXPECT_EQ(w.directories[1], static_cast<int>(expected.directory(1).size()));
    EXPECT_GE(w.batches, 6) << "more than one batch per market";
    EXPECT_EQ(TDXDirectories().StockName("600489", 1), "中金黄金");

    std::vector<TTDX_DEALInfo> deals;
    int tickReplies = 0;
    w.client.OnDecodePacket_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, int, int) {
        deals.insert(deals.end(), d.begin(), d.end());
        ++tickReplies;
    };
    TTDX_PKDAT snapshot{};
    w.client.OnDecodePacket_PKDAT = [&](std::span<const TTDX_PKDAT> d, int) {
        if (!d.empty()) snapshot = d[0];
    };
    std::vector<TTDX_MIN> minutes;
    w.client.OnDecodePacket_MINS = [&](TCallBackStockInfo&, std::span<const TTDX_MIN> d, int, int) {
        minutes.assign(d.begin(), d.end());
    };
    std::vector<TTDX_DAYInfo> days;
    w.client.OnDecodePacket_DAYS = [&](TCallBackStockInfo&, std::span<const TTDX_DAYInfo> d, int, int) {
        days.assign(d.begin(), d.end());
    };
    // The trades of the three replies, appended in the order they are decoded, must equal the last
    // 6000 ground-truth trades in time order, which the loop below checks one by one.
    w.client.Request_DEALS("600489", 1, 4000, 6000);
    w.client.Request_DEALS("600489", 1, 2000, 4000);
    w.client.Request_DEALS("600489", 1, 0, 2000);
    w.client.Request_PKDAT("600489SH");
    w.client.Request_MINS("600489SH", 1, 0);
    w.client.Request_DAYS("600489SH", 1, 0, 100);
    ASSERT_TRUE(w.runUntil([&] { return tickReplies == 3 && !days.empty(); }, 60000));

    const std::vector<GroundTruthTrade> truth = groundTruth("600489", "14:30");
    ASSERT_GT(truth.size(), 6000u);
    ASSERT_EQ(deals.size(), 6000u);
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const GroundTruthTrade& t = truth[truth.size() - 6000 + i];
        // Ticks carry only the minute of the day: 14:29:59 is 52199 s, giving 869.
        ASSERT_EQ(+deals[i].Time, t.second / 60) << i;
        ASSERT_EQ(+deals[i].Price, t.price) << i;
        ASSERT_EQ(+deals[i].Volume, t.volume) << i;
        ASSERT_EQ(+deals[i].Num, t.num) << i;
        ASSERT_EQ(+deals[i].Side, t.side) << i;
    }
    // Side -1 sums every trade; otherwise only trades of that side count, so side 0 should give
    // the outer volume and side 1 the inner, while any other side counts only in the total.
    const auto volumeOf = [&](int side) {
        return std::accumulate(truth.begin(), truth.end(), std::int64_t{0}, [&](std::int64_t v, const GroundTruthTrade& t) {
            return v + (side < 0 || t.side == side ? t.volume : 0);
        });
    };
    EXPECT_EQ(+snapshot.Volume, volumeOf(-1));
    EXPECT_EQ(+snapshot.OuterVolume, volumeOf(0));
    EXPECT_EQ(+snapshot.InnerVolume, volumeOf(1));
    // The last trade's price in thousandths, e.g. 10500, becomes 10.5 for the float comparison.
    EXPECT_FLOAT_EQ(snapshot.Price, static_cast<float>(truth.back().price / 1000.0));

    ASSERT_EQ(minutes.size(), 211u) << "the minutes begun by 14:30";
    EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), std::int64_t{0},
                              [](std::int64_t v, const TTDX_MIN& m) { return v + m.Volume; }),
              snapshot.Volume);
    ASSERT_EQ(days.size(), 100u);
    // The newest daily bar is the sample date itself, so its close and volume must match the
    // snapshot taken at the same moment.
    EXPECT_EQ(+days.back().Date, 20261211u);
    EXPECT_FLOAT_EQ(days.back().Close, snapshot.Price);
    EXPECT_EQ(+days.back().Volume, +snapshot.Volume);
}

TEST(TdxsimClient, TwoRunsServeTheSameBytes) {
    const MarketDirectories none;
    const std::vector<Frame> requests = {
        Frame_INITMARKET(0, 1000),        Frame_PK("999999SH,000300SH,399001SZ,600030SH,000630SZ", none),
        Frame_MINS("002155", 0, 0),       Frame_DAYS("999999", 1, 0, 100),
        Frame_DEALS("600111", 1, 0, 2000),
    };
    // Both runs get the same seed and time, so their replies are expected to match byte for byte.
    const QStringList args{QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--at"), QStringLiteral("13:45")};
    TdxsimProcess a(args), b(args);
    // Two clients of one run at the same time, and a client of another run.
    std::vector<Bytes> second;
    // One client runs on another thread while this thread runs the second, so the two connections
    // to a overlap.
    std::thread other([&] { second = exchange(a.port(), requests); });
    const std::vector<Bytes> first = exchange(a.port(), requests);
    other.join();
    // Without this check, two exchanges that both broke off at once would compare equal as empty
    // vectors.
    ASSERT_EQ(first.size(), requests.size());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, exchange(b.port(), requests));
}

// Each fault mode: the client neither crashes nor blocks the GUI thread, and behaves as
// with a real server that does the same.
TEST(TdxsimClient, SurvivesEveryFaultMode) {
    // connectionLost says whether the mode is expected to make the server drop the connection;
    // only --stall is expected to leave it open with no answer.
    struct Case {
        const char* option;
        const char* value;
        bool connectionLost;
    } cases[] = {
        {"--wrong-magic", nullptr, true},
        {"--cut-frame", nullptr, true},
        {"--close-after", "2", true},
        {"--stall", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        QStringList args{QString::fromLatin1(c.option)};
        if (c.value) args << QString::fromLatin1(c.value);
        TdxsimProcess server(args);
        ASSERT_GT(server.port(), 0);
        WatchedClient w(server.port());
        ASSERT_TRUE(w.client.Connect());
        w.client.Request_INITMARKET(0);
        int pumps = 0;
        // ++pumps is always nonzero, so each pass is counted before losses is checked; the wait is
        // 5 s where a loss is expected and 0.5 s for the stall, where it is expected to run out.
        const bool lost = w.runUntil([&] { return ++pumps && w.losses > 0; }, c.connectionLost ? 5000 : 500);
        EXPECT_EQ(lost, c.connectionLost);
        // Another 200 ms of passes after the outcome, so a late second loss or a finished
        // directory would still show in the checks below.
        w.runUntil([] { return false; }, 200);  // nothing more happens
        EXPECT_EQ(w.directories[0], -1) << "the directory is never complete";
        EXPECT_EQ(w.client.Connected(), !c.connectionLost);
        EXPECT_EQ(w.losses, c.connectionLost ? 1 : 0);
        if (!c.connectionLost) {
            // pumpUntil sleeps 1 ms each pass, so 500 ms allows at most about 500 passes; more
            // than 100 shows the client's waiting did not hold the loop up.
            EXPECT_GT(pumps, 100) << "the GUI thread kept running";
            EXPECT_TRUE(w.client.Busy()) << "still waiting for the answer";
            // Disconnecting must end the busy state even though no answer came.
            w.client.Disconnect();
            EXPECT_FALSE(w.client.Busy());
        }
    }
}

TEST(TdxsimClient, PicksUpAnInitialisationAfterTheServerHungUp) {
    TdxsimProcess server({QStringLiteral("--close-after"), QStringLiteral("2")});
    WatchedClient w(server.port());
    ASSERT_TRUE(w.client.Connect());
    w.client.Request_INITMARKET(0);
    // The first batch brings 2000 stocks; the loss is then awaited with plain pumpUntil, without
    // calling Run, so the continuation stays queued and unsent.
    ASSERT_TRUE(w.runUntil([&] { return w.client.StockCount[0] == 2000; }, 60000));
    ASSERT_TRUE(pumpUntil([&] { return w.losses > 0; }));
    // The continuation queued before the loss goes out on the new connection.
    ASSERT_EQ(w.client.PendingMsgs().size(), 1u);
    // The same client reconnects, and the final count must equal the full directory of the locally
    // built market, so the queued continuation was answered on the new connection.
    ASSERT_TRUE(w.client.Connect());
    ASSERT_TRUE(w.runUntil([&] { return w.directories[0] >= 0; }, 60000));
    EXPECT_EQ(w.directories[0], static_cast<int>(SyntheticMarket(1, 20261211).directory(0).size()));
}

TEST(TdxsimClient, WaitsForASlowServerWithoutBlocking) {
    TdxsimProcess server({QStringLiteral("--slow"), QStringLiteral("300")});
    WatchedClient w(server.port());
    ASSERT_TRUE(w.client.Connect());
    w.client.Request_INITMARKET(1);
    QElapsedTimer timer;
    timer.start();
    int pumpsWhileBusy = 0;
    ASSERT_TRUE(w.runUntil([&] {
        // Busy() converts to 0 or 1, so this counts only the passes made while a request was
        // outstanding; more than 300 shows the loop kept turning during the slow answers.
        pumpsWhileBusy += w.client.Busy();
        return w.directories[1] >= 0;
    }, 60000));
    EXPECT_GE(timer.elapsed(), 3 * 300) << "three batches, each answered late";
    EXPECT_GT(pumpsWhileBusy, 300);
    EXPECT_EQ(w.losses, 0);
}

// A past trading day asked for by date: its ticks are tdxsim's ground truth of that date,
// and its ticks, minute lines and day line agree with each other. A day without trading
// is answered with nothing.
TEST(TdxsimClient, APastDaysTicksMinutesAndDayLineAgree) {
    TdxsimProcess server({QStringLiteral("--at"), QStringLiteral("14:30")});
    ASSERT_GT(server.port(), 0);
    const SyntheticMarket market(1, 20261211);
    // The oldest day of the history, ten years back; and a day before it.
    const std::uint32_t date = market.historyDates().front();
    ASSERT_LT(date, 20170101u);
    const std::uint32_t forgotten = 20100104;
    // The busiest stock of that day, so that its ticks take several windows.
    const Security* busy = nullptr;
    std::size_t most = 0;
    // Only stocks of market 0 are scanned and ties keep the first found; if none has trades, most
    // stays 0 and the assertion below stops the test before busy is used.
    for (const Security& s : market.securities(0))
        if (s.kind == SecurityKind::Stock)
            if (const std::size_t n = market.tradesOn(s, date).size(); n > most) {
                most = n;
                busy = &s;
            }
    // More than 4000 trades needs at least three windows of 2000, so the paging below is
    // exercised.
    ASSERT_GT(most, 4000u);
    const std::vector<GroundTruthTrade> truth =
        groundTruth((busy->code + "SZ").c_str(), "15:30", QString::number(date).toLatin1().constData());
    ASSERT_EQ(truth.size(), most);

    WatchedClient w(server.port());
    ASSERT_TRUE(w.client.Connect());
    std::vector<TTDX_DEALInfo> ticks;
    bool lastWindow = false;
    std::uint32_t start = 0;
    w.client.OnDecodePacket_HISTORY_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, std::uint32_t day, int) {
        EXPECT_EQ(day, date);
        // Each window goes in front of the ones before it, so windows asked from start 0 upward
        // must reach further back in the day each time, since ticks is compared with truth in time
        // order.
        ticks.insert(ticks.begin(), d.begin(), d.end());
        // A window short of 2000 ends the paging; otherwise the next window is asked for from
        // inside the callback, so requests go out one after another as answers arrive.
        lastWindow = d.size() < 2000;
        start += 2000;
        if (!lastWindow) w.client.Request_HISTORY_DEALS(busy->code, 0, date, start, 2000);
    };
    std::vector<TTDX_MIN> minutes;
    w.client.OnDecodePacket_HISTORY_MINS = [&](TCallBackStockInfo&, std::span<const TTDX_MIN> d, std::uint32_t) {
        minutes.assign(d.begin(), d.end());
    };
    std::vector<TTDX_DAYInfo> days;
    w.client.OnDecodePacket_DAYS = [&](TCallBackStockInfo&, std::span<const TTDX_DAYInfo> d, int, int) {
        days.assign(d.begin(), d.end());
    };
    w.client.Request_HISTORY_DEALS(busy->code, 0, date, 0, 2000);
    w.client.Request_HISTORY_MINS(busy->code, 0, date);
    // The start offset is chosen so the five bars reach back to the oldest history date; find_if
    // below fails the test if that bar is missing.
    w.client.Request_DAYS(busy->code, 0, static_cast<std::uint32_t>(market.historyDates().size() + 1 - 5), 5);
    ASSERT_TRUE(w.runUntil([&] { return lastWindow && !minutes.empty() && !days.empty(); }, 60000));

    ASSERT_EQ(ticks.size(), truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) {
        ASSERT_EQ(+ticks[i].Price, truth[i].price) << i;
        ASSERT_EQ(+ticks[i].Volume, truth[i].volume) << i;
        ASSERT_EQ(+ticks[i].Side, truth[i].side) << i;
        ASSERT_EQ(+ticks[i].Time, truth[i].second / 60) << i;
    }
    const auto bar = std::ranges::find_if(days, [&](const TTDX_DAYInfo& d) { return d.Date == date; });
    ASSERT_NE(bar, days.end());
    std::int64_t volume = 0;
    double amount = 0;
    for (const TTDX_DEALInfo& t : ticks) {
        volume += t.Volume;
        // Volume is in lots of 100 shares and Price in thousandths: 12 lots at 10500 give 12 × 100
        // × 10.5 = 12600 yuan.
        amount += t.Volume * 100.0 * t.Price / 1000.0;
    }
    // The bar's volume is a float, so the exact integer sum is compared after the same conversion.
    EXPECT_EQ(bar->Volume, static_cast<float>(volume));
    EXPECT_NEAR(bar->Amount, amount, amount * 1e-6);
    EXPECT_NEAR(bar->Close, ticks.back().Price / 1000.0, 0.0005) << "day prices travel as floats";
    // The past day is complete, so all 240 bars are expected, together holding every tick's
    // volume.
    ASSERT_EQ(minutes.size(), 240u);
    std::int64_t minuteVolume = 0;
    for (const TTDX_MIN& m : minutes) minuteVolume += m.Volume;
    EXPECT_EQ(minuteVolume, volume);
    EXPECT_NEAR(minutes.back().Price, bar->Close, 0.0005);

    // A Sunday, and a day before the history: a count of 0.
    ticks = {TTDX_DEALInfo{}};
    minutes = {TTDX_MIN{}};
    w.client.OnDecodePacket_HISTORY_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, std::uint32_t, int) {
        ticks.assign(d.begin(), d.end());
    };
    int answered = 0;
    // Replies are counted instead of records, since an empty answer decodes no records to wait
    // for.
    w.client.OnAfterReadData = [&](int) { ++answered; };
    w.client.Request_HISTORY_DEALS(busy->code, 0, 20261213, 0, 2000);
    w.client.Request_HISTORY_MINS(busy->code, 0, forgotten);
    ASSERT_TRUE(w.runUntil([&] { return answered == 2; }, 60000));
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(minutes.empty());
}

namespace {

// A connection to 127.0.0.1:port whose reads give up after 30 s; -1 when it fails.
int connectWithDeadline(int port) {
    // SOCK_CLOEXEC keeps these descriptors out of processes started later, such as the next case's
    // tdxsim.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With a 30 s read timeout, a server that never answers makes readExactly fail instead of
    // blocking the test forever.
    const timeval deadline{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

// Far more idle connections than it serves at once (256), or than it has files for: it
// closes the idlest and answers a new client at once, saying what it did.
TEST(TdxsimClient, ManyIdleConnectionsAtAFileLimitLeaveRoomForANewClient) {
    // This process holds the idle connections: as many files as it may have.
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    // The soft limit is raised to the hard one; the assertion in the loop then requires room for
    // the idle sockets plus 100 more.
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    const struct {
        rlim_t files;
        int idle;
    } cases[] = {
        {1024, 1100},
#ifndef VEXLORA_SANITIZED
        // Out of files. Not under the sanitizers: their runtime checks memory through a pipe,
        // and with no file left for it reports faults that are not there.
        {64, 100},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.idle) + " idle connections");
        ASSERT_GE(own.rlim_cur, static_cast<rlim_t>(c.idle + 100));
        // With 1024 files the 1100 idle clients alone exceed the server's limit; with 64, the 100
        // do.
        TdxsimProcess server({}, c.files);
        ASSERT_GT(server.port(), 0);
        std::vector<int> idle;
        // All idle sockets stay open until the case ends, so the server must free room itself for
        // the new client.
        for (int i = 0; i < c.idle; ++i) idle.push_back(connectWithDeadline(server.port()));
        EXPECT_EQ(std::ranges::count(idle, -1), 0) << "each connect waits its turn";
        QElapsedTimer clock;
        clock.start();
        // The clock times only the new client, from its connect to the first 16 reply bytes.
        const int fd = connectWithDeadline(server.port());
        const Frame request = Frame_DAYS("600489", 1, 0, 10);
        Bytes reply(16);
        ASSERT_TRUE(socketio::writeAll(fd, request.data(), request.size()).isOk());
        const Status answered = socketio::readExactly(fd, reply.data(), 16);
        EXPECT_TRUE(answered.isOk()) << answered.message();
        std::cout << "a new client behind " << c.idle << " idle ones was answered in " << clock.elapsed() << " ms\n";
        ::close(fd);
        // waitForError reads standard error for up to 60 s and returns all the server has said
        // there, which goes into the failure message.
        const QByteArray said = server.waitForError("the one idle longest is closed");
        EXPECT_TRUE(said.contains("the one idle longest is closed")) << said.toStdString();
        for (const int i : idle) ::close(i);
    }
}

TEST(TdxsimClient, AConnectionIdleForTheTimeOutIsClosed) {
    // No request is sent; read returning 0 means the server closed the socket, while the 30 s
    // receive deadline would instead make it return -1.
    TdxsimProcess server({QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    ASSERT_GT(server.port(), 0);
    const int fd = connectWithDeadline(server.port());
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 0) << "the server closed it (not the 30 s deadline)";
    ::close(fd);
}
