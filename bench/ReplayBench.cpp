// SPDX-License-Identifier: GPL-3.0-or-later
// The whole market's fund-flow replay from an in-process tdxsim over loopback, requests
// sent as soon as each reply is handled, over one and more connections and behind a slow
// server: its wall time, the requests answered per second, the client's own time per
// request and the process's peak memory.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <time.h>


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

// The whole day of every stock of the sample market over state.range(0) connections,
// behind a server that waits state.range(1) ms before each reply.
void BM_WholeMarketReplay(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    FaultModes faults;
    faults.slowMs = static_cast<int>(state.range(1));
    LoopbackMarket loopback(faults);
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
    replay.Connections = connections;
    replay.RequestInterval = 0;
    std::int64_t requests = 0, trades = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        const double cpuFrom = threadSeconds();
        replay.btnDealClick(session.client());
        while (replay.replaying()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wall += static_cast<double>(took.nsecsElapsed()) / 1e9;
        cpu += threadSeconds() - cpuFrom;
        requests += replay.RequestsAnswered();
        trades += replay.TradesBooked;
        if (replay.MissingStocks() > 0) state.SkipWithError("a stock was not replayed whole");
        replay.FormClose();
    }
    session.stop();
    session.client().Disconnect();
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
    state.counters["trades"] = benchmark::Counter(static_cast<double>(trades), benchmark::Counter::kAvgIterations);
    state.counters["requests/s"] = static_cast<double>(requests) / wall;
    // Behind a latency: the wall time against the ideal of every connection always waiting.
    if (faults.slowMs > 0)
        state.counters["x_ideal"] = wall / (static_cast<double>(requests) * faults.slowMs / 1000.0 / connections);
    // The GUI thread's work per request: taking the frame over, inflating and decoding up to
    // 2,000 trades, booking them, queuing and sending the next request.
    state.counters["gui_us/request"] = 1e6 * cpu / static_cast<double>(std::max<std::int64_t>(1, requests));
}
BENCHMARK(BM_WholeMarketReplay)
    ->ArgNames({"connections", "slow_ms"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({8, 20})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// tikvane-cli replay --tsv of the whole market against the in-process server, as a process
// of its own: its peak memory. A small Python parent starts it and reports the child's
// largest resident set: a child forked from this process would count this process's
// memory (the whole market's trades) as its own.
void BM_CliReplayMemory(benchmark::State& state) {
    LoopbackMarket loopback;
    if (!loopback.ok) {
        state.SkipWithError("no server or no sample data");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        QProcess parent;
        parent.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import resource, subprocess, sys\n"
                                     "done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
                                     "print(done.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"),
                      QStringLiteral(TIKVANE_CLI_PATH), QStringLiteral("replay"), QStringLiteral("--host"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(loopback.server.port()),
                      QStringLiteral("--folder"), QString::fromStdString(loopback.root.string()),
                      QStringLiteral("--connections"), QString::number(state.range(0)), QStringLiteral("--tsv")});
        // The server runs on this process's threads; the event loop only waits here.
        while (!parent.waitForFinished(50)) QCoreApplication::processEvents();
        const QList<QByteArray> said = parent.readAllStandardOutput().trimmed().split(' ');
        if (said.size() != 2 || said[0] != "0") state.SkipWithError("tikvane-cli replay failed");
        else peak = said[1].toDouble() / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_CliReplayMemory)->ArgName("connections")->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
