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
    std::filesystem::path program{};  // absolute
    std::vector<std::string> arguments{};
    bool terminal = false;  // a console program, started in a terminal
    std::string comment{};  // what it is for, shown as the entry's tooltip
    std::filesystem::path icon{};  // an absolute picture, or none
    std::string windowClass{};     // the class of the program's windows, so docks group them
    std::string keywords{};        // "a;b;" for the launchers' search
    // The menu's categories; entries of a program group have none, as the group's own
    // menu file places them.
    std::string categories = "Office;Finance;";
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

// The program group as a submenu of the applications menu, as the freedesktop menu rules
// provide: the directory entry (its name and icon) and a merged menu file that lists the
// group's entries by their desktop-file ids ("group-name.desktop"). Returns the two paths,
// or nothing when either cannot be written.
std::vector<std::filesystem::path> CreateProgramGroupMenu(const std::string& group, const std::filesystem::path& icon,
                                                          const std::vector<std::string>& entryNames);
// Where that menu's two files go: $XDG_DATA_HOME/desktop-directories/vexlora-GROUP.directory
// and $XDG_CONFIG_HOME/menus/applications-merged/vexlora-GROUP.menu.
std::vector<std::filesystem::path> ProgramGroupMenuFiles(const std::string& group);

// The program a desktop entry's Exec key starts (its first word, unquoted and unescaped),
// or an empty path when the entry has no Exec key.
std::filesystem::path DesktopEntryProgram(const std::string& entryText);

// The text of a desktop entry's Exec key for these words: each quoted when it holds a
// character the desktop-entry rules reserve, then escaped as every string value is.
std::string DesktopExecLine(const std::vector<std::string>& words);

// A string value of a desktop entry: backslash, line breaks and tabs escaped.
std::string DesktopStringValue(const std::string& text);
