// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryCommand.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <regex>

#include "CivilDate.h"
#include "CliModels.h"
#include "FlowDatabase.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "ReplayModel.h"
#include "StartModel.h"
#include "TableFile.h"
#include "TableText.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// Options of every subcommand: flags, values by name, and the plain arguments.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags, plain;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                                    const std::vector<std::string>& flags) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) o.flags.push_back(a);
        else if (std::find(valued.begin(), valued.end(), a) != valued.end() && i + 1 < args.size()) o.values[a] = args[++i];
        else if (a.rfind("--", 0) == 0) return std::nullopt;
        else o.plain.push_back(a);
    }
    return o;
}

std::optional<QDate> dateOption(const Options& o, const std::string& name) {
    const auto it = o.values.find(name);
    if (it == o.values.end()) return QDate();
    const QDate day = QDate::fromString(QString::fromStdString(it->second), QStringLiteral("yyyyMMdd"));
    if (it->second.size() != 8 || !day.isValid()) return std::nullopt;
    return day;
}

std::optional<int> intOption(const Options& o, const std::string& name, int fallback, int least, int most) {
    const auto it = o.values.find(name);
    if (it == o.values.end()) return fallback;
    const std::optional<int> n = numbers::parseInt(it->second);
    if (!n || *n < least || *n > most) return std::nullopt;
    return n;
}

std::string seconds(qint64 ms) { return numbers::formatFixed(static_cast<double>(ms) / 1000.0, 1) + " s"; }

std::string groupThousands(long long n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > (n < 0 ? 1 : 0); at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

int fail(const std::string& message) {
    std::cerr << "tikvane-cli: " << message << '\n';
    return 1;
}

// An existing history for reading: show and top never make a new file.
Status openExisting(const std::filesystem::path& folder, std::unique_ptr<FlowDatabase>& db) {
    const std::filesystem::path file = FlowDatabase::file(folder);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return Status::error("no fund-flow history at " + file.string() + "; tikvane-cli history build makes it");
    return FlowDatabase::open(file, db);
}

int build(int argc, char** argv, const Options& o) {
    const std::optional<QDate> from = dateOption(o, "--from"), toGiven = dateOption(o, "--to");
    const std::optional<int> port = intOption(o, "--port", 7709, 1, 65535);
    const std::optional<int> connections = intOption(o, "--connections", 0, 1, kMostConnections);
    const std::optional<int> interval = intOption(o, "--interval", -1, 0, 60000);
    if (!from || !from->isValid() || !toGiven || !port || !connections || !interval || !o.plain.empty()) return 2;
    QCoreApplication app(argc, argv);
    const QDate today = QDate::currentDate();
    // Today's ticks are still coming in until the close; its history is built the day after.
    const QDate to = toGiven->isValid() ? *toGiven : today.addDays(-1);
    if (to >= today) return fail(to.toString(QStringLiteral("yyyyMMdd")).toStdString() + " is not a past day");
    if (*from > to) return fail("--from is after --to");
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");
    std::unique_ptr<FlowDatabase> db;
    if (Status s = FlowDatabase::open(FlowDatabase::file(folder), db); !s.isOk()) return fail(s.message());
    std::vector<std::uint32_t> stored;
    if (Status s = db->days(stored); !s.isOk()) return fail(s.message());
    std::vector<std::uint32_t> wanted;
    for (QDate d = *from; d <= to; d = d.addDays(1)) {
        const std::uint32_t date = civil::yyyymmdd(d);
        if (d.dayOfWeek() <= 5 && !std::binary_search(stored.begin(), stored.end(), date)) wanted.push_back(date);
    }
    const std::string range = std::to_string(civil::yyyymmdd(*from)) + "-" + std::to_string(civil::yyyymmdd(to));
    if (wanted.empty()) {
        std::cerr << "history: every trading day of " << range << " is in " << FlowDatabase::file(folder).string()
                  << "; nothing to fetch\n";
        return 0;
    }
    std::cerr << "history: " << wanted.size() << " days of " << range << " to replay\n";

    CliModels models(folder);
    if (!models.status.isOk()) return fail(models.status.message());
    MainModel& model = models.model;
    RealTimeSession session(model);
    session.setRequestInterval(*interval >= 0 ? *interval : ReadRequestInterval(folder));
    TTDXManager& client = session.client();
    client.Host = o.values.count("--host") ? o.values.at("--host") : "";
    if (client.Host.empty())
        if (const Status listed = ServerToUse(folder, client.Host); !listed.isOk()) return fail(listed.message());
    client.Port = *port;
    const std::string server = client.Host + ":" + std::to_string(client.Port);
    session.start();
    if (!LoginStep03(model, client)) return fail(model.start.failure);

    // Ctrl-C ends the day being replayed without writing it: the history keeps whole days.
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    QElapsedTimer overall;
    overall.start();
    int written = 0, skipped = 0;
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        const std::uint32_t date = wanted[n];
        // A model per day: nothing of one day's rows is left in the next one's.
        TfrmAnalyzeModel replay(model, models.directory);
        replay.Connections = *connections ? *connections : ReadConnections(folder);
        replay.RequestInterval = session.requestInterval();
        replay.Date = date;
        QElapsedTimer took;
        took.start();
        const int stocks = replay.btnDealClick(client);
        QTimer watch, progress;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (g_interrupted || !replay.replaying()) QCoreApplication::quit();
        });
        QObject::connect(&progress, &QTimer::timeout, [&] {
            const int answered = replay.RequestsAnswered(), known = replay.RequestsKnown();
            std::cerr << "history: " << date << ": " << answered << "/" << known << " requests answered, "
                      << seconds(took.elapsed()) << '\n';
        });
        watch.start(20);
        progress.start(1000);
        if (!g_interrupted) QCoreApplication::exec();
        watch.stop();
        progress.stop();
        replay.FormClose();
        if (g_interrupted) {
            session.stop();
            return fail("interrupted during " + std::to_string(date) + ", which was not written; " + std::to_string(written) +
                        " days were; run again to go on");
        }
        if (stocks == 0) return fail("the directory holds no stock to replay");
        if (const int missing = replay.MissingStocks(); missing > 0) {
            session.stop();
            const std::string why = replay.ConnectionsLost() ? std::string(TfrmAnalyzeModel::kConnectionLost) + ": every connection to " + server + " was lost"
                                                             : std::to_string(replay.DamagedReplies()) + " damaged replies from " + server;
            return fail(std::to_string(date) + ": " + std::to_string(missing) + " of " + std::to_string(stocks) +
                        " stocks were not replayed whole (" + why + "); the day was not written, " + std::to_string(written) +
                        " days were; run again to go on");
        }
        if (replay.StocksWithTrades() == 0) {
            ++skipped;
            std::cerr << "history: " << date << ": no ticks at " << server
                      << " (not a trading day, or older than the server keeps); skipped\n";
        } else {
            const std::vector<FlowRow> rows = FlowRowsOfTable(replay.SGStock, date, "replay");
            if (Status s = db->writeDay(rows); !s.isOk()) {
                session.stop();
                return fail(s.message());
            }
            ++written;
            std::cerr << "history: " << date << ": " << rows.size() << " stocks, " << groupThousands(replay.TradesBooked)
                      << " trades in " << seconds(took.elapsed());
        }
        const qint64 elapsed = overall.elapsed();
        const std::size_t done = n + 1, left = wanted.size() - done;
        if (replay.StocksWithTrades() == 0) std::cerr << "history: ";
        else std::cerr << "; ";
        std::cerr << done << "/" << wanted.size() << " days, " << seconds(elapsed);
        if (left > 0) std::cerr << ", about " << seconds(elapsed * static_cast<qint64>(left) / static_cast<qint64>(done)) << " left";
        std::cerr << '\n';
    }
    session.stop();
    std::cerr << "history: " << written << " days written, " << skipped << " without trades skipped, in "
              << seconds(overall.elapsed()) << '\n';
    return 0;
}

int import(int argc, char** argv, const Options& o) {
    if (!o.plain.empty()) return 2;
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");
    std::unique_ptr<FlowDatabase> db;
    if (Status s = FlowDatabase::open(FlowDatabase::file(folder), db); !s.isOk()) return fail(s.message());
    std::vector<std::pair<std::uint32_t, std::filesystem::path>> files;
    std::error_code ec;
    const std::regex name("([0-9]{8})all\\.bin");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "zijin", ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, m, name)) continue;
        if (!QDate::fromString(QString::fromStdString(m[1].str()), QStringLiteral("yyyyMMdd")).isValid()) continue;
        files.emplace_back(static_cast<std::uint32_t>(std::stoul(m[1].str())), entry.path());
    }
    std::sort(files.begin(), files.end());
    int added = 0, kept = 0, failed = 0;
    for (const auto& [date, path] : files) {
        bool present = false;
        if (Status s = db->hasDay(date, present); !s.isOk()) return fail(s.message());
        if (present) {  // a day built from its whole replay stays as it is
            ++kept;
            continue;
        }
        TextGrid table(0, 0);
        Status s = readTableFile(path, table);
        if (s.isOk()) s = db->writeDay(FlowRowsOfTable(table, date, "saved"), false);
        if (!s.isOk()) {
            ++failed;
            std::cerr << "history: " << path.string() << ": " << s.message() << "; not imported\n";
            continue;
        }
        ++added;
    }
    std::cerr << "history: " << added << " saved days imported, " << kept << " already in the history\n";
    if (failed > 0) return fail(std::to_string(failed) + " saved files could not be imported");
    return 0;
}

// Rows as text: the header of column names, then a line per row.
TextGrid rowsAsGrid(const std::vector<FlowRow>& rows) {
    const std::vector<std::string> names = FlowTableColumnNames();
    TextGrid grid(static_cast<int>(names.size()), static_cast<int>(rows.size()) + 1);
    for (std::size_t c = 0; c < names.size(); ++c) grid.setCell(static_cast<int>(c), 0, names[c]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        grid.setCell(0, row, std::to_string(rows[r].date));
        grid.setCell(1, row, rows[r].code);
        grid.setCell(2, row, rows[r].name);
        for (std::size_t c = 0; c < FlowColumns().size(); ++c)
            grid.setCell(static_cast<int>(c) + 3, row, FormatFlowValue(FlowColumns()[c], rows[r].values[c]));
        grid.setCell(static_cast<int>(names.size()) - 1, row, rows[r].source);
    }
    return grid;
}

void printRows(const std::vector<FlowRow>& rows, const Options& o) {
    const TextGrid grid = rowsAsGrid(rows);
    const bool csv = std::count(o.flags.begin(), o.flags.end(), "--csv") > 0;
    if (csv || std::count(o.flags.begin(), o.flags.end(), "--tsv") > 0) {
        writeTableText(std::cout, grid, csv ? TextTableFormat::Csv : TextTableFormat::Tsv);
        return;
    }
    std::vector<std::vector<std::string>> lines;
    for (int r = 0; r < grid.rowCount(); ++r) {
        lines.emplace_back();
        for (int c = 0; c < grid.columnCount(); ++c) lines.back().emplace_back(grid.cell(c, r));
    }
    printAligned(lines, 3);
}

int show(int argc, char** argv, const Options& o) {
    const std::optional<QDate> from = dateOption(o, "--from"), to = dateOption(o, "--to");
    if (o.plain.size() != 1 || !from || !to) return 2;
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");
    std::unique_ptr<FlowDatabase> db;
    if (Status s = openExisting(folder, db); !s.isOk()) return fail(s.message());
    std::vector<FlowRow> rows;
    const std::uint32_t first = from->isValid() ? civil::yyyymmdd(*from) : 0;
    const std::uint32_t last = to->isValid() ? civil::yyyymmdd(*to) : 99991231;
    if (Status s = db->history(o.plain[0], first, last, rows); !s.isOk()) return fail(s.message());
    printRows(rows, o);
    return 0;
}

int top(int argc, char** argv, const Options& o) {
    const std::optional<QDate> date = dateOption(o, "--date");
    const std::optional<int> limit = intOption(o, "--limit", 50, 1, 100000);
    if (!o.plain.empty() || !date || !date->isValid() || !limit) return 2;
    const std::string by = o.values.count("--by") ? o.values.at("--by") : "net";
    if (!FindFlowColumn(by)) {
        std::string names;
        for (const FlowColumn& c : FlowColumns()) names += (names.empty() ? "" : " ") + c.name;
        return fail("--by takes a numeric column of daily_flow: " + names);
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");
    std::unique_ptr<FlowDatabase> db;
    if (Status s = openExisting(folder, db); !s.isOk()) return fail(s.message());
    std::vector<FlowRow> rows;
    if (Status s = db->top(civil::yyyymmdd(*date), by, *limit, rows); !s.isOk()) return fail(s.message());
    printRows(rows, o);
    return 0;
}

}  // namespace

int runHistoryCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    int code = 2;
    if (what == "build") {
        if (const auto o = parseOptions(rest, {"--host", "--port", "--folder", "--from", "--to", "--connections", "--interval"}, {}))
            code = build(argc, argv, *o);
    } else if (what == "import") {
        if (const auto o = parseOptions(rest, {"--folder"}, {})) code = import(argc, argv, *o);
    } else if (what == "show") {
        if (const auto o = parseOptions(rest, {"--folder", "--from", "--to"}, {"--csv", "--tsv"})) code = show(argc, argv, *o);
    } else if (what == "top") {
        if (const auto o = parseOptions(rest, {"--folder", "--date", "--by", "--limit"}, {"--csv", "--tsv"}))
            code = top(argc, argv, *o);
    }
    if (code == 2)
        std::cerr << "usage: tikvane-cli history build [--host H] [--port P] [--folder DIR] --from YYYYMMDD [--to YYYYMMDD]"
                     " [--connections N] [--interval MS]\n"
                     "       tikvane-cli history import [--folder DIR]\n"
                     "       tikvane-cli history show CODE [--folder DIR] [--from YYYYMMDD] [--to YYYYMMDD] [--csv|--tsv]\n"
                     "       tikvane-cli history top --date YYYYMMDD [--folder DIR] [--by COLUMN] [--limit N] [--csv|--tsv]\n";
    return code;
}
