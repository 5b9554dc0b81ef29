// SPDX-License-Identifier: GPL-3.0-or-later
// The whole market's fund-flow replay from an in-process tdxsim over loopback, requests
// sent as soon as each reply is handled: its wall time, the requests answered per
// second, and the share of the time spent booking trades.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <time.h>

#include <chrono>

#include "LoopbackMarket.h"
#include "RealTimeSession.h"
#include "ReplayModel.h"
#include "StartModel.h"

namespace {

// CPU time of the calling thread (the GUI thread: decoding, handlers, sending).
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_WholeMarketReplay(benchmark::State& state) {
    LoopbackMarket loopback;
    if (!loopback.ok) {
        state.SkipWithError("no server or no sample data");
        return;
    }
    MainModel& model = loopback.model;
    TfrmStockModel& directory = loopback.directory;
    RealTimeSession session(model);
    session.setRequestInterval(0);
    session.client().Port = loopback.server.port();
    session.start();
    if (!LoginStep03(model, session.client())) state.SkipWithError("login failed");
    TfrmAnalyzeModel replay(model, directory);
    replay.processMessages = nullptr;
    // The time spent in the replay's reply handler, booking included.
    std::chrono::nanoseconds booking{0};
    const auto handler = model.ReplayDeals;
    model.ReplayDeals = [&](const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data) {
        const auto from = std::chrono::steady_clock::now();
        handler(info, data);
        booking += std::chrono::steady_clock::now() - from;
    };
    std::int64_t replies = 0, requests = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        const double cpuFrom = threadSeconds();
        requests += 3 * replay.btnDealClick(session.client());
        while (replay.replaying(session.client()) && session.client().Connected())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wall += static_cast<double>(took.nsecsElapsed()) / 1e9;
        cpu += threadSeconds() - cpuFrom;
        replies += replay.ReplyCounter;
        replay.FormClose();
    }
    session.stop();
    session.client().Disconnect();
    // Requests of stocks with fewer trades than a window asks for are answered with a bare
    // count, which books nothing and is not counted as a reply.
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
    state.counters["replies"] = benchmark::Counter(static_cast<double>(replies), benchmark::Counter::kAvgIterations);
    state.counters["requests/s"] = static_cast<double>(requests) / wall;
    state.counters["booking%"] = 100.0 * static_cast<double>(booking.count()) / 1e9 / wall;
    // The GUI thread's own work per request besides booking: decoding, queuing, sending.
    state.counters["client_us/request"] =
        1e6 * (cpu - static_cast<double>(booking.count()) / 1e9) / static_cast<double>(std::max<std::int64_t>(1, requests));
}
BENCHMARK(BM_WholeMarketReplay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
