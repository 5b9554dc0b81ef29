// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "FileIo.h"

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

ArchivePtr openMemory(std::string_view bytes) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    // The seekable reader starts from the central directory: an archive cut short is refused.
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return ArchivePtr(nullptr, archive_read_free);
    return a;
}

std::string errorOf(archive* a, const char* what) {
    const char* text = archive_error_string(a);
    return std::string(what) + (text ? std::string(": ") + text : std::string());
}

// The entry's path as a relative path inside the folder, or why it may not be written.
std::optional<std::string> safeRelativePath(const char* name, std::string& why) {
    if (!name || !*name) {
        why = "no name";
        return std::nullopt;
    }
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() == '/' || (path.size() >= 2 && path[1] == ':')) {
        why = "absolute path";
        return std::nullopt;
    }
    std::string clean;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            why = "path leaves the folder";
            return std::nullopt;
        }
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    if (clean.empty()) {
        why = "no name";
        return std::nullopt;
    }
    return clean;
}

// Reads every entry to its end; calls take(entry, data) for each (data only for regular
// files). An error for an archive that is no zip, is damaged or unpacks to too much.
template <typename Take>
Status readAll(std::string_view bytes, Take take, std::int64_t maxUnpacked = kMaxUnpackedBytes) {
    ArchivePtr a = openMemory(bytes);
    if (!a) return Status::error("not a zip archive");
    std::int64_t total = 0;
    archive_entry* entry = nullptr;
    std::string data;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Status::error(errorOf(a.get(), "damaged archive"));
        data.clear();
        const bool regular = archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
        char block[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
            if (n < 0) return Status::error(errorOf(a.get(), "damaged entry"));
            if (n == 0) break;
            total += n;
            if (total > maxUnpacked)
                return Status::error("the entries unpack to more than " + std::to_string(maxUnpacked) + " bytes");
            if (regular) data.append(block, static_cast<std::size_t>(n));
        }
        if (Status s = take(entry, regular, data); !s.isOk()) return s;
    }
    return Status::ok();
}

}  // namespace

bool LooksLikeErrorPage(std::string_view body) {
    const std::string_view text = body.substr(0, body.find('\0'));
    for (const char* word : {"body", "html", "title", "head"})
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

Status CheckArchive(std::string_view body) {
    if (body.empty()) return Status::error("empty response");
    if (static_cast<std::int64_t>(body.size()) > kMaxArchiveBytes) return Status::error("response larger than 256 MiB");
    if (LooksLikeErrorPage(body)) return Status::error("an error page, not an archive");
    int entries = 0;
    const Status read = readAll(body, [&](archive_entry*, bool, const std::string&) {
        ++entries;
        return Status::ok();
    });
    if (!read.isOk()) return read;
    return entries > 0 ? Status::ok() : Status::error("an archive without entries");
}

UnpackReport UnpackArchive(std::string_view bytes, const std::filesystem::path& folder, const UnpackProgress& progress,
                           std::int64_t maxUnpacked) {
    UnpackReport report;
    // First every entry is read, so that a damaged or oversized archive writes nothing.
    std::int64_t total = 0;
    report.status = readAll(
        bytes,
        [&](archive_entry*, bool regular, const std::string& data) {
            if (regular) total += static_cast<std::int64_t>(data.size());
            return Status::ok();
        },
        maxUnpacked);
    if (!report.status.isOk()) return report;
    if (progress) progress(total, 0);

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, ec);
    std::int64_t done = 0;
    report.status = readAll(bytes, [&](archive_entry* entry, bool regular, const std::string& data) {
        const char* raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "?";
        std::string why;
        const std::optional<std::string> relative = safeRelativePath(raw, why);
        const mode_t type = archive_entry_filetype(entry);
        if (!relative) {
            report.skipped.push_back(name + ": " + why);
            return Status::ok();
        }
        if (type == AE_IFDIR) return Status::ok();  // folders come with their files
        if (!regular) {
            report.skipped.push_back(name + ": " + (type == AE_IFLNK || archive_entry_hardlink(entry) ? "a link" : "not a file"));
            return Status::ok();
        }
        const std::filesystem::path target = root / std::filesystem::path(*relative);
        std::filesystem::create_directories(target.parent_path(), ec);
        // A folder of the program's that is a link elsewhere is not followed.
        const std::filesystem::path parent = std::filesystem::weakly_canonical(target.parent_path(), ec);
        const auto [inside, _] = std::mismatch(root.begin(), root.end(), parent.begin(), parent.end());
        if (ec || inside != root.end()) {
            report.skipped.push_back(name + ": path leaves the folder");
            return Status::ok();
        }
        if (Status s = fileio::writeFileAtomically(target, data); !s.isOk()) return s;
        report.extracted.push_back(*relative);
        done += static_cast<std::int64_t>(data.size());
        if (progress) progress(total, done);
        return Status::ok();
    });
    return report;
}

UnpackReport UnpackArchiveFile(const std::filesystem::path& archive, const std::filesystem::path& folder,
                               const UnpackProgress& progress) {
    std::error_code ec;
    if (!std::filesystem::exists(archive, ec)) return {};
    std::string bytes;
    if (Status s = fileio::readFile(archive, bytes); !s.isOk()) {
        UnpackReport report;
        report.status = s;
        return report;
    }
    return UnpackArchive(bytes, folder, progress);
}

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
