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
#include "HistoryBuildModel.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "ReplayModel.h"
#include "StartModel.h"
#include "TableFile.h"
#include "TableText.h"

namespace {

// Set by the SIGINT and SIGTERM handlers and polled by the watch timer. A volatile sig_atomic_t is
// the type a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;

// Options of every subcommand: flags, values by name, and the plain arguments.
struct Options {
    // A repeated valued option keeps its last value.
    std::map<std::string, std::string> values;
    std::vector<std::string> flags, plain;
};

// Flags are matched first, then valued names that have a following argument. A valued name at the
// end, or any other argument starting with "--", rejects the whole line. Anything else, a stock
// code for example, goes to plain.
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

// Returns an invalid QDate when the option is absent, and nullopt when it is present but not
// exactly eight characters forming a valid yyyyMMdd day. Callers therefore tell "not given" from
// "malformed".
std::optional<QDate> dateOption(const Options& o, const std::string& name) {
    const auto it = o.values.find(name);
    if (it == o.values.end()) return QDate();
    const QDate day = QDate::fromString(QString::fromStdString(it->second), QStringLiteral("yyyyMMdd"));
    if (it->second.size() != 8 || !day.isValid()) return std::nullopt;
    return day;
}

// The fallback is returned as is, even outside least..most. Callers use this for markers:
// --interval -1 and --connections 0 mean "read it from the folder".
std::optional<int> intOption(const Options& o, const std::string& name, int fallback, int least, int most) {
    const auto it = o.values.find(name);
    if (it == o.values.end()) return fallback;
    const std::optional<int> n = numbers::parseInt(it->second);
    if (!n || *n < least || *n > most) return std::nullopt;
    return n;
}

// For example, 1234 ms gives "1.2 s".
std::string seconds(qint64 ms) { return numbers::formatFixed(static_cast<double>(ms) / 1000.0, 1) + " s"; }

int fail(const std::string& message) {
    std::cerr << "tikvane-cli: " << message << '\n';
    return 1;
}

// An existing history for reading: show and top never write, nor make a new file.
Status openExisting(const std::filesystem::path& folder, std::unique_ptr<FlowDatabase>& db) {
    // Existence is checked first, so a missing history gets a message that points to the build
    // subcommand.
    const std::filesystem::path file = FlowDatabase::file(folder);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return Status::error("no fund-flow history at " + file.string() + "; tikvane-cli history build makes it");
    return FlowDatabase::open(file, db, FlowAccess::Read);
}

// Returning 2 makes runHistoryCommand print the usage. --from is required: its absent form is an
// invalid QDate and is rejected here.
int build(int argc, char** argv, const Options& o) {
    const std::optional<QDate> from = dateOption(o, "--from"), toGiven = dateOption(o, "--to");
    const std::optional<int> port = intOption(o, "--port", 7709, 1, 65535);
    const std::optional<int> interval = intOption(o, "--interval", -1, 0, 60000);
    if (!from || !from->isValid() || !toGiven || !port || !interval || !o.plain.empty()) return 2;
    // The connection count is checked apart from the other options so that it gets its own message
    // instead of the usage. The value 0 means "use config.ini".
    const std::optional<int> connections = intOption(o, "--connections", 0, 1, kMostConnections);
    if (!connections)
        return fail("--connections " + o.values.at("--connections") + ": a whole number from 1 to " +
                    std::to_string(kMostConnections));
    QCoreApplication app(argc, argv);
    const QDate today = QDate::currentDate();
    // Today's ticks are still coming in until the close; its history is built the day after.
    const QDate to = toGiven->isValid() ? *toGiven : today.addDays(-1);
    const auto text = [](const QDate& d) { return std::to_string(civil::yyyymmdd(d)); };
    // The checks run in this order: --from must be past, then the end day, then the two must be in
    // order. For example, with no --to, the end is yesterday, and a --from of today fails the
    // first check.
    if (*from >= today) return fail("--from " + text(*from) + " is in the future: the history holds past days");
    if (to >= today) return fail(text(to) + " is not a past day");
    if (*from > to) return fail("--from " + text(*from) + " is after --to " + text(to));
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");

    CliModels models(folder);
    if (!models.status.isOk()) return fail(models.status.message());
    MainModel& model = models.model;
    RealTimeSession session(model);
    // An interval of -1 means none was given, and the folder's RequestInterval is used instead.
    session.setRequestInterval(*interval >= 0 ? *interval : ReadRequestInterval(folder));
    HistoryBuildModel history(model, models.directory, folder);
    HistoryBuildModel::Options options;
    options.from = *from;
    options.to = to;
    options.retryEmpty = std::count(o.flags.begin(), o.flags.end(), "--retry-empty") > 0;
    options.connections = *connections ? *connections : ReadConnections(folder);
    // The interval is read back from the session, so the estimate uses the value actually in
    // effect.
    options.interval = session.requestInterval();
    // prepare fills days() and daysNotedEmpty() from the range and the existing history. An empty
    // days() ends the command with 0.
    if (Status s = history.prepare(options); !s.isOk()) return fail(s.message());
    const std::string range = text(*from) + "-" + text(to);
    const std::string file = FlowDatabase::file(folder).string();
    if (history.days().empty()) {
        std::cerr << "history: every trading day of " << range << " is in " << file;
        if (history.daysNotedEmpty() > 0)
            std::cerr << " or noted without ticks (" << history.daysNotedEmpty() << " days; --retry-empty asks again)";
        std::cerr << "; nothing to fetch\n";
        return 0;
    }
    std::cerr << "history: " << history.days().size() << " days of " << range << " to replay, newest first";
    if (history.daysNotedEmpty() > 0)
        std::cerr << " (" << history.daysNotedEmpty() << " noted without ticks are left out; --retry-empty asks again)";
    std::cerr << '\n';
    // An estimate of requests and time is printed only for runs of more than 60 days.
    if (history.days().size() > 60) {
        const HistoryBuildModel::Estimate e = history.estimate();
        std::cerr << "history: about " << numbers::groupThousands(std::llround(e.requests)) << " requests; at "
                  << options.interval << " ms a request on " << options.connections << " connection"
                  << (options.connections == 1 ? "" : "s") << " about " << HistoryBuildModel::durationText(e.seconds)
                  << " (config.ini [Tikvane] RequestInterval and Connections, or --interval and --connections, make it faster)\n";
    }

    TTDXManager& client = session.client();
    client.Host = o.values.count("--host") ? o.values.at("--host") : "";
    if (client.Host.empty())
        if (const Status listed = ServerToUse(folder, client.Host); !listed.isOk()) return fail(listed.message());
    client.Port = *port;
    // The session's timers start before login, because the login exchange is driven by the client.
    session.start();
    if (!LoginStep03(model, client)) return fail(model.start.failure);

    // Ctrl-C ends the day being replayed without writing it: the history keeps whole days.
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    history.start(client);
    std::size_t printed = 0;
    QTimer watch, progress;
    // Every 20 ms the watch passes on a pending interrupt, advances the build, and prints each new
    // line once, tracked by printed. It quits the loop when step() reports nothing left.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (g_interrupted) history.cancel();
        const bool going = history.step();
        for (; printed < history.lines().size(); ++printed) std::cerr << "history: " << history.lines()[printed] << '\n';
        if (!going) QCoreApplication::quit();
    });
    // Once a second, progress on the current day goes to standard error.
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::cerr << "history: " << history.currentDay() << ": " << history.requestsAnswered() << "/"
                  << history.requestsKnown() << " requests answered, "
                  << HistoryBuildModel::durationText(static_cast<double>(history.elapsedMs()) / 1000.0) << '\n';
    });
    watch.start(20);
    progress.start(1000);
    QCoreApplication::exec();
    session.stop();
    // A failure ends the command with 1 before the summary is printed.
    if (!history.failure().empty()) return fail(history.failure());
    std::cerr << "history: " << history.written() << " days written, " << history.skipped() << " without trades skipped, in "
              << seconds(history.elapsedMs()) << '\n';
    // Days whose stocks were not all replayed whole are not written. They make the exit status 1,
    // though the other days are kept.
    if (history.notWhole() > 0)
        return fail(std::to_string(history.notWhole()) +
                    " days were not written: their stocks were not all replayed whole (named above); run again to build them");
    return 0;
}

// Takes every file in the folder's zijin directory named eight digits then "all.bin" whose digits
// form a valid day. A missing directory gives no files, since the iterator's error code is not
// checked. Files are imported oldest first; a day already in the history is left alone, and a file
// that fails counts toward the exit status 1.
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
        // stoul cannot fail here, because the regex matched exactly eight digits.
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
        // Rows are written with the source "saved".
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

// The columns a trader reads, amounts in 万 with two decimals: date, name, close, change,
// net, 主力 (super-large and large), the four class nets, DDX and DMD.
std::vector<std::vector<std::string>> rowsAsView(const std::vector<FlowRow>& rows) {
    std::vector<std::vector<std::string>> lines{{"日期", "名称", "收盘", "涨幅%", "净流入(万)", "主力(万)", "特大单(万)",
                                                 "大单(万)", "中单(万)", "小单(万)", "DDX", "DMD"}};
    const auto value = [](const FlowRow& row, const char* name) { return row.values.at(FlowColumnIndex(name)); };
    const auto wan = [](double yuan) { return numbers::formatFixed(yuan / 10000.0, 2); };
    for (const FlowRow& row : rows) {
        lines.push_back({std::to_string(row.date), row.name, numbers::formatFixed(value(row, "close"), 2),
                         numbers::formatFixed(value(row, "change_pct"), 2), wan(value(row, "net")),
                         wan(value(row, "super_net") + value(row, "large_net"))});
        for (const char* c : {"super_net", "large_net", "medium_net", "small_net"}) lines.back().push_back(wan(value(row, c)));
        lines.back().push_back(numbers::formatFixed(value(row, "ddx"), 2));
        lines.back().push_back(numbers::formatFixed(value(row, "dmd"), 2));
    }
    return lines;
}

// As CSV or TSV every column in yuan; aligned, the trader's columns in 万 (--all: every
// column in yuan).
void printRows(const std::vector<FlowRow>& rows, const Options& o) {
    const auto has = [&](const char* flag) { return std::count(o.flags.begin(), o.flags.end(), flag) > 0; };
    const TextGrid grid = rowsAsGrid(rows);
    if (has("--csv") || has("--tsv")) {
        writeTableText(std::cout, grid, has("--csv") ? TextTableFormat::Csv : TextTableFormat::Tsv);
        return;
    }
    if (!has("--all")) {
        printAligned(rowsAsView(rows), 2);
        return;
    }
    std::vector<std::vector<std::string>> lines;
    for (int r = 0; r < grid.rowCount(); ++r) {
        lines.emplace_back();
        for (int c = 0; c < grid.columnCount(); ++c) lines.back().emplace_back(grid.cell(c, r));
    }
    printAligned(lines, 3);
}

// Exactly one code is required. A missing --from becomes 0 and a missing --to becomes 99991231, so
// either end is left open.
int show(int argc, char** argv, const Options& o) {
    const std::optional<QDate> from = dateOption(o, "--from"), to = dateOption(o, "--to");
    if (o.plain.size() != 1 || !from || !to) return 2;
    QCoreApplication app(argc, argv);
    const std::uint32_t first = from->isValid() ? civil::yyyymmdd(*from) : 0;
    const std::uint32_t last = to->isValid() ? civil::yyyymmdd(*to) : 99991231;
    if (first > last) return fail("--from " + std::to_string(first) + " is after --to " + std::to_string(last));
    const std::filesystem::path folder = FolderOrProgramFolder(o.values.count("--folder") ? o.values.at("--folder") : "");
    std::unique_ptr<FlowDatabase> db;
    if (Status s = openExisting(folder, db); !s.isOk()) return fail(s.message());
    std::vector<FlowRow> rows;
    if (Status s = db->history(o.plain[0], first, last, rows); !s.isOk()) return fail(s.message());
    if (rows.empty()) {
        // The range text names only the ends that were given. With neither end given, the message
        // names just the code.
        const std::string range = from->isValid() || to->isValid()
                                      ? " from " + (first ? std::to_string(first) : std::string("its first day")) + " to " +
                                            (to->isValid() ? std::to_string(last) : std::string("its last"))
                                      : "";
        return fail(FlowDatabase::file(folder).string() + " holds no day of " + o.plain[0] + range);
    }
    printRows(rows, o);
    return 0;
}

// --date is required. --limit defaults to 50 within 1 to 100000. --by defaults to net and must
// name a column from FlowColumns(), or the valid names are listed.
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
    if (rows.empty())
        return fail(FlowDatabase::file(folder).string() + " holds no day " + std::to_string(civil::yyyymmdd(*date)) +
                    " (tikvane-cli history build --from " + std::to_string(civil::yyyymmdd(*date)) + " makes it)");
    printRows(rows, o);
    return 0;
}

}  // namespace

// code stays 2 for an unknown subcommand, a rejected command line, or a subcommand's own usage
// error. In each of these cases the usage is printed.
int runHistoryCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    int code = 2;
    if (what == "build") {
        if (const auto o = parseOptions(rest, {"--host", "--port", "--folder", "--from", "--to", "--connections", "--interval"},
                                        {"--retry-empty"}))
            code = build(argc, argv, *o);
    } else if (what == "import") {
        if (const auto o = parseOptions(rest, {"--folder"}, {})) code = import(argc, argv, *o);
    } else if (what == "show") {
        if (const auto o = parseOptions(rest, {"--folder", "--from", "--to"}, {"--csv", "--tsv", "--all"}))
            code = show(argc, argv, *o);
    } else if (what == "top") {
        if (const auto o = parseOptions(rest, {"--folder", "--date", "--by", "--limit"}, {"--csv", "--tsv", "--all"}))
            code = top(argc, argv, *o);
    }
    if (code == 2)
        std::cerr << "usage: tikvane-cli history build [--host H] [--port P] [--folder DIR] --from YYYYMMDD [--to YYYYMMDD]"
                     " [--connections N] [--interval MS] [--retry-empty]\n"
                     "       tikvane-cli history import [--folder DIR]\n"
                     "       tikvane-cli history show CODE [--folder DIR] [--from YYYYMMDD] [--to YYYYMMDD] [--all|--csv|--tsv]\n"
                     "       tikvane-cli history top --date YYYYMMDD [--folder DIR] [--by COLUMN] [--limit N] [--all|--csv|--tsv]\n";
    return code;
}
