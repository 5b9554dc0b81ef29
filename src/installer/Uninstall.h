// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

// Undoing an installation from its install log, without windows: `uninstall` asks and then
// calls this, `uninstall --unattended` calls it at once.
struct UninstallReport {
    Status status = Status::ok();
    std::vector<std::filesystem::path> removed;
    std::vector<std::string> kept;  // "path: why"
};

// The user's own data in the install folder: day files, saved replays, the downloaded
// archive, and the settings when they differ from the shipped ones.
std::vector<std::filesystem::path> UserDataOf(const std::filesystem::path& folder, std::string_view shippedSettings);

// Removes every file and shortcut InsLog.log in the folder lists (a listed path outside the
// folder is removed only when it is a desktop entry), the uninstaller's own shortcut and
// the bookmark beside the listed program-group shortcuts, those groups and the folder when
// they are empty, and the log. The user's data stay unless `removeUserData`. An error when
// the folder holds no install log.
UninstallReport Uninstall(const std::filesystem::path& folder, bool removeUserData, std::string_view shippedSettings);
