// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisCommand.h"

#include <QCoreApplication>

#include <iostream>
#include <optional>

#include "AnalysisData.h"
#include "CliModels.h"
#include "Numbers.h"

int runAnalysisCommand(int argc, char** argv, const std::vector<std::string>& args) {
    std::string folder;
    int days = 10;
    bool ok = !args.empty() && args[0] == "build";
    for (std::size_t i = 1; ok && i < args.size(); ++i) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--folder") folder = args[++i];
        else if (args[i] == "--days") {
            const std::optional<int> n = numbers::parseInt(args[++i]);
            ok = n && *n >= 1 && *n <= 250;
            if (ok) days = *n;
        } else ok = false;
    }
    if (!ok) {
        std::cerr << "usage: tikvane-cli analysis build [--folder DIR] [--days N]\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path root = FolderOrProgramFolder(folder);
    std::vector<QDate> used;
    if (const Status built = BuildAnalysisData(root, days, &used); !built.isOk()) {
        std::cerr << "tikvane-cli: " << built.message() << '\n';
        return 1;
    }
    for (const QDate& day : used) std::cout << day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() << '\n';
    for (const char* file : kAnalysisFiles) std::cerr << "analysis: wrote " << (root / file).string() << '\n';
    return 0;
}
