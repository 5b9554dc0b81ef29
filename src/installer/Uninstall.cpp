// SPDX-License-Identifier: GPL-3.0-or-later
#include "Uninstall.h"

#include <algorithm>
#include <set>

#include "FileIo.h"
#include "InstallModel.h"

namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

std::vector<fs::path> readLog(const std::string& text) {
    std::vector<fs::path> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.emplace_back(line);
        start = end + 1;
    }
    return paths;
}

}  // namespace

std::vector<fs::path> UserDataOf(const fs::path& folder, std::string_view shippedSettings) {
    std::vector<fs::path> data;
    std::error_code ec;
    for (const char* name : {"data", "zijin", "gpdata.zip"})
        if (fs::exists(fs::symlink_status(folder / name, ec))) data.push_back(folder / name);
    std::string settings;
    if (fileio::readFile(folder / "config.ini", settings).isOk() && settings != shippedSettings)
        data.push_back(folder / "config.ini");
    return data;
}

UninstallReport Uninstall(const fs::path& folder, bool removeUserData, std::string_view shippedSettings) {
    UninstallReport report;
    const fs::path logPath = folder / kInstallLogName;
    std::string text;
    if (const Status s = fileio::readFile(logPath, text); !s.isOk()) {
        report.status = Status::error("没有找到安装记录: " + s.message());
        return report;
    }
    const std::vector<fs::path> userData = UserDataOf(folder, shippedSettings);
    const auto isUserData = [&](const fs::path& p) { return std::ranges::find(userData, p) != userData.end(); };

    std::error_code ec;
    std::set<fs::path> groups;
    const auto removeFile = [&](const fs::path& path) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (!fs::exists(status)) return;
        if (fs::is_directory(status)) {
            report.kept.push_back(path.string() + ": 是文件夹");
        } else if (fs::remove(path, ec)) {
            report.removed.push_back(path);
        } else {
            report.kept.push_back(path.string() + ": " + ec.message());
        }
    };
    for (const fs::path& path : readLog(text)) {
        const bool shortcut = path.is_absolute() && path.extension() == ".desktop";
        if (!path.is_absolute() || (!inside(path, folder) && !shortcut)) {
            report.kept.push_back(path.string() + ": 不在安装文件夹中");
            continue;
        }
        if (!removeUserData && isUserData(path)) {
            report.kept.push_back(path.string() + ": 您的设置");
            continue;
        }
        if (shortcut && path.parent_path().filename() == kProgramGroup) groups.insert(path.parent_path());
        removeFile(path);
    }
    for (const fs::path& group : groups) {
        removeFile(group / "卸载程序.desktop");
        removeFile(group / "Vexlora.desktop");
        if (fs::is_empty(group, ec)) fs::remove(group, ec);
    }
    if (removeUserData) {
        for (const fs::path& path : userData) {
            if (fs::is_directory(fs::symlink_status(path, ec))) {
                if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) report.removed.push_back(path);
                else report.kept.push_back(path.string() + ": " + ec.message());
            } else {
                removeFile(path);
            }
        }
    } else {
        for (const fs::path& path : userData)
            if (path.filename() != "config.ini") report.kept.push_back(path.string() + ": 您的数据");
    }
    removeFile(logPath);
    if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
    return report;
}
