// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <string_view>
#include <thread>

#include "MainModel.h"
#include "SampleData.h"
#include "Server.h"
#include "WatchListModel.h"

// The event loop a benchmark's client runs in.
inline QCoreApplication& BenchApplication() {
    static int argc = 1;
    static char name[] = "vexlora_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// tdxsim's sample market after the close, served in-process on a free loopback port (with
// the faults given, such as a latency per request), its sample files in a temporary folder
// and its directory loaded into a main model. The server stops when this goes; clients
// declared after it are gone by then.
class LoopbackMarket {
public:
    explicit LoopbackMarket(FaultModes faults = {}) : server(responder, SimClock::at(Responder::kAfterClose), faults) {
        BenchApplication();
        ok = server.listen("127.0.0.1", 0).isOk() && WriteSampleData(market, root).isOk();
        if (!ok) return;
        accepting = std::thread([this] { server.run(); });
        model.InitTables(140, [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
        (void)directory.btnLoadClick(model.quote);
    }
    ~LoopbackMarket() {
        server.stop();
        if (accepting.joinable()) accepting.join();
    }

    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const SyntheticMarket market{1, 20261211};
    const Responder responder{market};
    Server server;
    MainModel model;
    TfrmStockModel directory{root};
    bool ok = false;

private:
    std::thread accepting;
};
