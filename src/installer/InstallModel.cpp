// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallModel.h"

#include <QStandardPaths>

#include <algorithm>
#include <cctype>

#include "FileIo.h"
#include "Shortcuts.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isProgram(std::string_view bytes) { return bytes.starts_with("\x7f" "ELF"); }

// The settings a reinstall keeps: the user's watch list and chosen server.
constexpr std::string_view kSettingsFile = "config.ini";

}  // namespace

fs::path DefaultTargetFolder() {
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
}

fs::path InstallModel::PickerStart() {
    const fs::path fallback = DefaultTargetFolder();
    std::error_code ec;
    return fs::is_directory(fallback, ec) ? fallback : fs::path();
}

fs::path InstallModel::FieldAfterPicking(const fs::path& chosen) { return chosen.empty() ? PickerStart() : chosen; }

InstallModel::FinishSteps InstallModel::Finish() const {
    FinishSteps steps;
    if (runNow) steps.run = installFolder() / mainProgramName;
    steps.openSite = openSite;
    steps.thank = !runNow && !openSite;
    return steps;
}

Status InstallModel::Copy(const Progress& progress) {
    logList.clear();
    if (edtPath.empty()) {
        progress.detail("没有指定目标文件夹");
        return Status::error("没有指定目标文件夹");
    }
    const Status copied = copyFiles(progress);
    if (copied.isOk()) makeShortcuts();
    // Saved after a failure too, so the uninstaller finds the files written before it.
    const Status saved = logList.empty() ? Status::ok() : saveLog();
    if (!copied.isOk()) return copied;
    if (!saved.isOk()) progress.detail(saved.message());
    return saved;
}

Status InstallModel::copyFiles(const Progress& progress) {
    progress.bar(10);
    progress.pause(10);
    const fs::path folder = installFolder();
    std::error_code ec, probe;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, probe)) {
        const std::string why = "无法创建安装文件夹 " + folder.string() + ": " + (ec ? ec.message() : "不是文件夹");
        progress.detail(why);
        return Status::error(why);
    }
    const auto step = [&] {
        progress.bar(100);
        progress.pause(100);
        progress.bar(30);
        progress.pause(100);
    };
    step();

    for (std::size_t n = 0; n < payloadTable.size(); ++n) {
        const std::string resource = PayloadResourceName(static_cast<int>(n));
        const std::string name = PayloadFileName(payloadTable[n], resource);
        if (lower(name) == kMainProgram) mainProgramName = name;
        if (lower(name) == kCompanionProgram) companionProgramName = name;
        const fs::path target = folder / name;
        const std::optional<std::string_view> bytes = m_payload(resource);
        if (!bytes) {
            const std::string why = target.string() + ": 安装程序缺少文件 " + resource;
            progress.detail(why);
            return Status::error(why);
        }
        std::string kept;
        if (name == kSettingsFile && fileio::readFile(target, kept).isOk() && kept != *bytes) {
            progress.detail(target.string() + "  (保留原有设置: 自选股和所选服务器不变)");
        } else {
            // Written beside and renamed over the old file, so a running program keeps its own.
            if (const Status s = fileio::writeFileAtomically(target, *bytes); !s.isOk()) {
                progress.detail(s.message());
                return s;
            }
            if (isProgram(*bytes))
                fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::add, ec);
            progress.detail(target.string());
        }
        logList.push_back(target);
        step();
    }
    progress.bar(100);
    progress.pause(100);
    return Status::ok();
}

void InstallModel::makeShortcuts() {
    const fs::path folder = installFolder();
    const auto log = [&](const fs::path& link) {
        if (link.string().size() > 1) logList.push_back(link);
    };
    const ShortcutTarget main{folder / mainProgramName, {}, false, "盘中实时资金流向分析"};
    log(CreateShortcut(main, "资金分析系统", kProgramGroup, ShortcutLocation::Programs));
    log(CreateShortcut({folder / companionProgramName, {}, false, "交易时段小窗口"}, "窗口精灵", kProgramGroup,
                       ShortcutLocation::Programs));
    log(CreateShortcut({folder / kServerProgram, {"--clock", "live"}, true, "本机模拟行情和分析数据服务器"},
                       "行情模拟服务器", kProgramGroup, ShortcutLocation::Programs));
    // Not logged: the uninstaller removes it, and the bookmark, with the group.
    CreateShortcut({folder / kUninstallProgram, {}, false, "卸载 Vexlora股票资金分析系统"}, "卸载程序", kProgramGroup,
                   ShortcutLocation::Programs);
    CreateSiteBookmark(kProgramGroup, kSiteUrl);
    if (desktopShortcut) log(CreateShortcut(main, "Vexlora", "", ShortcutLocation::Desktop));
    if (quickLaunchShortcut) log(CreateShortcut(main, "Vexlora", "", ShortcutLocation::QuickLaunch));
}

Status InstallModel::saveLog() const {
    std::string text;
    for (const fs::path& path : logList) text += path.string() + "\n";
    // Shortcuts an earlier installation made and this one did not (a desktop shortcut not
    // chosen this time) stay listed while they exist, so that uninstall still finds them.
    std::string earlier;
    if (fileio::readFile(installFolder() / kInstallLogName, earlier).isOk()) {
        std::size_t start = 0;
        while (start < earlier.size()) {
            const std::size_t end = std::min(earlier.find('\n', start), earlier.size());
            const fs::path path(earlier.substr(start, end - start));
            start = end + 1;
            std::error_code ec;
            if (path.extension() == ".desktop" && std::ranges::find(logList, path) == logList.end() &&
                fs::is_regular_file(path, ec))
                text += path.string() + "\n";
        }
    }
    return fileio::writeFileAtomically(installFolder() / kInstallLogName, text);
}
