// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayCommand.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

#include <iostream>
#include <optional>

#include "CliModels.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "ReplayModel.h"
#include "StartModel.h"
#include "TableText.h"

namespace {

struct ReplayOptions {
    std::string host;  // empty: the server connect.cfg and config.ini choose
    int port = 7709;
    std::string folder;
    std::optional<int> interval;
    std::optional<int> connections;
    bool save = false;
    std::optional<TextTableFormat> format;
    QDate date;  // a past day; invalid for today
};

// Flags without a value are --save, --tsv and --csv; every other option takes the next argument as
// its value. A trailing option with no value, an unknown option or a value out of range makes the
// whole parse return nullopt. A later flag overrides an earlier one, so --tsv followed by --csv
// ends as Csv.
std::optional<ReplayOptions> parseOptions(const std::vector<std::string>& args) {
    ReplayOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--save") o.save = true;
        else if (a == "--tsv") o.format = TextTableFormat::Tsv;
        else if (a == "--csv") o.format = TextTableFormat::Csv;
        else if (i + 1 >= args.size()) return std::nullopt;
        else {
            // The value is parsed as a number once for every option; --host and --folder keep the
            // text and ignore n.
            const std::string& v = args[++i];
            const std::optional<int> n = numbers::parseInt(v);
            if (a == "--host") o.host = v;
            else if (a == "--folder") o.folder = v;
            else if (a == "--port" && n && *n > 0 && *n < 65536) o.port = *n;
            else if (a == "--interval" && n && *n >= 0) o.interval = *n;
            else if (a == "--connections" && n && *n >= 1 && *n <= kMostConnections) o.connections = *n;
            else if (a == "--date" && v.size() == 8 && n) {
                // Only eight characters that parseInt accepts get here; a well-formed but
                // impossible day such as 20230230 gives an invalid QDate and fails the parse.
                o.date = QDate::fromString(QString::fromStdString(v), QStringLiteral("yyyyMMdd"));
                if (!o.date.isValid()) return std::nullopt;
            }
            else return std::nullopt;
        }
    }
    return o;
}

// 6808112 as "6,808,112".
std::string seconds(qint64 ms) { return numbers::formatFixed(static_cast<double>(ms) / 1000.0, 1) + " s"; }

}  // namespace

// Checks the day, loads the models, logs in, starts the replay and spins the event loop until it
// ends, then checks the result before saving and printing. Exit codes are 2 for usage, 1 for any
// failure and 0 for success.
int runReplayCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::optional<ReplayOptions> options = parseOptions(args);
    if (!options) {
        std::cerr << "usage: tikvane-cli replay [--host H] [--port P] [--folder DIR] [--interval MS] [--connections 1-"
                  << kMostConnections << "] [--date YYYYMMDD] [--save] [--tsv|--csv]\n";
        return 2;
    }
    const QDate today = QDate::currentDate();
    // Without --date the replay is of today.
    const QDate day = options->date.isValid() ? options->date : today;
    const std::string dayText = day.toString(QStringLiteral("yyyyMMdd")).toStdString();
    // The future check comes first. The weekday check runs only for an explicit --date, so a run
    // without a date on a weekend still goes ahead; Qt numbers Saturday 6 and Sunday 7.
    if (day > today) {
        std::cerr << "tikvane-cli: " << dayText << " is after today\n";
        return 1;
    }
    if (options->date.isValid() && day.dayOfWeek() > 5) {
        std::cerr << "tikvane-cli: " << dayText << " is a " << (day.dayOfWeek() == 6 ? "Saturday" : "Sunday")
                  << ", not a trading day\n";
        return 1;
    }
    // The application object is built only once the arguments have passed, and the timers and exec
    // below need it.
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(options->folder);
    CliModels models(folder);
    if (!models.status.isOk()) {
        std::cerr << "tikvane-cli: " << models.status.message() << '\n';
        return 1;
    }
    MainModel& model = models.model;
    RealTimeSession session(model);  // the polling loop stays idle: nobody logs in
    // --interval overrides the folder's setting, and 0 is accepted.
    session.setRequestInterval(options->interval.value_or(ReadRequestInterval(folder)));
    TTDXManager& client = session.client();
    client.Host = options->host;
    // With no --host, ServerToUse fills client.Host from the folder, and its failure ends the
    // command.
    if (client.Host.empty()) {
        if (const Status listed = ServerToUse(folder, client.Host); !listed.isOk()) {
            std::cerr << "tikvane-cli: " << listed.message() << '\n';
            return 1;
        }
    }
    client.Port = options->port;
    // The session is started before LoginStep03 logs in over the same client.
    session.start();
    if (!LoginStep03(model, client)) {
        std::cerr << "tikvane-cli: " << model.start.failure << '\n';
        return 1;
    }

    TfrmAnalyzeModel replay(model, models.directory);
    replay.Connections = options->connections.value_or(ReadConnections(folder));
    replay.RequestInterval = session.requestInterval();
    // Date stays unset for today, even when --date names today, so the no-trades check further
    // down applies only to past days; std::stoul turns "20240105" into 20240105.
    if (options->date.isValid() && day != today) replay.Date = static_cast<std::uint32_t>(std::stoul(dayText));
    QElapsedTimer took;
    took.start();
    // btnDealClick starts the replay and returns the number of stocks; the requests themselves are
    // answered inside the event loop started below.
    const int stocks = replay.btnDealClick(client);
    std::cerr << "replay: " << stocks << " stocks over " << replay.ConnectionsUsed() << " connections\n";
    QTimer watch, progress;
    // Every 20 ms this checks whether the replay has finished and, once it has, ends the event
    // loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!replay.replaying()) QCoreApplication::quit();
    });
    QObject::connect(&progress, &QTimer::timeout, [&] {
        // Every answer counts, an empty one too; a busy stock's older windows join the
        // known requests as they are asked.
        const int answered = replay.RequestsAnswered(), known = replay.RequestsKnown();
        const qint64 elapsed = took.elapsed();
        // Example: 500 of 2000 requests answered after 10000 ms prints 500*1000/10000 = 50 a
        // second and 10000*1500/500 = 30000 ms left, shown as "30.0 s".
        std::cerr << "replay: " << answered << "/" << known << " requests answered, " << seconds(elapsed);
        // The guard keeps both divisions away from zero.
        if (answered > 0 && elapsed > 0)
            std::cerr << ", " << answered * 1000 / elapsed << " a second, about " << seconds(elapsed * (known - answered) / answered)
                      << " left";
        std::cerr << '\n';
    });
    watch.start(20);
    progress.start(1000);
    QCoreApplication::exec();
    // FormClose and session.stop run only after the loop has returned.
    replay.FormClose();
    session.stop();
    // Measured after shutdown, so the time printed below includes FormClose and session.stop.
    const qint64 elapsed = took.elapsed();
    // A partial replay saves nothing and fails, saying what was missing and why.
    if (const int missing = replay.MissingStocks(); missing > 0) {
        const std::string server = client.Host + ":" + std::to_string(client.Port);
        std::cerr << "tikvane-cli: " << dayText << ": " << missing << " of " << stocks
                  << " stocks were not replayed whole: " << replay.WhyPartial(server)
                  << (options->save ? "; nothing was saved\n" : "\n");
        return 1;
    }
    if (stocks == 0) {
        std::cerr << "tikvane-cli: the directory holds no stock to replay" << (options->save ? "; nothing was saved" : "")
                  << '\n';
        return 1;
    }

    // Only a past day gets here with Date set; zero stocks with trades means the server returned
    // no ticks for it.
    if (replay.Date && replay.StocksWithTrades() == 0) {
        std::cerr << "tikvane-cli: no ticks of " << dayText << " at " << client.Host << ":" << client.Port
                  << ": not a trading day, or older than the server keeps" << (options->save ? "; nothing was saved" : "")
                  << '\n';
        return 1;
    }
    std::cerr << "replay: " << stocks << " stocks, " << replay.RequestsAnswered() << " requests, "
              << numbers::groupThousands(replay.TradesBooked) << " trades in " << seconds(elapsed) << '\n';
    if (options->save) {
        // Saving happens only after every check has passed and writes both the compact and the
        // full file for the day.
        if (const Status saved = replay.btnSaveClick(folder, day); !saved.isOk()) {
            std::cerr << "tikvane-cli: " << saved.message() << '\n';
            return 1;
        }
        std::cerr << "replay: saved " << TfrmAnalyzeModel::compactFile(folder, day).string() << " and "
                  << TfrmAnalyzeModel::fullFile(folder, day).string() << '\n';
    }
    // Both outputs start at row 1, leaving row 0 of SGStock out.
    const TextGrid& table = replay.SGStock;
    if (options->format) {
        // A grid with no rows is given copies of rows 1 onward through replaceCells, so
        // tableToText prints exactly those rows.
        TextGrid rows(table.columnCount(), 0);
        std::vector<TextGrid::Row> cells;
        for (int r = 1; r < table.rowCount(); ++r) cells.push_back(table.row(r));
        rows.replaceCells(table.columnCount(), std::move(cells));
        std::cout << tableToText(rows, *options->format);
        return 0;
    }
    // The SGStock column indices printed when neither --tsv nor --csv is given.
    constexpr int kShown[] = {0, 1, 2, 5, 6, 7, 94, 95, 96, 97, 118, 119, 120, 121, 122, 123, 124, 125};
    std::vector<std::vector<std::string>> lines;
    for (int r = 1; r < table.rowCount(); ++r) {
        lines.emplace_back();
        for (const int c : kShown) lines.back().emplace_back(table.cell(c, r));
    }
    printAligned(lines, 3);
    return 0;
}
