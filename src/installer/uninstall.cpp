// SPDX-License-Identifier: GPL-3.0-or-later
// uninstall: removes what the installer wrote, as its install log lists it, after asking.
// uninstall [--unattended] [--purge] [--folder DIR]: without windows, --purge also removes
// the user's own data; the folder defaults to the program's own.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>

#include <iostream>
#include <string_view>

#include "InstallModel.h"
#include "QtMessageBox.h"
#include "Uninstall.h"

namespace {

std::string shippedSettings() {
    // The settings shipped inside the program as a Qt resource. When the resource cannot be opened
    // the result is empty, and any non-empty config.ini then differs from it and counts as user
    // data.
    QFile file(QStringLiteral(":/vexlora/config.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

QString summary(const UninstallReport& report) {
    QString text = QStringLiteral("Vexlora股票资金分析系统 已经卸载。");
    // Only the kept lines are listed, one per line under the heading; report.removed is not shown.
    if (!report.kept.empty()) {
        text += QStringLiteral("\n\n以下文件保留:");
        for (const std::string& line : report.kept) text += QLatin1Char('\n') + QString::fromStdString(line);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    bool unattended = false, purge = false;
    std::filesystem::path folder;
    // Options may come in any order. A --folder with no value after it, or any other argument,
    // exits 2 with the usage line.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--unattended") unattended = true;
        else if (a == "--purge") purge = true;
        else if (a == "--folder" && i + 1 < argc) {
            const std::string_view given = argv[++i];
            if (given.empty()) {
                std::cerr << "uninstall: the folder is empty\n";
                return 1;
            }
            // A relative folder is made absolute against the current directory.
            folder = std::filesystem::absolute(given);
        }
        else {
            std::cerr << "usage: uninstall [--unattended] [--purge] [--folder DIR]\n";
            return 2;
        }
    }
    if (unattended) {
        QCoreApplication app(argc, argv);
        // applicationDirPath needs the QCoreApplication made above; the default folder is the one
        // the uninstall program itself lives in.
        if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
        const UninstallReport report = Uninstall(folder, purge, shippedSettings());
        // On refusal the error goes to stderr and the exit code is 1.
        if (!report.status.isOk()) {
            std::cerr << "uninstall: " << report.status.message() << '\n';
            return 1;
        }
        // One tab-separated line per path: the removed paths first, then the kept ones with their
        // reasons.
        for (const auto& path : report.removed) std::cout << "removed\t" << path.string() << '\n';
        for (const auto& line : report.kept) std::cout << "kept\t" << line << '\n';
        return 0;
    }

    QApplication app(argc, argv);
    installChineseTranslations();
    QApplication::setApplicationName(QString::fromUtf8(kInstallerAppTitle));
    // The same default as the windowless path, taken once the QApplication exists.
    if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
    const QString caption = QStringLiteral("卸载程序");
    QMessageBox ask(QMessageBox::Question, caption,
                    QStringLiteral("确定要卸载 Vexlora股票资金分析系统 吗?\n\n安装文件夹: ") +
                        QString::fromStdString(folder.string()),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The check box is owned by the dialog; its state, read after exec, becomes removeUserData.
    auto* alsoData = new QCheckBox(QStringLiteral("同时删除我的数据 (自选股设置、日线数据、复盘数据)"), &ask);
    ask.setCheckBox(alsoData);
    // Cancel or closing the dialog exits 0 without touching anything.
    if (ask.exec() != QMessageBox::Ok) return 0;
    const UninstallReport report = Uninstall(folder, alsoData->isChecked(), shippedSettings());
    if (!report.status.isOk()) {
        QMessageBox::warning(nullptr, caption, QString::fromStdString(report.status.message()));
        return 1;
    }
    QMessageBox::information(nullptr, caption, summary(report));
    return 0;
}
