// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Shortcuts as a Linux desktop has them: desktop entries (".desktop" files) in the folders
// the XDG base-directory and user-directory conventions name.

enum class ShortcutLocation {
    Desktop = 0,      // the user's desktop folder (xdg-user-dir DESKTOP), when there is one
    QuickLaunch = 1,  // the user's applications folder itself, where launchers list it at the top
    Programs = 2,     // the user's applications folder ($XDG_DATA_HOME/applications)
    Startup = 3,      // $XDG_CONFIG_HOME/autostart
    StartMenu = 5,    // the applications folder as well
};

// The folder of a location, or an empty path when the user has none (no desktop folder).
std::filesystem::path ShellFolder(ShortcutLocation location);

struct ShortcutTarget {
    std::filesystem::path program;  // absolute
    std::vector<std::string> arguments;
    bool terminal = false;  // a console program, started in a terminal
    std::string comment;    // what it is for, shown as the entry's tooltip
};

// Writes the desktop entry `name`.desktop (the name's extension replaced) that starts the
// target in its own folder, into the location or its sub-folder `group` (made when missing),
// and makes it executable, as desktops ask of launchers they trust. The name is the entry's
// Name (an empty name takes the program's file name), the target's comment its Comment. Returns the entry's path,
// or an empty path when the location is missing, the group folder cannot be made or the
// file cannot be written.
std::filesystem::path CreateShortcut(const ShortcutTarget& target, const std::string& name, const std::string& group,
                                     ShortcutLocation location);

// The bookmark of the maker's web site: a link entry "Vexlora.desktop" in the program group.
std::filesystem::path CreateSiteBookmark(const std::string& group, const std::string& url);

// The text of a desktop entry's Exec key for these words: each quoted when it holds a
// character the desktop-entry rules reserve, then escaped as every string value is.
std::string DesktopExecLine(const std::vector<std::string>& words);

// A string value of a desktop entry: backslash, line breaks and tabs escaped.
std::string DesktopStringValue(const std::string& text);
