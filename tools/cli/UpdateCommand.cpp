// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateCommand.h"

#include <QCoreApplication>

#include <iostream>

#include "AnalysisArchive.h"
#include "AnalysisDownload.h"
#include "CliModels.h"
#include "Numbers.h"

int runUpdateCommand(int argc, char** argv, const std::vector<std::string>& args) {
    std::string url, folder;
    // The default timeout is kDownloadDeadlineMs expressed in whole seconds.
    int timeoutSeconds = kDownloadDeadlineMs / 1000;
    bool ok = true;
    // Every option takes a value, and the loop stops at the first error.
    for (std::size_t i = 0; ok && i < args.size(); ++i) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--url") url = args[++i];
        else if (args[i] == "--folder") folder = args[++i];
        else if (args[i] == "--timeout") {
            const std::optional<int> n = numbers::parseInt(args[++i]);
            // Out of range leaves ok false, so the usage is printed; the value_or(0) matters only
            // when ok holds.
            ok = n && *n >= 1 && *n <= 3600;
            timeoutSeconds = n.value_or(0);
        }
        else ok = false;
    }
    if (!ok) {
        std::cerr << "usage: tikvane-cli update [--url URL] [--folder DIR] [--timeout SECONDS (1-3600, default 60)]\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path root = FolderOrProgramFolder(folder);
    // Without --url the address comes from AnalysisArchiveUrl for the folder.
    const QUrl address = url.empty() ? AnalysisArchiveUrl(root) : QUrl(QString::fromStdString(url));
    std::cerr << "update: " << address.toString().toStdString() << '\n';
    // The deadline is passed in milliseconds, so 60 seconds become 60000.
    const DownloadOutcome downloaded = DownLoadGPData(address, root, 2000, timeoutSeconds * 1000);
    if (downloaded.stored) std::cout << "stored " << (root / "gpdata.zip").string() << " (" << downloaded.bytes << " bytes)\n";
    // As a login does, the archive at hand is unpacked, the new one or the one kept.
    const UnpackReport unpacked = UnpackArchiveFile(root / "gpdata.zip", root);
    for (const std::string& name : unpacked.extracted) std::cout << "extracted " << name << '\n';
    for (const std::string& why : unpacked.skipped) std::cout << "skipped " << why << '\n';
    // A download failure is reported ahead of any unpack failure.
    if (!downloaded.stored) {
        std::cerr << "tikvane-cli: kept the old " << (root / "gpdata.zip").string() << ": " << downloaded.reason << '\n';
        return 1;
    }
    if (!unpacked.status.isOk()) {
        std::cerr << "tikvane-cli: " << unpacked.status.message() << '\n';
        return 1;
    }
    return 0;
}
