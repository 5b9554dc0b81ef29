// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

// The analysis data archive (gpdata.zip) on disk: checking a downloaded body before it
// replaces the archive, and unpacking it into the program folder safely. Zip reading is
// libarchive's, entry by entry: no entry is ever held whole in memory.
//
// Only data land: table files (*.bin) at the top of the folder and day files (data/*.dat).
// Programs, settings, dot-files and anything in other folders are skipped with the reason,
// and nothing unpacked is executable.

inline constexpr std::int64_t kMaxDownloadBytes = 64LL << 20;   // a response larger is refused
inline constexpr std::int64_t kMaxUnpackedBytes = 256LL << 20;  // what all entries inflate to
inline constexpr int kMaxArchiveEntries = 10'000;

// The error-page test the program has always made: the body read as text up to its first
// zero byte contains "body", "html", "title" or "head".
bool LooksLikeErrorPage(std::string_view body);

// An archive fit to replace gpdata.zip: not empty, not larger than kMaxDownloadBytes, not
// an error page, and a zip archive of at most kMaxArchiveEntries entries that all read to
// their end and inflate to no more than kMaxUnpackedBytes (counted on the bytes inflated,
// not on the sizes the archive claims).
Status CheckArchive(std::string_view body);
Status CheckArchiveFile(const std::filesystem::path& file);

// Where an entry lands, as a path relative to the program folder, or why it does not.
std::optional<std::string> LandingPath(std::string_view entryName, std::string& why);

// What unpacking did: the entries written (their relative paths), those skipped with the
// reason, and an error that refused the archive (then nothing was changed).
struct UnpackReport {
    std::vector<std::string> extracted;
    std::vector<std::string> skipped;  // "name: why"
    Status status = Status::ok();
};

// Told the total (once, first) and the bytes done so far.
using UnpackProgress = std::function<void(std::int64_t total, std::int64_t done)>;

// Unpacks a zip archive into folder. An archive that fails CheckArchive is refused before
// anything is written. The data entries are inflated into a staging folder inside folder
// and then each is renamed into place, replacing its old copy (a link standing there is
// replaced, never followed); a folder on the way that is a link is not entered. An entry
// that cannot be written is skipped and reported, and the rest go on.
UnpackReport UnpackArchive(std::string_view archive, const std::filesystem::path& folder,
                           const UnpackProgress& progress = {}, std::int64_t maxUnpacked = kMaxUnpackedBytes);
// The same from the file (gpdata.zip); nothing happens when it does not exist.
UnpackReport UnpackArchiveFile(const std::filesystem::path& archive, const std::filesystem::path& folder,
                               const UnpackProgress& progress = {});

// Writes a zip archive of the given files (relative name, contents), deflated, with a
// fixed time stamp so the same files make the same bytes.
std::string MakeZipArchive(const std::vector<std::pair<std::string, std::string>>& files);
