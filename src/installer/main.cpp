// SPDX-License-Identifier: GPL-3.0-or-later
// install: the installer. Without arguments the wizard; with --unattended the copy and the
// shortcuts of the chosen tasks without windows.
#include <QApplication>

#include <iostream>
#include <string_view>

#include "InstallerProgram.h"
#include "QtMessageBox.h"

namespace {

int unattended(int argc, char** argv) {
    // A QCoreApplication without widgets, so this path runs with no display.
    QCoreApplication app(argc, argv);
    InstallModel model(EmbeddedPayload());
    model.BuildPayloadTable();
    // The desktop shortcut is turned off and edtPath is cleared, so only the flags turn shortcuts
    // on and --target must be given.
    model.desktopShortcut = false;
    model.edtPath.clear();
    // The loop starts at 2 because main has already checked that argv[1] is "--unattended".
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--desktop") model.desktopShortcut = true;
        else if (a == "--quick-launch") model.quickLaunchShortcut = true;
        else if (a == "--target" && i + 1 < argc) {
            const std::string_view target = argv[++i];
            if (target.empty()) {
                std::cerr << "install: the target folder is empty\n";
                return 1;
            }
            // A relative target is made absolute against the current directory.
            model.edtPath = std::filesystem::absolute(target);
        }
        else {
            std::cerr << "usage: install --unattended --target DIR [--desktop] [--quick-launch]\n";
            return 2;
        }
    }
    if (model.edtPath.empty()) {
        std::cerr << "install: --target DIR is missing\n";
        return 2;
    }
    InstallModel::Progress progress;
    // Each detail line goes to stdout; the summary and the errors go to stderr.
    progress.detail = [](const std::string& line) { std::cout << line << '\n'; };
    const Status copied = model.Copy(progress);
    if (!copied.isOk()) {
        std::cerr << "install: " << copied.message() << '\n';
        return 1;
    }
    std::cerr << "install: " << model.logList.size() << " files and shortcuts in "
              << (model.installFolder() / kInstallLogName).string() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The flag is recognised only as the first argument; otherwise a QApplication with widgets
    // runs the wizard until exec returns.
    if (argc > 1 && std::string_view(argv[1]) == "--unattended") return unattended(argc, argv);
    QApplication app(argc, argv);
    installQtMessageBox();
    installChineseTranslations();
    InstallerProgram program(EmbeddedPayload());
    program.start();
    return QApplication::exec();
}
