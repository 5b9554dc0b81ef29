// SPDX-License-Identifier: GPL-3.0-or-later
// tikvane-cli: the program's core without windows, for scripts and terminals.
#include <QString>
#include <QtGlobal>

#include <iostream>
#include <string>
#include <vector>

#include "AnalysisCommand.h"
#include "ChartCommand.h"
#include "DaysCommand.h"
#include "HistoryCommand.h"
#include "ReplayCommand.h"
#include "ScreenCommand.h"
#include "TableCommand.h"
#include "UpdateCommand.h"
#include "WatchCommand.h"

namespace {

// Qt's remarks about the session it runs in (no XDG_RUNTIME_DIR under cron or ssh, no
// display) are no part of a command's output, whose errors are one line each.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Environment remarks are messages starting "QStandardPaths:" or from a category starting
    // "qt.qpa"; a null category counts as empty.
    const bool environment = message.startsWith(QLatin1String("QStandardPaths:")) ||
                             QLatin1String(context.category ? context.category : "").startsWith(QLatin1String("qt.qpa"));
    // Debug and warning messages of that kind are dropped, while critical and fatal ones are
    // printed.
    if (type < QtCriticalMsg && environment) return;
    // Every message not dropped is formatted with qFormatLogMessage and written to stderr on one
    // line.
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << '\n';
}

}  // namespace

// The handler is installed first, so messages from any QCoreApplication a command creates pass
// through it.
int main(int argc, char** argv) {
    qInstallMessageHandler(quietQtMessages);
    // args leaves out the program name. argc and argv go unchanged to the commands that build a
    // QCoreApplication, and table gets only its arguments.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The first argument picks the command, which receives the remaining arguments without it.
    if (!args.empty() && args[0] == "table") return runTableCommand({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "watch") return runWatchCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "days") return runDaysCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "chart") return runChartCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "replay") return runReplayCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "analysis") return runAnalysisCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "screen") return runScreenCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "update") return runUpdateCommand(argc, argv, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "history") return runHistoryCommand(argc, argv, {args.begin() + 1, args.end()});
    // No argument or an unknown command prints every usage line and exits 2, the same code the
    // commands use for bad arguments.
    std::cerr << "usage: tikvane-cli table dump FILE [--csv]\n"
                 "       tikvane-cli table build TEXTFILE OUT.bin [--csv]\n"
                 "       tikvane-cli watch --host H [--port P] [--folder DIR] [--seconds N] [--every S] [--tsv]\n"
                 "       tikvane-cli days [--host H] [--port P] [--folder DIR] [--connections N] [CODE...]\n"
                 "       tikvane-cli chart kline CODE [--folder DIR] [--width W] [--height H] [--bar-width N]"
                 " [--offset N] [--flow] [--out FILE.png]\n"
                 "       tikvane-cli chart minute CODE --host H [--port P] [--folder DIR] [--date YYYYMMDD]"
                 " [--width W] [--height H] [--out FILE.png]\n"
                 "       tikvane-cli replay [--host H] [--port P] [--folder DIR] [--interval MS] [--connections N]"
                 " [--date YYYYMMDD] [--save] [--tsv|--csv]\n"
                 "       tikvane-cli analysis build [--folder DIR] [--days N | --from YYYYMMDD [--to YYYYMMDD]]\n"
                 "       tikvane-cli screen [--folder DIR] [--tsv]\n"
                 "       tikvane-cli update [--url URL] [--folder DIR]\n"
                 "       tikvane-cli history build [--host H] [--port P] [--folder DIR] --from YYYYMMDD [--to YYYYMMDD]"
                 " [--connections N] [--interval MS]\n"
                 "       tikvane-cli history import [--folder DIR]\n"
                 "       tikvane-cli history show CODE [--folder DIR] [--from YYYYMMDD] [--to YYYYMMDD] [--csv|--tsv]\n"
                 "       tikvane-cli history top --date YYYYMMDD [--folder DIR] [--by COLUMN] [--limit N] [--csv|--tsv]\n";
    return 2;
}
