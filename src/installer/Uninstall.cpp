// SPDX-License-Identifier: GPL-3.0-or-later
#include "Uninstall.h"

#include <algorithm>
#include <optional>

#include "FileIo.h"
#include "InstallModel.h"
#include "Shortcuts.h"

namespace fs = std::filesystem;

namespace {

// Far more than any real log or desktop entry: a larger one is no such file.
constexpr std::size_t kMaxLogBytes = 1 << 20;
constexpr std::size_t kMaxEntryBytes = 64 * 1024;
// A log line longer than this is refused by refusal before any path is built from it.
constexpr std::size_t kMaxPathBytes = 4096;

// Every link resolved; empty when that fails.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    // weakly_canonical resolves the leading part that exists and normalises the rest, so a path
    // whose tail does not exist still gives a result; only an error gives the empty path.
    fs::path out = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : out;
}

// The folder resolved and the last name kept, so a listed link stands for the link itself.
fs::path resolvedParent(const fs::path& path) {
    // If /opt/v is a link to /srv/v, then /opt/v/run.sh gives /srv/v/run.sh. A parent that cannot
    // be resolved gives the empty path, which Uninstall skips.
    const fs::path parent = resolved(path.parent_path());
    return parent.empty() ? fs::path() : parent / path.filename();
}

bool inside(const fs::path& path, const fs::path& folder) {
    // The comparison is lexical only, so both paths must already be resolved. With folder /srv/v,
    // /srv/v/data gives "data" and is inside; /srv/w gives "../w" and is outside; /srv/v itself
    // gives "." and is not inside.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow the last link, so a link to a regular file is not a regular
    // file here. On an error the status is not a regular file either, so the answer is false.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// A log line as a report shows it: control bytes as '?'.
std::string printable(std::string_view line) {
    // Only the first 200 bytes are kept, so one long line cannot flood the report; the ellipsis
    // marks a cut line.
    std::string out(line.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line.size() > 200 ? out + "…" : out;
}

// Why a log line is not followed, or nothing.
std::optional<std::string> refusal(std::string_view line) {
    // The path handed to the system would end at the NUL and name a different file than the line
    // shows, so such a line is refused outright.
    if (line.find('\0') != std::string_view::npos) return "含有空字符";
    if (line.size() > kMaxPathBytes) return "路径过长";
    const fs::path path{std::string(line)};
    // A relative line would be resolved against the current directory, not the install folder.
    if (!path.is_absolute()) return "不是完整路径";
    // ".." is matched as a whole path element: "/opt/a..b" passes, "/opt/../etc" is refused.
    if (std::ranges::find(path, fs::path("..")) != path.end()) return "含有 ..";
    return std::nullopt;
}

std::vector<std::string> logLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // find gives npos when the text has no final newline; min turns that into text.size(), so
        // the last line is still taken whole.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The CR of a CRLF ending and blank lines are dropped, so "a\r\n\nb" gives {"a", "b"}.
        if (!line.empty()) lines.push_back(std::move(line));
        // start moves past the newline; after the last line it passes text.size() and the loop
        // ends.
        start = end + 1;
    }
    return lines;
}

// The folders the installer writes desktop entries into, resolved.
std::vector<fs::path> shortcutFolders() {
    std::vector<fs::path> folders;
    const fs::path applications = ShellFolder(ShortcutLocation::Programs);
    // Folders that ShellFolder leaves empty or that fail to resolve are left out, so only resolved
    // folders are compared with a resolved entry's parent.
    for (const fs::path& folder : {applications, applications / kProgramGroup, ShellFolder(ShortcutLocation::Desktop),
                                   ShellFolder(ShortcutLocation::Startup)})
        if (!folder.empty())
            if (fs::path r = resolved(folder); !r.empty()) folders.push_back(std::move(r));
    return folders;
}

// Whether the desktop entry (a file, not a link) starts a program of the installation.
bool startsProgramIn(const fs::path& entry, const fs::path& folder) {
    std::string text;
    // A link at the entry's place is never read, and an entry that cannot be read counts as not
    // this installation's, so it is kept.
    if (!isRegularFile(entry) || !fileio::readFile(entry, text, kMaxEntryBytes).isOk()) return false;
    const fs::path program = DesktopEntryProgram(text);
    // The program is resolved through its folder, so an entry that starts the program through a
    // link to the install folder still matches. A relative or empty program path never matches.
    return program.is_absolute() && inside(resolvedParent(program), folder);
}

}  // namespace

std::vector<fs::path> UserDataOf(const fs::path& folder, std::string_view shippedSettings) {
    std::vector<fs::path> data;
    std::error_code ec;
    for (const char* name : {"data", "zijin", "gpdata.zip"})
        if (fs::exists(fs::symlink_status(folder / name, ec))) data.push_back(folder / name);
    std::string settings;
    // config.ini counts as user data only as a readable regular file whose bytes differ from
    // shippedSettings; an unchanged copy is left to the log lines, which remove it like any
    // installed file.
    if (isRegularFile(folder / "config.ini") && fileio::readFile(folder / "config.ini", settings).isOk() &&
        settings != shippedSettings)
        data.push_back(folder / "config.ini");
    return data;
}

UninstallReport Uninstall(const fs::path& given, bool removeUserData, std::string_view shippedSettings) {
    UninstallReport report;
    std::error_code ec;
    // The folder is resolved once, so every later comparison, with log lines and with logPath, is
    // between resolved paths.
    const fs::path folder = given.empty() ? fs::path() : resolved(given);
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        report.status = Status::error("没有这个安装文件夹: " + printable(given.string()));
        return report;
    }
    // Built from the resolved folder, so it compares equal to resolvedParent of the log's own
    // line.
    const fs::path logPath = folder / kInstallLogName;
    std::string text;
    // A link standing where the log should be is refused like a missing log.
    if (!isRegularFile(logPath)) {
        report.status = Status::error("没有找到安装记录: " + logPath.string());
        return report;
    }
    if (const Status s = fileio::readFile(logPath, text, kMaxLogBytes); !s.isOk()) {
        report.status = Status::error("没有找到安装记录: " + s.message());
        return report;
    }
    const std::vector<std::string> lines = logLines(text);
    // An installation's log names its own main program or uninstaller, and that file is there.
    const auto names = [&](std::string_view program) {
        const fs::path wanted = folder / program;
        return std::ranges::any_of(lines, [&](const std::string& line) {
            // The wanted path is built from this folder, so a log copied into another folder names
            // that other folder's files and fails the check.
            return !refusal(line) && resolvedParent(line) == wanted && isRegularFile(wanted);
        });
    };
    // On refusal nothing has been touched, not even the log.
    if (!names(kMainProgram) && !names(kUninstallProgram)) {
        report.status = Status::error("不是 Vexlora 的安装文件夹, 没有删除任何文件: " + folder.string());
        return report;
    }

    // The user data are found before anything is removed, so config.ini is judged by its contents
    // as found, and the list stays fixed while the log lines delete files.
    const std::vector<fs::path> userData = UserDataOf(folder, shippedSettings);
    const std::vector<fs::path> entryFolders = shortcutFolders();
    // An absent path counts as done, so a later run or a duplicate log line adds no report. A
    // directory is never removed here, only files and links. A failure leaves a kept line with the
    // system's message and returns false.
    const auto remove = [&](const fs::path& path) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (!fs::exists(status)) return true;
        if (fs::is_directory(status)) {
            report.kept.push_back(path.string() + ": 是文件夹");
            return false;
        }
        // On a link, fs::remove deletes the link itself, not its target.
        if (fs::remove(path, ec)) {
            report.removed.push_back(path);
            return true;
        }
        report.kept.push_back(path.string() + ": " + ec.message());
        return false;
    };

    std::vector<std::string> left;  // lines naming what could not be removed
    for (const std::string& line : lines) {
        // Refused lines are reported but not added to left, so a rewritten log no longer has them.
        if (const std::optional<std::string> why = refusal(line)) {
            report.kept.push_back(printable(line) + ": " + *why);
            continue;
        }
        const fs::path path = resolvedParent(line);
        // A line whose folder cannot be resolved is skipped without a report. The log's own line
        // is skipped so that the log is handled last, after everything else.
        if (path.empty() || path == logPath) continue;
        if (inside(path, folder)) {
            // With removeUserData, user data listed in the log are removed here like other files,
            // and the user-data loop below then finds them absent.
            if (!removeUserData && std::ranges::find(userData, path) != userData.end())
                report.kept.push_back(path.string() + ": 您的设置");
            else if (!remove(path))
                left.push_back(line);
        } else if (path.extension() == ".desktop" && std::ranges::find(entryFolders, path.parent_path()) != entryFolders.end()) {
            // An entry that is already gone is skipped without a report.
            if (!fs::exists(fs::symlink_status(path, ec))) continue;
            if (!startsProgramIn(path, folder)) report.kept.push_back(path.string() + ": 属于另一个安装");
            else if (!remove(path)) left.push_back(line);
        } else {
            // A line outside the folder that is not one of our desktop entries is only reported.
            report.kept.push_back(printable(line) + ": 不在安装文件夹中");
        }
    }

    // The program group: this installation's uninstaller entry; the bookmark, the group and
    // its menu once no other installation's entries are left in it.
    if (const fs::path group = resolved(ShellFolder(ShortcutLocation::Programs) / kProgramGroup);
        !group.empty() && fs::is_directory(fs::symlink_status(group, ec))) {
        // The group's uninstaller entry is removed even when the log does not list it, but only
        // when it starts a program of this folder.
        if (const fs::path uninstaller = group / "卸载程序.desktop"; startsProgramIn(uninstaller, folder)) remove(uninstaller);
        bool othersLeft = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(group, ec))
            othersLeft = othersLeft || entry.path().filename() != "Vexlora.desktop";
        // ec is checked after the loop, so a listing that failed keeps the group and its bookmark.
        if (!othersLeft && !ec) {
            remove(group / "Vexlora.desktop");
            // fs::remove removes a directory only when it is empty; the error is ignored and the
            // group then stays.
            fs::remove(group, ec);
            for (const fs::path& file : ProgramGroupMenuFiles(kProgramGroup)) remove(file);
        }
    }

    for (const fs::path& path : userData) {
        if (!removeUserData) {
            if (path.filename() != "config.ini") report.kept.push_back(path.string() + ": 您的数据");
        } else if (fs::is_directory(fs::symlink_status(path, ec))) {
            // Links inside are removed, never followed.
            if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) report.removed.push_back(path);
            else report.kept.push_back(path.string() + ": " + ec.message());
        } else {
            // config.ini or a plain file or link, such as gpdata.zip, is removed through the same
            // lambda.
            remove(path);
        }
    }

    // The log stays while it names something left to remove, so a later run can finish.
    if (left.empty()) {
        // The log goes last, once every line it names is handled.
        remove(logPath);
    } else {
        std::string rest;
        for (const std::string& line : left) rest += line + "\n";
        // left holds the original lines unchanged, so the rewritten log has the same form and a
        // later run reads it the same way. A failed write is reported among the kept lines.
        if (const Status s = fileio::writeFileAtomically(logPath, rest); !s.isOk()) report.kept.push_back(s.message());
    }
    // The folder is removed only when empty; kept user data or files that failed to go leave it in
    // place.
    if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
    return report;
}
