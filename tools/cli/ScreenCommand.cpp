// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenCommand.h"

#include <QCoreApplication>

#include <iostream>

#include "CliModels.h"
#include "PostMarketModel.h"
#include "ScreeningModel.h"
#include "TableFile.h"

// Accepts --tsv and --folder DIR only; anything else, or --folder with no value, stops the loop
// and prints the usage with exit 2.
int runScreenCommand(int argc, char** argv, const std::vector<std::string>& args) {
    std::string folder;
    bool tsv = false, ok = true;
    for (std::size_t i = 0; ok && i < args.size(); ++i) {
        if (args[i] == "--tsv") tsv = true;
        else if (args[i] == "--folder" && i + 1 < args.size()) folder = args[++i];
        else ok = false;
    }
    if (!ok) {
        std::cerr << "usage: tikvane-cli screen [--folder DIR] [--tsv]\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path root = FolderOrProgramFolder(folder);
    // The window works on what it holds when a file is missing; here that is a failure.
    for (const char* file : {"hskddx.bin", "hskdmd.bin", "hskqt.bin"}) {
        TextGrid probe;
        if (const Status read = readTableFile(root / file, probe); !read.isOk()) {
            std::cerr << "tikvane-cli: " << (root / file).string() << ": " << read.message() << '\n';
            return 1;
        }
    }
    PostMarketTableModel summary(PostMarketKind::Summary, root), other(PostMarketKind::Other, root);
    TfrmXG_NGModel model(summary, other);
    // pnlStartClick fills SG01 to SG04; a non-empty lastError is reported on stderr, but the lists
    // are still printed and the exit code stays 0.
    model.pnlStartClick();
    if (!model.lastError.empty()) std::cerr << "screen: " << model.lastError << '\n';

    const std::pair<const char*, const TextGrid*> lists[] = {
        {"SG01", &model.SG01}, {"SG02", &model.SG02}, {"SG03", &model.SG03}, {"SG04", &model.SG04}};
    for (const auto& [name, list] : lists) {
        // SG04 shows four columns, the other lists three.
        const int columns = list == &model.SG04 ? 4 : 3;
        std::vector<std::vector<std::string>> lines;
        for (int r = 1; r < list->rowCount(); ++r) {
            if (list->cell(0, r).empty()) continue;  // the empty row that closes SG03
            const TextGrid::Row row = list->row(r);
            // Only the first columns cells of each row are kept.
            lines.emplace_back(row.begin(), row.begin() + columns);
        }
        // Counts go to stderr and lists to stdout, so redirected output holds only the "# name"
        // lines and the rows.
        std::cerr << "screen: " << name << " " << lines.size() << " stocks\n";
        std::cout << "# " << name << '\n';
        if (!tsv) {
            printAligned(lines);
            continue;
        }
        for (const std::vector<std::string>& line : lines) {
            // A tab goes between cells, never before the first.
            for (int c = 0; c < columns; ++c) std::cout << (c ? "\t" : "") << line[static_cast<std::size_t>(c)];
            std::cout << '\n';
        }
    }
    return 0;
}
