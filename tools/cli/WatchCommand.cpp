// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>

#include "CliModels.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "StartModel.h"

namespace {

// Set only by the signal handlers and polled by a 100 ms timer, so the handlers do nothing beyond
// writing a sig_atomic_t.
volatile std::sig_atomic_t g_interrupted = 0;

struct WatchOptions {
    std::string host;
    int port = 7709;
    std::string folder;
    std::optional<int> seconds;  // none: until interrupted
    // Seconds between printouts.
    int every = 5;
    bool tsv = false;
};

// Only --tsv stands alone; every other option takes a value. Unlike replay, a missing --host fails
// the parse instead of being looked up.
std::optional<WatchOptions> parseOptions(const std::vector<std::string>& args) {
    WatchOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--tsv") {
            o.tsv = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& v = args[++i];
        const std::optional<int> n = numbers::parseInt(v);
        if (a == "--host") o.host = v;
        else if (a == "--folder") o.folder = v;
        else if (a == "--port" && n && *n > 0 && *n < 65536) o.port = *n;
        else if (a == "--seconds" && n && *n >= 0) o.seconds = *n;
        else if (a == "--every" && n && *n > 0) o.every = *n;
        else return std::nullopt;
    }
    if (o.host.empty()) return std::nullopt;
    return o;
}

// Code, name, change, price, net flow, DDX, DMD and the four net class columns.
constexpr int kWatchColumns[] = {1, 2, 3, 4, 5, 6, 7, 94, 95, 96, 97};

// Rows of a lost connection say since when they have not changed.
void printWatchRows(const TextGrid& quote, RealTimeSession& session) {
    // When disconnected, a heading line shows the time of the last reply, or a placeholder when
    // there has been none.
    if (!session.client().Connected())
        std::cout << "(连接中断, 以下为 "
                  << (session.lastReply.isValid() ? session.lastReply.toString(QStringLiteral("HH:mm:ss")).toStdString()
                                                  : std::string("--:--:--"))
                  << " 的数据)\n";
    // The first line holds the column titles, then one line for each row from kQuoteFirstDataRow
    // whose code cell is not blank.
    std::vector<std::vector<std::string>> lines(1);
    for (const int c : kWatchColumns) lines[0].push_back(QuoteColumnTitle(c));
    for (int row = kQuoteFirstDataRow; row < quote.rowCount(); ++row) {
        if (numbers::trim(quote.cell(1, row)).empty()) continue;
        lines.emplace_back();
        for (const int c : kWatchColumns) lines.back().emplace_back(quote.cell(c, row));
    }
    printAligned(lines);
}

// The most the final wait for a refresh cycle lasts: 30000 ms, that is 30 s.
constexpr int kCycleOvertimeMs = 30000;

// A cycle counts as in flight while its flag is set, while the client is busy with a CMD_DEALS
// message, or while any CMD_DEALS message is queued.
bool refreshCycleInFlight(const MainModel& model, const TTDXManager& client) {
    if (model.RefreshCycleRunning || (client.Busy() && client.CurMSG().MsgType == CMD_DEALS)) return true;
    const std::vector<TTDX_MSG> pending = client.PendingMsgs();
    return std::ranges::any_of(pending, [](const TTDX_MSG& m) { return m.MsgType == CMD_DEALS; });
}

// Unlike printWatchRows, this writes every column of every row from 1, blank codes included, and
// flushes at the end.
void printTsv(const TextGrid& quote) {
    for (int row = 1; row < quote.rowCount(); ++row) {
        std::string line;
        for (int c = 0; c < quote.columnCount(); ++c) {
            if (c) line += '\t';
            line += quote.cell(c, row);
        }
        std::cout << line << '\n';
    }
    std::cout.flush();
}

}  // namespace

int runWatchCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::optional<WatchOptions> options = parseOptions(args);
    if (!options) {
        std::cerr << "usage: tikvane-cli watch --host H [--port P] [--folder DIR] [--seconds N] [--every S] [--tsv]\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    CliModels models(FolderOrProgramFolder(options->folder));
    if (!models.status.isOk()) {
        std::cerr << "tikvane-cli: " << models.status.message() << '\n';
        return 1;
    }
    MainModel& model = models.model;

    RealTimeSession session(model);
    // The folder is resolved a second time here to read the request interval.
    session.setRequestInterval(ReadRequestInterval(FolderOrProgramFolder(options->folder)));
    session.client().Host = options->host;
    session.client().Port = options->port;
    session.start();
    // LoginFlag is set before LoginStep03 runs.
    model.LoginFlag = true;
    if (!LoginStep03(model, session.client())) {
        std::cerr << "tikvane-cli: " << model.start.failure << '\n';
        return 1;
    }
    // As selecting the current row does: minute lines and a tick refresh on the next tick.
    model.MinuteRequestCounter = model.TickRefreshCounter = 100;

    // The lambdas capture nothing, so they convert to the plain function pointers std::signal
    // takes.
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    QTimer interrupt;
    QObject::connect(&interrupt, &QTimer::timeout, [] {
        if (g_interrupted) QCoreApplication::quit();
    });
    interrupt.start(100);
    QTimer every;
    // Prints the current rows every --every seconds for as long as the loop runs.
    QObject::connect(&every, &QTimer::timeout, [&] { printWatchRows(model.quote.SGStock, session); });
    // A lost connection is retried with back-off for as long as the watch runs.
    session.onConnectionLost = [] { std::cerr << "连接中断, 正在重连…" << std::endl; };
    session.onReconnected = [] { std::cerr << "已重新连接" << std::endl; };
    every.start(options->every * 1000);
    // When the time is up, a tick refresh cycle under way is finished first, so the rows
    // printed last are whole sums, not a cycle's first replies (within a bound, in case
    // the server has gone).
    QTimer stop;
    QElapsedTimer overtime;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        // The overtime clock starts on the first stop tick, when the time is up, not at launch.
        if (!overtime.isValid()) overtime.start();
        if (!refreshCycleInFlight(model, session.client()) || overtime.elapsed() > kCycleOvertimeMs)
            QCoreApplication::quit();
    });
    // With --seconds the stop timer starts polling every 50 ms after N seconds, at once for 0;
    // without it, only SIGINT or SIGTERM ends the loop.
    if (options->seconds) QTimer::singleShot(*options->seconds * 1000, [&] { stop.start(50); });
    QCoreApplication::exec();

    // After the loop the session is stopped and the rows are printed once more, followed by the
    // whole grid as TSV with --tsv.
    session.stop();
    printWatchRows(model.quote.SGStock, session);
    if (options->tsv) printTsv(model.quote.SGStock);
    return 0;
}
