// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shortcuts.h"

#include <QDir>
#include <QStandardPaths>

#include "FileIo.h"

namespace fs = std::filesystem;

namespace {

fs::path fromQt(const QString& path) { return fs::path(path.toStdString()); }

fs::path applicationsFolder() {
    return fromQt(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

Status writeEntry(const fs::path& path, const std::string& text) {
    if (Status s = fileio::writeFileAtomically(path, text); !s.isOk()) return s;
    std::error_code ec;
    fs::permissions(path,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    return Status::ok();
}

}  // namespace

fs::path ShellFolder(ShortcutLocation location) {
    switch (location) {
        case ShortcutLocation::Desktop: {
            // A desktop that is the home folder itself (user-dirs' way of saying "none") or
            // that does not exist gets no shortcut.
            const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            if (desktop.isEmpty() || QDir(desktop) == QDir::home() || !QDir(desktop).exists()) return {};
            return fromQt(desktop);
        }
        case ShortcutLocation::QuickLaunch:
        case ShortcutLocation::Programs:
        case ShortcutLocation::StartMenu: return applicationsFolder();
        case ShortcutLocation::Startup:
            return fromQt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) / "autostart";
    }
    return {};
}

std::string DesktopStringValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string DesktopExecLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        bool quote = word.empty();
        std::string quoted;
        for (const char c : word) {
            if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quote = true;
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            // A percent sign would start a field code.
            quoted += c == '%' ? std::string("%%") : std::string(1, c);
        }
        line += quote ? '"' + quoted + '"' : quoted;
    }
    return DesktopStringValue(line);
}

fs::path CreateShortcut(const ShortcutTarget& target, const std::string& name, const std::string& group,
                        ShortcutLocation location) {
    if (target.program.empty()) return {};
    const std::string title = name.empty() ? target.program.filename().string() : name;
    fs::path folder = ShellFolder(location);
    if (folder.empty()) return {};
    std::error_code ec;
    if (location != ShortcutLocation::Desktop) fs::create_directories(folder, ec);
    if (!group.empty()) {
        folder /= group;
        fs::create_directories(folder, ec);
    }
    if (!fs::is_directory(folder, ec)) return {};

    std::vector<std::string> words{target.program.string()};
    words.insert(words.end(), target.arguments.begin(), target.arguments.end());
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=" + DesktopStringValue(title) + "\n"
                             + (target.comment.empty() ? "" : "Comment=" + DesktopStringValue(target.comment) + "\n") +
                             "Exec=" + DesktopExecLine(words) + "\n"
                             "Path=" + DesktopStringValue(target.program.parent_path().string()) + "\n"
                             "Terminal=" + (target.terminal ? "true" : "false") + "\n"
                             "Categories=Office;Finance;\n";
    const fs::path path = folder / fs::path(title).replace_extension(".desktop");
    return writeEntry(path, text).isOk() ? path : fs::path();
}

fs::path CreateSiteBookmark(const std::string& group, const std::string& url) {
    const fs::path folder = applicationsFolder() / group;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / "Vexlora.desktop";
    const std::string text = "[Desktop Entry]\nType=Link\nName=Vexlora\nURL=" + DesktopStringValue(url) + "\n";
    return writeEntry(path, text).isOk() ? path : fs::path();
}
