// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallModel.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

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
    const Status checked = checkTarget();
    if (!checked.isOk()) {
        progress.detail(checked.message());
        return checked;
    }
    m_earlierShortcuts = earlierShortcuts();
    Status copied = copyFiles(progress);
    if (copied.isOk()) {
        makeShortcuts();
        copied = saveLog();
        if (!copied.isOk()) progress.detail(copied.message());
    }
    return copied;
}

Status InstallModel::checkTarget() const {
    if (edtPath.empty()) return Status::error("没有指定目标文件夹");
    const std::string path = edtPath.string();
    // One path a line in the install log: a line break in it would split the log.
    if (path.find_first_of("\r\n") != std::string::npos) return Status::error("目标文件夹的路径含有换行符, 请换一个文件夹");
    // Desktop entries and the log hold UTF-8 text only.
    const std::string asUtf8 = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())).toStdString();
    if (asUtf8 != path) return Status::error("目标文件夹的路径不是 UTF-8 文字, 请换一个文件夹: " + asUtf8);
    // A folder someone else made (in a shared parent such as /tmp) may hold links planted
    // to steer the copy; it is not installed into.
    struct stat link {}, folder {};
    const fs::path target = installFolder();
    if (::lstat(target.c_str(), &link) == 0) {
        const bool foreign = link.st_uid != ::geteuid() ||
                             (::stat(target.c_str(), &folder) == 0 && folder.st_uid != ::geteuid());
        if (foreign) return Status::error("安装文件夹属于另一个用户, 不安装到这里: " + target.string());
    }
    return Status::ok();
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
        // Saved as the files land, so that an installation left half-way can be uninstalled.
        if (const Status s = saveLog(); !s.isOk()) {
            progress.detail(s.message());
            return s;
        }
        step();
    }
    progress.bar(100);
    progress.pause(100);
    return Status::ok();
}

void InstallModel::makeShortcuts() {
    const fs::path folder = installFolder();
    const fs::path icon = folder / kIconFile;
    const auto log = [&](const fs::path& link) {
        if (link.string().size() > 1) logList.push_back(link);
    };
    const auto entry = [&](std::string_view program, std::vector<std::string> arguments, bool terminal,
                           std::string comment) {
        // No categories: the group's menu file places them.
        return ShortcutTarget{.program = folder / program,
                              .arguments = std::move(arguments),
                              .terminal = terminal,
                              .comment = std::move(comment),
                              .icon = icon,
                              .categories = {}};
    };
    ShortcutTarget main = entry(mainProgramName, {}, false, "盘中实时资金流向分析");
    main.windowClass = kWindowClass;
    main.keywords = kKeywords;
    log(CreateShortcut(main, "资金分析系统", kProgramGroup, ShortcutLocation::Programs));
    log(CreateShortcut(entry(companionProgramName, {}, false, "交易时段小窗口"), "窗口精灵", kProgramGroup,
                       ShortcutLocation::Programs));
    log(CreateShortcut(entry(kServerProgram, {"--clock", "live"}, true, "本机模拟行情和分析数据服务器"),
                       "行情模拟服务器", kProgramGroup, ShortcutLocation::Programs));
    // Not logged: the uninstaller removes it, the bookmark and the menu with the group.
    CreateShortcut(entry(kUninstallProgram, {}, false, "卸载 Vexlora股票资金分析系统"), "卸载程序", kProgramGroup,
                   ShortcutLocation::Programs);
    CreateSiteBookmark(kProgramGroup, kSiteUrl);
    CreateProgramGroupMenu(kProgramGroup, icon, {"资金分析系统", "窗口精灵", "行情模拟服务器", "卸载程序", "Vexlora"});
    // Loose entries, placed by their categories.
    main.categories = ShortcutTarget{}.categories;
    if (desktopShortcut) log(CreateShortcut(main, "Vexlora", "", ShortcutLocation::Desktop));
    if (quickLaunchShortcut) log(CreateShortcut(main, "Vexlora", "", ShortcutLocation::QuickLaunch));
}

std::vector<fs::path> InstallModel::earlierShortcuts() const {
    std::vector<fs::path> shortcuts;
    std::string earlier;
    if (!fileio::readFile(installFolder() / kInstallLogName, earlier, 1 << 20).isOk()) return shortcuts;
    std::size_t start = 0;
    while (start < earlier.size()) {
        const std::size_t end = std::min(earlier.find('\n', start), earlier.size());
        const fs::path path(earlier.substr(start, end - start));
        start = end + 1;
        std::error_code ec;
        if (path.extension() == ".desktop" && fs::is_regular_file(path, ec)) shortcuts.push_back(path);
    }
    return shortcuts;
}

Status InstallModel::saveLog() const {
    std::string text;
    for (const fs::path& path : logList) text += path.string() + "\n";
    // Shortcuts an earlier installation made and this one did not (a desktop shortcut not
    // chosen this time) stay listed while they exist, so that uninstall still finds them.
    for (const fs::path& path : m_earlierShortcuts)
        if (std::ranges::find(logList, path) == logList.end()) text += path.string() + "\n";
    return fileio::writeFileAtomically(installFolder() / kInstallLogName, text);
}
