// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shortcuts.h"

#include <QDir>
#include <QStandardPaths>

#include "FileIo.h"

namespace fs = std::filesystem;

namespace {

// toStdString gives UTF-8 bytes, which std::filesystem takes as the native narrow encoding.
fs::path fromQt(const QString& path) { return fs::path(path.toStdString()); }

fs::path applicationsFolder() {
    return fromQt(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

Status writeEntry(const fs::path& path, const std::string& text) {
    // Only a failed write is reported; a failure to set mode 0755 is dropped via ec and the entry
    // still counts as written.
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
        // These three all map to the same folder, so entries of the same name and group written
        // for them replace one another.
        case ShortcutLocation::StartMenu: return applicationsFolder();
        case ShortcutLocation::Startup:
            return fromQt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) / "autostart";
    }
    return {};
}

// Only backslash, newline, carriage return and tab are escaped; for example a\b becomes a\\b and a
// line break becomes \n, while ';' and '%' pass unchanged.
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
        // An empty word is quoted so it survives as an empty argument instead of vanishing.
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
    // The desktop folder is never created, since ShellFolder already demands that it exist; the
    // other locations are made when missing.
    if (location != ShortcutLocation::Desktop) fs::create_directories(folder, ec);
    if (!group.empty()) {
        folder /= group;
        fs::create_directories(folder, ec);
    }
    // Errors from create_directories are ignored above, so this check is what catches a folder
    // that could not be made.
    if (!fs::is_directory(folder, ec)) return {};

    std::vector<std::string> words{target.program.string()};
    words.insert(words.end(), target.arguments.begin(), target.arguments.end());
    std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(title) + "\n";
    const auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) text += std::string(key) + "=" + DesktopStringValue(value) + "\n";
    };
    add("Comment", target.comment);
    text += "Exec=" + DesktopExecLine(words) + "\n";
    // A program without a parent folder gives an empty Path, which add() leaves out.
    add("Path", target.program.parent_path().string());
    add("Icon", target.icon.string());
    text += std::string("Terminal=") + (target.terminal ? "true" : "false") + "\n";
    add("StartupWMClass", target.windowClass);
    add("Categories", target.categories);
    add("Keywords", target.keywords);
    // replace_extension drops the name's last extension, so the name Tik.v2 gives Tik.desktop.
    const fs::path path = folder / fs::path(title).replace_extension(".desktop");
    return writeEntry(path, text).isOk() ? path : fs::path();
}

fs::path CreateSiteBookmark(const std::string& group, const std::string& url) {
    const fs::path folder = applicationsFolder() / group;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The bookmark has a fixed file name, so each call for the same group overwrites it;
    // folder-creation errors show up only as a failed write.
    const fs::path path = folder / "Vexlora.desktop";
    const std::string text = "[Desktop Entry]\nType=Link\nName=Vexlora\nURL=" + DesktopStringValue(url) + "\n";
    return writeEntry(path, text).isOk() ? path : fs::path();
}

std::vector<fs::path> ProgramGroupMenuFiles(const std::string& group) {
    const fs::path data = fromQt(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const fs::path config = fromQt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // The .directory file must come first: the menu below refers to files[0] by its file name.
    return {data / "desktop-directories" / ("vexlora-" + group + ".directory"),
            config / "menus" / "applications-merged" / ("vexlora-" + group + ".menu")};
}

std::vector<fs::path> CreateProgramGroupMenu(const std::string& group, const fs::path& icon,
                                             const std::vector<std::string>& entryNames) {
    const std::vector<fs::path> files = ProgramGroupMenuFiles(group);
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + DesktopStringValue(group) + "\n" +
                                  (icon.empty() ? "" : "Icon=" + DesktopStringValue(icon.string()) + "\n");
    const auto xml = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += c;
            }
        }
        return out;
    };
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + xml(group) + "</Name>\n"
        "    <Directory>" + xml(files[0].filename().string()) + "</Directory>\n    <Include>\n";
    for (const std::string& name : entryNames)
        menu += "      <Filename>" + xml(group + "-" + name + ".desktop") + "</Filename>\n";
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    std::error_code ec;
    for (const fs::path& file : files) fs::create_directories(file.parent_path(), ec);
    // The directory file is written first; if the menu write then fails, the directory file stays
    // on disk and the result is still empty.
    if (!fileio::writeFileAtomically(files[0], directory).isOk() || !fileio::writeFileAtomically(files[1], menu).isOk())
        return {};
    return files;
}

fs::path DesktopEntryProgram(const std::string& entryText) {
    std::string value;
    std::size_t start = 0;
    while (start < entryText.size()) {
        // find gives npos on the last line when it has no newline; min turns that into the text's
        // end so the line is still read.
        const std::size_t end = std::min(entryText.find('\n', start), entryText.size());
        const std::string_view line(entryText.data() + start, end - start);
        start = end + 1;
        // Scanning stops at the next group header, so an Exec key of an action group is never
        // taken.
        if (line.starts_with("[") && line != "[Desktop Entry]") break;  // only the main group
        if (line.starts_with("Exec=")) {
            value = line.substr(5);
            break;
        }
    }
    // The string value's escapes first, then the quoting of the Exec rules.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char next = value[++i];
        // \s, \n, \t and \r become their characters; any other escaped character, a backslash
        // included, stands for itself.
        unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::string program;
    // A quoted program runs to the next unescaped quote, with each backslash taking the next
    // character literally; an unquoted one ends at the first space, so "/opt/a b/tik" -x gives
    // /opt/a b/tik.
    if (unescaped.starts_with('"')) {
        for (std::size_t i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i) {
            if (unescaped[i] == '\\' && i + 1 < unescaped.size()) ++i;
            program += unescaped[i];
        }
    } else {
        program = unescaped.substr(0, unescaped.find(' '));
    }
    // Undoes DesktopExecLine's doubling of '%': searching from at + 1 after each erase turns %%%%
    // into %% rather than %.
    for (std::size_t at = program.find("%%"); at != std::string::npos; at = program.find("%%", at + 1)) program.erase(at, 1);
    return program;
}
