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

// Undoes the installation in `folder`, which must be one: a folder whose InsLog.log names
// its main program or its uninstaller, and that file is there (paths compared with every
// link resolved). Anything else is refused with an error, and nothing is removed.
//
// A log line is taken as the bytes up to its line end. Removed are: the listed files that
// lie inside the folder (links resolved; a listed link is removed, never its target); the
// listed desktop entries that lie where the installer writes them (the applications folder
// and its program group, the desktop, autostart) and start a program of this installation;
// the group's uninstaller entry and bookmark, its menu files and the group folder once no
// other installation's entries are left in it; the folder when empty. A line with a NUL, a
// ".." or a path elsewhere is skipped and reported. The user's data stay unless
// `removeUserData`, which removes only those names. The log goes once nothing it names is
// left to remove; otherwise it is rewritten to name what is left.
UninstallReport Uninstall(const std::filesystem::path& folder, bool removeUserData, std::string_view shippedSettings);
