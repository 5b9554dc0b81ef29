// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

// The analysis data archive (gpdata.zip) on disk: checking a downloaded body before it
// replaces the archive, and unpacking it into the program folder safely. Zip reading is
// libarchive's.

inline constexpr std::int64_t kMaxArchiveBytes = 256LL << 20;   // a response larger is refused
inline constexpr std::int64_t kMaxUnpackedBytes = 1LL << 30;   // entries totalling more are refused

// The error-page test the program has always made: the body read as text up to its first
// zero byte contains "body", "html", "title" or "head".
bool LooksLikeErrorPage(std::string_view body);

// A body fit to replace gpdata.zip: not empty, not larger than kMaxArchiveBytes, not an
// error page, and a zip archive whose every entry reads to its end.
Status CheckArchive(std::string_view body);

// What unpacking did: the entries written (their relative paths), those skipped with the
// reason, and an error that stopped it (entries written before it stay).
struct UnpackReport {
    std::vector<std::string> extracted;
    std::vector<std::string> skipped;  // "name: why"
    Status status = Status::ok();
};

// Told the total (once, first) and the bytes done so far.
using UnpackProgress = std::function<void(std::int64_t total, std::int64_t done)>;

// Unpacks a zip archive into folder: every regular file to folder + its path (folders made
// as needed), each replacing its old copy atomically. Entries with an absolute path, a
// ".." part, or that are links, devices or other special files are skipped and reported;
// nothing is written outside folder. Archives whose entries total more than
// kMaxUnpackedBytes are refused before anything is written.
UnpackReport UnpackArchive(std::string_view archive, const std::filesystem::path& folder,
                           const UnpackProgress& progress = {}, std::int64_t maxUnpacked = kMaxUnpackedBytes);
// The same from the file (gpdata.zip); nothing happens when it does not exist.
UnpackReport UnpackArchiveFile(const std::filesystem::path& archive, const std::filesystem::path& folder,
                               const UnpackProgress& progress = {});

// Writes a zip archive of the given files (relative name, contents), deflated, with a
// fixed time stamp so the same files make the same bytes.
std::string MakeZipArchive(const std::vector<std::pair<std::string, std::string>>& files);
