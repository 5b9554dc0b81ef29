// SPDX-License-Identifier: GPL-3.0-or-later
// The day-data download: day files written per second for the whole sample market from
// tdxsim over loopback, and opening a day file with its three column arrays.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "DayDownloadModel.h"
#include "DayFile.h"
#include "FileIo.h"
#include "LoopbackMarket.h"
#include "QuoteClient.h"
#include "RealTimeSession.h"
#include "StartModel.h"

namespace {

// Requests go out as soon as each reply is in, not on the window's 100 ms beat, which
// alone would hold a download to ten files a second; over state.range(0) connections.
void BM_DayFilesOverLoopback(benchmark::State& state) {
    LoopbackMarket loopback;
    if (!loopback.ok) {
        state.SkipWithError("no server or no sample data");
        return;
    }
    MainModel& model = loopback.model;
    TfrmStockModel& directory = loopback.directory;
    const std::filesystem::path& root = loopback.root;
    RealTimeSession session(model);  // its timers send the main connection's requests
    session.setRequestInterval(0);
    TTDXManager& client = session.client();
    client.Port = loopback.server.port();
    session.start();
    TfrmDataDLModel download(root, directory.SGStock, directory.index, model.DayDownloadRunning);
    download.Connections = static_cast<int>(state.range(0));
    download.RequestInterval = 0;
    client.OnDecodePacket_DAYS = [&](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
        download.TDXDecodePacket_DAYS(info, days);
    };
    model.DayReplyHandled = [&](const TTDX_MSG& request, bool whole) { download.ReplyHandled(request, whole); };
    if (!LoginStep03(model, client)) state.SkipWithError("login failed");
    model.LoginFlag = false;  // no polling
    std::int64_t files = 0;
    for (auto _ : state) {
        download.btnDownLDClick(client);
        while (!download.finished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (download.failed()) state.SkipWithError("connections lost");
        files += download.ReplyCounter;
        download.FormClose(client);
    }
    session.stop();
    client.Disconnect();
    state.SetItemsProcessed(files);
    state.SetLabel("day files");
}
BENCHMARK(BM_DayFilesOverLoopback)->ArgName("connections")->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_DataFileOpenAndColumns(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string file = (folder.path() + QStringLiteral("/600489.dat")).toStdString();
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        DayRecord r{};
        r.Date = 40000 + i;
        r.Open = r.High = r.Low = r.Close = 10.0f + static_cast<float>(i % 100) / 100;
        r.Volume = static_cast<float>(1000 + i);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    if (!fileio::writeFileAtomically(file, bytes).isOk()) state.SkipWithError("cannot write");
    TArrayOfSingle close, volume, diff;
    for (auto _ : state) {
        const auto f = std::make_shared<TDataFile>(file);
        f->GetCloseArray(close);
        f->GetVolumeArray(volume);
        f->GetCloseDiffArray(diff);
        benchmark::DoNotOptimize(diff.data());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetLabel("5000 records");
}
BENCHMARK(BM_DataFileOpenAndColumns)->Unit(benchmark::kMicrosecond);

}  // namespace
