// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaysCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <iostream>
#include <optional>

#include "CliModels.h"
#include "DayDownloadModel.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "StartModel.h"

namespace {

// Parsed command line of the days command.
struct DaysOptions {
    std::string host;  // empty: the server connect.cfg and config.ini choose
    int port = 7709;
    std::string folder;
    std::vector<std::string> codes;
    // When unset, the connection count is read from the folder after parsing.
    std::optional<int> connections;
};

// Any argument not starting with "--" is taken as a stock code. Every "--" option needs a
// following value. A missing value, an unknown option, or a port or connection count out of range
// yields nullopt, and the caller then prints the usage and exits with 2. Every value is parsed as
// a number, but only --port and --connections use it.
std::optional<DaysOptions> parseOptions(const std::vector<std::string>& args) {
    DaysOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            o.codes.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& v = args[++i];
        const std::optional<int> n = numbers::parseInt(v);
        if (a == "--host") o.host = v;
        else if (a == "--folder") o.folder = v;
        else if (a == "--port" && n && *n > 0 && *n < 65536) o.port = *n;
        else if (a == "--connections" && n && *n >= 1 && *n <= kMostConnections) o.connections = *n;
        else return std::nullopt;
    }
    return o;
}

}  // namespace

int runDaysCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::optional<DaysOptions> options = parseOptions(args);
    if (!options) {
        std::cerr << "usage: tikvane-cli days [--host H] [--port P] [--folder DIR] [--connections 1-" << kMostConnections
                  << "] [CODE...]\n";
        return 2;
    }
    // The application object is made only after parsing, so a usage error exits without it.
    // FolderOrProgramFolder needs it.
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(options->folder);
    CliModels models(folder);
    if (!models.status.isOk()) {
        std::cerr << "tikvane-cli: " << models.status.message() << '\n';
        return 1;
    }
    MainModel& model = models.model;
    const TfrmStockModel& directory = models.directory;

    RealTimeSession session(model);  // its timers stay off: no polling here
    TTDXManager& client = session.client();
    client.Host = options->host;
    // With no --host given, ServerToUse picks the server from the folder's settings. If it cannot,
    // the command ends with 1 before any connection.
    if (client.Host.empty()) {
        if (const Status listed = ServerToUse(folder, client.Host); !listed.isOk()) {
            std::cerr << "tikvane-cli: " << listed.message() << '\n';
            return 1;
        }
    }
    client.Port = options->port;
    // Requests go out as soon as the previous reply is in, not on the window's 100 ms beat.
    QTimer send;
    QObject::connect(&send, &QTimer::timeout, [&] { client.Run(); });
    send.start(1);
    // Login runs only after the send timer is started, since the client advances through
    // client.Run(). On failure the reason is in model.start.failure.
    if (!LoginStep03(model, client)) {
        std::cerr << "tikvane-cli: " << model.start.failure << '\n';
        return 1;
    }

    // The download works over the stock list and index of the directory loaded by CliModels.
    TfrmDataDLModel download(folder, directory.SGStock, directory.index, model.DayDownloadRunning);
    download.Connections = options->connections.value_or(ReadConnections(folder));
    download.RequestInterval = 0;
    int replies = 0, written = 0, skipped = 0;
    // Every reply adds to replies. Written and Skipped print the download's latest log line.
    // KeptOld is counted in neither written nor skipped; those stocks are reported at the end
    // through download.kept.
    download.replyWritten = [&](const std::string& code, const DayFileOutcome& outcome) {
        ++replies;
        switch (outcome.kind) {
            case DayFileOutcome::Written:
                ++written;
                std::cout << download.memLog.back() << "  " << outcome.records << " records  " << download.DLProgress
                          << "%\n";
                break;
            case DayFileOutcome::Skipped:
                ++skipped;
                std::cout << download.memLog.back() << "  no file written: " << outcome.error << '\n';
                break;
            case DayFileOutcome::KeptOld:
                std::cout << code << "  the previous file is kept: " << outcome.error << '\n';
                break;
        }
    };
    // Decoded day packets go straight to the download; the two trailing integers are not used.
    client.OnDecodePacket_DAYS = [&](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
        download.TDXDecodePacket_DAYS(info, days);
    };
    // The model reports each handled day reply to the download, which is how finished() and
    // stocksLeft() learn of answers.
    model.DayReplyHandled = [&](const TTDX_MSG& request, bool whole) { download.ReplyHandled(request, whole); };

    QElapsedTimer took;
    took.start();
    int requests = 0;
    // With no codes given, every stock of the directory is requested. Otherwise only the named
    // ones are requested.
    if (options->codes.empty()) {
        requests = download.btnDownLDClick(client);
    } else {
        std::vector<DayRequest> stocks;
        for (const std::string& code : options->codes) {
            std::optional<DayRequest> request = DayRequestOfCode(code);
            // A code must be six characters and map to a DayRequest. A bad code is reported and
            // skipped without ending the command, so all codes being bad leaves an empty request
            // list.
            if (code.size() != 6 || !request) {
                std::cerr << "tikvane-cli: " << code << " is no Shenzhen or Shanghai stock code\n";
                continue;
            }
            stocks.push_back(std::move(*request));
        }
        requests = download.Download(client, stocks);
    }
    // Done when every request has been answered (a server that knows no day lines of a
    // code answers with a bare count, which raises no decode event), or when every
    // connection is lost (a silent one is lost after the client's reply time-out).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The watch polls every 20 ms and ends the event loop once the download reports itself
        // finished.
        if (download.finished()) QCoreApplication::quit();
    });
    watch.start(20);
    QCoreApplication::exec();
    // The outcome and the count left are read before FormClose closes the download.
    const bool answered = !download.failed();
    const int left = download.stocksLeft();
    download.FormClose(client);

    const double seconds = static_cast<double>(took.elapsed()) / 1000.0;
    std::cout << "tikvane-cli: " << requests << " requests, " << replies << " replies with day lines: " << written
              << " files written, " << skipped << " without a new file, " << download.kept.size()
              << " kept as they were, in " << numbers::formatFixed(seconds, 1) << " s";
    // The rate is printed only when time has passed, so there is no division by zero.
    if (seconds > 0) std::cout << " (" << numbers::formatFixed(written / seconds, 0) << " files/s)";
    std::cout << std::endl;
    // Exit status 0 only when every request was answered and no file had to be kept.
    if (!answered) {
        std::cerr << "tikvane-cli: 连接中断: " << client.Host << ":" << client.Port << " stopped answering on every connection; "
                  << left << " of " << requests << " requests are left unanswered\n";
        return 1;
    }
    if (!download.kept.empty()) {
        std::string codes;
        // At most ten kept codes are named, then "…". For example, 12 kept stocks show ten codes
        // followed by " …". The reason shown is that of the first kept stock.
        for (std::size_t i = 0; i < download.kept.size() && i < 10; ++i) codes += (i ? " " : "") + download.kept[i].first;
        if (download.kept.size() > 10) codes += " …";
        std::cerr << "tikvane-cli: kept the day files of " << download.kept.size() << " stocks as they were (" << codes
                  << "): " << download.kept.front().second << '\n';
        return 1;
    }
    return 0;
}
