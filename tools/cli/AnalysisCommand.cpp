// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisCommand.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <iostream>
#include <optional>

#include "AnalysisData.h"
#include "CliModels.h"
#include "Numbers.h"

namespace {

// Both the length and the parse must pass: "20240230" parses to an invalid date and is refused.
std::optional<QDate> parseDay(const std::string& text) {
    const QDate day = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyyMMdd"));
    if (text.size() != 8 || !day.isValid()) return std::nullopt;
    return day;
}

std::string dayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

}  // namespace

// args[0] must be "build"; every later option takes the next argument as its value, so an option
// left without one, or an unknown option, fails the parse.
int runAnalysisCommand(int argc, char** argv, const std::vector<std::string>& args) {
    std::string folder;
    std::optional<int> days;
    std::optional<QDate> from, to;
    bool ok = !args.empty() && args[0] == "build";
    for (std::size_t i = 1; ok && i < args.size(); ++i) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--folder") folder = args[++i];
        else if (args[i] == "--days") {
            days = numbers::parseInt(args[++i]);
            // --days accepts 1 to 250; a non-number leaves days empty and fails as well.
            ok = days && *days >= 1 && *days <= 250;
        } else if (args[i] == "--from" || args[i] == "--to") {
            std::optional<QDate>& day = args[i] == "--from" ? from : to;
            day = parseDay(args[++i]);
            ok = day.has_value();
        } else ok = false;
    }
    // A range, or a number of the newest saved replays; not both.
    ok = ok && !(days && (from || to)) && !(to && !from) && !(from && to && *to < *from);
    // A usage error exits with 2, unlike a failed build, which exits with 1.
    if (!ok) {
        std::cerr << "usage: tikvane-cli analysis build [--folder DIR] [--days N | --from YYYYMMDD [--to YYYYMMDD]]\n";
        return 2;
    }
    // The Qt application is only created once the arguments are known to be usable.
    QCoreApplication app(argc, argv);
    const std::filesystem::path root = FolderOrProgramFolder(folder);
    // Without --to the range ends today, the same default the loop below uses for its bound.
    if (from) {
        std::vector<AnalysisSourceDay> used;
        if (const Status built = BuildAnalysisDataOfRange(root, *from, to.value_or(QDate::currentDate()), &used);
            !built.isOk()) {
            std::cerr << "tikvane-cli: " << built.message() << '\n';
            return 1;
        }
        // stdout gets one line per day that was used, with the store it came from; the messages go
        // to stderr.
        for (const AnalysisSourceDay& d : used)
            std::cout << dayText(d.day) << "  " << (d.source == AnalysisSourceDay::History ? "flow.sqlite" : "zijin") << '\n';
        // The weekdays of the range that neither held.
        std::string missing;
        int left = 0;
        // Saturdays and Sundays (dayOfWeek 6 and 7) are never reported missing. At most 20 dates
        // are listed: with 23 missing, 20 are named and followed by ", …".
        for (QDate d = *from; d <= to.value_or(QDate::currentDate()); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5 || std::ranges::any_of(used, [&](const AnalysisSourceDay& u) { return u.day == d; })) continue;
            if (++left <= 20) missing += (missing.empty() ? "" : ", ") + dayText(d);
        }
        if (left > 0)
            std::cerr << "analysis: " << left << " weekdays of the range are in neither flow.sqlite nor zijin and were left out: "
                      << missing << (left > 20 ? ", …" : "") << '\n';
    } else {
        std::vector<QDate> used;
        // Without --days, the newest 10 saved replays are used.
        if (const Status built = BuildAnalysisData(root, days.value_or(10), &used); !built.isOk()) {
            std::cerr << "tikvane-cli: " << built.message() << '\n';
            return 1;
        }
        for (const QDate& day : used) std::cout << dayText(day) << '\n';
    }
    // The written files go to stderr, so stdout keeps only the list of days.
    for (const char* file : kAnalysisFiles) std::cerr << "analysis: wrote " << (root / file).string() << '\n';
    return 0;
}
