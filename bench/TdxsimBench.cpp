// SPDX-License-Identifier: GPL-3.0-or-later
// tdxsim: how long a market of the real size takes to come up, and how many replies one
// client is served per second over loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "GpData.h"
#include "QuoteProtocol.h"
#include "Server.h"
#include "SocketIo.h"

namespace {

// The market is built once, on first use, and shared by every benchmark in the file.
const SyntheticMarket& market() {
    static const SyntheticMarket m(1, 20261211);
    return m;
}

std::string snapshotList() {
    std::string codes;
    int n = 0;
    // Because of the short-circuit, n++ runs only for stocks, so the list holds the first 80
    // stocks of market 1, each written as its code followed by "SH,".
    for (const Security& s : market().securities(1))
        if (s.kind == SecurityKind::Stock && n++ < 80) codes += s.code + "SH,";
    return codes;
}

// The requests of one kind, as the client sends them.
Frame requestOf(int kind) {
    // Cases 0 to 5 follow the order of kKinds; any other kind falls through to the trade request.
    switch (kind) {
        case 0: return Frame_INITMARKET(0, 1000);
        case 1: return Frame_PK(snapshotList(), MarketDirectories());
        case 2: return Frame_PK("999999SH,000300SH,399001SZ,399005SZ,399006SZ", MarketDirectories());
        case 3: return Frame_MINS("600489", 1, 0);
        case 4: return Frame_DAYS("600489", 1, 0, 100);
        default: return Frame_DEALS("600489", 1, 0, 2000);
    }
}

// These labels are indexed by state.range(0), so their order must match the cases in requestOf.
const char* const kKinds[] = {"directory batch", "80 snapshots", "5 index snapshots", "240 minutes", "100 days",
                              "2000 trades"};

void BM_MarketStartUp(benchmark::State& state) {
    for (auto _ : state) {
        // The market is made and destroyed inside the loop, so both its construction and its
        // teardown are timed.
        const SyntheticMarket m(1, 20261211);
        benchmark::DoNotOptimize(m.directory(0).data());
    }
}
BENCHMARK(BM_MarketStartUp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The analysis data archive the web server builds in the background: ten days of the
// whole market replayed and booked, the five files and their zip.
void BM_AnalysisArchive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildAnalysisArchive(market(), 10).size());
}
BENCHMARK(BM_AnalysisArchive)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BuildReply(benchmark::State& state) {
    const Responder responder(market());
    const Frame request = requestOf(static_cast<int>(state.range(0)));
    // 14 * 3600 + 30 * 60 is 52,200, the same value the loopback server's clock is set to below.
    for (auto _ : state) benchmark::DoNotOptimize(responder.reply(request, 14 * 3600 + 30 * 60));
    state.SetLabel(kKinds[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildReply)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_RepliesOverLoopback(benchmark::State& state) {
    const Responder responder(market());
    Server server(responder, SimClock::at(14 * 3600 + 30 * 60), FaultModes{});
    if (!server.listen("127.0.0.1", 0).isOk()) {
        state.SkipWithError("cannot listen");
        return;
    }
    // The server serves on its own thread while this thread plays the client.
    std::thread accepting([&] { server.run(); });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Nagle's algorithm is turned off so each small request goes out at once instead of being held
    // back.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const Frame request = requestOf(static_cast<int>(state.range(0)));
    // The buffer has room for the 16-byte header plus the largest length a 16-bit field can give.
    Bytes reply(16 + 65536);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) state.SkipWithError("cannot connect");
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (!socketio::writeAll(fd, request.data(), request.size()).isOk() ||
            !socketio::readExactly(fd, reply.data(), 16).isOk()) {
            state.SkipWithError("connection lost");
            break;
        }
        // The body length is little-endian in header bytes 12 and 13; for example, 0x10 then 0x02
        // give 0x0210, which is 528 bytes.
        const std::size_t length = reply[12] | (reply[13] << 8);
        if (!socketio::readExactly(fd, reply.data() + 16, length).isOk()) break;
        bytes += 16 + length;
    }
    ::close(fd);
    // stop comes before join, since the accepting thread stays inside run until the server is
    // stopped.
    server.stop();
    accepting.join();
    state.SetLabel(kKinds[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
    // The byte count covers the headers and bodies of every reply read.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RepliesOverLoopback)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
