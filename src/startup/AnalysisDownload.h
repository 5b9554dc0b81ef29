// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <string>

// The download of the analysis data archive (gpdata.zip) from the data server.

// "http://" + config.ini's [Tikvane] DataServer + "/tikvane/gpdata.zip"; the product's
// own web address when the key is missing.
QUrl AnalysisArchiveUrl(const std::filesystem::path& programFolder);

struct DownloadOutcome {
    bool stored = false;    // gpdata.zip was replaced
    std::string reason;     // why not, when it was kept
    std::int64_t bytes = 0; // the body received
};

// The longest a whole download may take, however steadily a server drips.
inline constexpr int kDownloadDeadlineMs = 60'000;

// Fetches the archive on the calling (GUI) thread, letting events run meanwhile, straight
// into a temporary file beside gpdata.zip: a download that makes no progress for stallMs,
// is not complete after deadlineMs or passes kMaxDownloadBytes ends as incomplete. gpdata.zip
// is replaced, atomically, only by a complete response of status 200 without a transfer
// error, of the length it announced, that CheckArchiveFile accepts; otherwise the old one
// stays as it was.
DownloadOutcome DownLoadGPData(const QUrl& url, const std::filesystem::path& programFolder, int stallMs = 2000,
                               int deadlineMs = kDownloadDeadlineMs);
