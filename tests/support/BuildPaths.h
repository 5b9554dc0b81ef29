// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>
#include <system_error>

// A place in the build that a test uses (a program it starts, the folder of its screenshots,
// the installer's payload), given relative to the build's top folder as CMake names it
// (TDXSIM_PATH, TIKVANE_CLI_PATH, SCREENSHOT_DIR, PAYLOAD_DIR). The top is the nearest folder
// above the running test program that holds CMakeCache.txt, so the test runs from any
// working folder, and its compile command is the same in every clone of the project.
inline QString BuildPath(const char* relative) {
    static const std::filesystem::path top = [] {
        std::error_code error;
        std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        while (!dir.empty() && !std::filesystem::exists(dir / "CMakeCache.txt", error) && dir != dir.root_path())
            dir = dir.parent_path();
        return dir;
    }();
    return QString::fromStdString((top / relative).string());
}
