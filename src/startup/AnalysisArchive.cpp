// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include "AnalysisData.h"

namespace {

namespace fs = std::filesystem;
using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// The archive's bytes in memory, or its file.
struct Source {
    // bytes is used only when file is null.
    std::string_view bytes;
    const fs::path* file = nullptr;
};

// A failed open returns an empty pointer that has the same deleter type, so callers test it with
// !a. Files are read in blocks of 65536 bytes.
ArchivePtr open(const Source& source) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    // The seekable reader starts from the central directory: an archive cut short is refused.
    archive_read_support_format_zip_seekable(a.get());
    const int r = source.file ? archive_read_open_filename(a.get(), source.file->c_str(), 65536)
                              : archive_read_open_memory(a.get(), source.bytes.data(), source.bytes.size());
    return r == ARCHIVE_OK ? std::move(a) : ArchivePtr(nullptr, archive_read_free);
}

// Example: "damaged archive: " followed by libarchive's text, or just the prefix when libarchive
// gives no text.
std::string errorOf(archive* a, const char* what) {
    const char* text = archive_error_string(a);
    return std::string(what) + (text ? std::string(": ") + text : std::string());
}

// Hard-link entries are excluded even when their type reads as regular, so only entries with their
// own data are written.
bool isRegular(archive_entry* entry) {
    return archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
}

// What a walk over the entries does with each: `begin` says whether it wants the entry's
// data, `block` takes them a block at a time, `end` closes the entry.
struct Visitor {
    // With these defaults an entry's data is still read and counted, then discarded, so an empty
    // Visitor makes walk a pure check.
    std::function<bool(archive_entry*)> begin = [](archive_entry*) { return false; };
    std::function<void(const char*, std::size_t)> block = [](const char*, std::size_t) {};
    std::function<void()> end = [] {};
};

// Reads every entry to its end, counting entries and the bytes actually inflated; an
// error for an archive that is no zip, is damaged or passes a cap.
Status walk(const Source& source, std::int64_t maxUnpacked, const Visitor& visit, std::int64_t* unpacked = nullptr) {
    ArchivePtr a = open(source);
    if (!a) return Status::error("not a zip archive");
    std::int64_t total = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    char block[65536];
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Status::error(errorOf(a.get(), "damaged archive"));
        if (++entries > kMaxArchiveEntries)
            return Status::error("more than " + std::to_string(kMaxArchiveEntries) + " entries");
        const bool wanted = visit.begin(entry);
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
            if (n < 0) return Status::error(errorOf(a.get(), "damaged entry"));
            if (n == 0) break;
            total += n;
            if (total > maxUnpacked)
                return Status::error("the entries unpack to more than " + std::to_string(maxUnpacked >> 20) + " MiB");
            if (wanted) visit.block(block, static_cast<std::size_t>(n));
        }
        if (wanted) visit.end();
    }
    if (unpacked) *unpacked = total;
    return entries > 0 ? Status::ok() : Status::error("an archive without entries");
}

// Only the name is lowercased, so suffix must be given in lowercase. Example: "600000.DAT" matches
// ".dat".
bool endsWith(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

// Closes a staged file on every way out.
struct StagedFile {
    // name is the entry's name for reports, relative its landing path, path its staging file, and
    // error the first errno met while writing it.
    std::string name, relative;
    fs::path path;
    int fd = -1;
    int error = 0;
    ~StagedFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// The match is case-sensitive. A body with no zero byte is searched whole.
bool LooksLikeErrorPage(std::string_view body) {
    const std::string_view text = body.substr(0, body.find('\0'));
    for (const char* word : {"body", "html", "title", "head"})
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// Backslashes become slashes, and empty and "." parts are dropped. Examples: "data\\600000.dat"
// gives "data/600000.dat", "./hskhz.bin" gives "hskhz.bin", while "C:x" and "a/../b" are refused.
// The loop runs to from == size so the part after the last slash is seen. A trailing slash only
// adds an empty part.
std::optional<std::string> LandingPath(std::string_view entryName, std::string& why) {
    std::string path(entryName);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) {
        why = "no name";
        return std::nullopt;
    }
    if (path.front() == '/' || (path.size() >= 2 && path[1] == ':')) {
        why = "absolute path";
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            why = "path leaves the folder";
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        why = "no name";
        return std::nullopt;
    }
    // The last part cannot be empty here, because empty parts were skipped.
    if (parts.back().front() == '.') {
        why = "a hidden file";
        return std::nullopt;
    }
    // The archive brings the analysis tables and day files; the stock directory (band.bin)
    // and every other table come with the installation, and set every DDX.
    if (parts.size() == 1 && std::ranges::find(kAnalysisFiles, parts[0]) != std::end(kAnalysisFiles)) return parts[0];
    // Only the suffix is compared without case; "data" must be lower-case, and the file name keeps
    // its own case.
    if (parts.size() == 2 && parts[0] == "data" && endsWith(parts[1], ".dat")) return "data/" + parts[1];
    why = parts.size() == 1 ? "not an analysis file (only hskhz.bin, hskddx.bin, hskdmd.bin, hskfj.bin and hskqt.bin land here)"
                            : "not a data file (only day files data/*.dat land in a folder)";
    return std::nullopt;
}

// The cheap size and text checks run before the archive is inflated.
Status CheckArchive(std::string_view body) {
    if (body.empty()) return Status::error("empty response");
    if (static_cast<std::int64_t>(body.size()) > kMaxDownloadBytes)
        return Status::error("response larger than " + std::to_string(kMaxDownloadBytes >> 20) + " MiB");
    if (LooksLikeErrorPage(body)) return Status::error("an error page, not an archive");
    return walk(Source{body}, kMaxUnpackedBytes, {});
}

// When the file cannot be opened, text stays empty and the walk then reports that it is not a zip.
Status CheckArchiveFile(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return Status::error(file.string() + ": " + ec.message());
    if (size == 0) return Status::error("empty response");
    if (size > static_cast<std::uintmax_t>(kMaxDownloadBytes))
        return Status::error("response larger than " + std::to_string(kMaxDownloadBytes >> 20) + " MiB");
    // The error-page test reads up to the first zero byte, which a zip has within its first bytes.
    std::string text;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char block[4096];
        std::size_t n = 0;
        while (text.find('\0') == std::string::npos && (n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
        std::fclose(f);
    }
    if (LooksLikeErrorPage(text)) return Status::error("an error page, not an archive");
    return walk(Source{{}, &file}, kMaxUnpackedBytes, {});
}

namespace {

// The archive is walked twice: first as a pure check with the caps, then to write. progress gets
// the total once after the check, and afterwards the bytes done of the wanted entries only.
UnpackReport unpack(const Source& source, const fs::path& folder, const UnpackProgress& progress,
                    std::int64_t maxUnpacked) {
    UnpackReport report;
    // First every entry is read, so that a damaged archive, or one that passes a cap,
    // changes nothing.
    std::int64_t total = 0;
    report.status = walk(source, maxUnpacked, {}, &total);
    if (!report.status.isOk()) return report;
    if (progress) progress(total, 0);

    std::error_code ec;
    fs::create_directories(folder, ec);
    // The staging folder lies inside folder, which keeps the staged files on the same file system
    // as their targets, as rename requires.
    std::string pattern = (folder / ".unpack-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        report.status = Status::error(folder.string() + ": " + std::generic_category().message(errno));
        return report;
    }
    const fs::path staging = pattern;
    // The staging folder is removed on every way out after it exists, taking any staged file not
    // moved.
    const auto cleanUp = [&] { fs::remove_all(staging, ec); };

    std::vector<std::unique_ptr<StagedFile>> staged;
    StagedFile* current = nullptr;
    std::int64_t done = 0;
    Visitor visit;
    // Staged files are named by their index, so entry names never become paths until the final
    // rename. O_EXCL and O_NOFOLLOW refuse anything already standing at the staging path. A file
    // that fails to open is still wanted: its data are read past and block skips writing, and the
    // error is reported at the move.
    visit.begin = [&](archive_entry* entry) {
        const char* raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "?";
        if (archive_entry_filetype(entry) == AE_IFDIR) return false;  // folders come with their files
        std::string why;
        const std::optional<std::string> relative = LandingPath(name, why);
        if (!relative) {
            report.skipped.push_back(name + ": " + why);
            return false;
        }
        if (!isRegular(entry)) {
            const bool link = archive_entry_filetype(entry) == AE_IFLNK || archive_entry_hardlink(entry);
            report.skipped.push_back(name + ": " + (link ? "a link" : "not a file"));
            return false;
        }
        auto file = std::make_unique<StagedFile>();
        file->name = name;
        file->relative = *relative;
        file->path = staging / std::to_string(staged.size());
        // Never executable, whatever the archive says.
        file->fd = ::open(file->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file->fd < 0) file->error = errno;
        current = file.get();
        staged.push_back(std::move(file));
        return true;
    };
    // The loop writes on after short writes and retries on EINTR. A write of 0 bytes is recorded
    // as EIO so the loop cannot spin.
    visit.block = [&](const char* data, std::size_t n) {
        done += static_cast<std::int64_t>(n);
        if (progress) progress(total, done);
        while (current->error == 0 && n > 0) {
            const ssize_t w = ::write(current->fd, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                current->error = w < 0 ? errno : EIO;
                break;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    // fsync runs before close so the data are on disk before the rename makes them visible. A
    // close error is kept only when no earlier error was recorded.
    visit.end = [&] {
        if (current->error == 0 && ::fsync(current->fd) != 0) current->error = errno;
        if (current->fd >= 0 && ::close(current->fd) != 0 && current->error == 0) current->error = errno;
        current->fd = -1;
    };
    // If this second pass fails, the staging folder is removed before any file has moved, so
    // folder is unchanged.
    report.status = walk(source, maxUnpacked, visit);
    if (!report.status.isOk()) {
        cleanUp();
        return report;
    }

    // Every entry is through: each file moves into place. The day files' folder must be a
    // folder of the program's own, not a link to elsewhere.
    std::optional<std::string> dataFolderFault;
    bool dataChecked = false;
    for (const std::unique_ptr<StagedFile>& file : staged) {
        if (file->error != 0) {
            report.skipped.push_back(file->name + ": " + std::generic_category().message(file->error));
            continue;
        }
        if (file->relative.starts_with("data/") && !dataChecked) {
            dataChecked = true;
            struct stat info {};
            const fs::path data = folder / "data";
            if (::lstat(data.c_str(), &info) != 0) {
                if (::mkdir(data.c_str(), 0755) != 0) dataFolderFault = std::generic_category().message(errno);
            } else if (!S_ISDIR(info.st_mode)) {
                dataFolderFault = "the folder data is not a folder of the program's";
            }
        }
        if (file->relative.starts_with("data/") && dataFolderFault) {
            report.skipped.push_back(file->name + ": " + *dataFolderFault);
            continue;
        }
        // rename replaces an existing target in one step; a link standing there is itself
        // replaced, not followed.
        if (::rename(file->path.c_str(), (folder / file->relative).c_str()) != 0) {
            report.skipped.push_back(file->name + ": " + std::generic_category().message(errno));
            continue;
        }
        report.extracted.push_back(file->relative);
    }
    cleanUp();
    return report;
}

}  // namespace

UnpackReport UnpackArchive(std::string_view bytes, const fs::path& folder, const UnpackProgress& progress,
                           std::int64_t maxUnpacked) {
    return unpack(Source{bytes}, folder, progress, maxUnpacked);
}

UnpackReport UnpackArchiveFile(const fs::path& archive, const fs::path& folder, const UnpackProgress& progress) {
    std::error_code ec;
    // A missing archive, or an error while testing for it, gives an empty report with an ok
    // status.
    if (!fs::exists(archive, ec)) return {};
    return unpack(Source{{}, &archive}, folder, progress, kMaxUnpackedBytes);
}

// The archive is written into out through the write callback. One byte in the last block stops
// padding to a block size. The fixed mtime makes equal inputs give equal bytes.
std::string MakeZipArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out;
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_zip_set_compression_deflate(a.get());
    archive_write_set_bytes_in_last_block(a.get(), 1);
    archive_write_open(
        a.get(), &out, nullptr,
        [](archive*, void* client, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& [name, contents] : files) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(contents.size()));
        archive_entry_set_mtime(entry.get(), 1767225600, 0);  // 2026-01-01, the same every time
        archive_write_header(a.get(), entry.get());
        archive_write_data(a.get(), contents.data(), contents.size());
    }
    archive_write_close(a.get());
    return out;
}
