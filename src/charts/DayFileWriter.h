// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ReplyRecords.h"
#include "Status.h"

// Writes a stock's day file (data/<code>.dat beside the program) from one whole day-line
// reply, oldest day first. Each reply day becomes a text line "yyyymmdd:code:open:high:low:
// close:volume:amount" in `memTxt`; the first day only gives the second its previous close,
// so n days make n - 1 records.
//
// A reply replaces the file only when it is sound: its dates are real market dates in
// ascending order, its prices positive (the high not below the low), its volume and amount
// not negative, and where it overlaps the file it replaces the same dates have the same
// close (within a cent), so a reply that answers another stock's request cannot overwrite
// this stock's history. Otherwise, and for a code the directory does not know or a reply
// of fewer than two days, the old file stays as it was.
struct DayFileOutcome {
    enum Kind {
        Written,  // the file now holds `records` records (0 for a reply of two days)
        Skipped,  // an unknown code or fewer than two days: nothing written, the old file kept
        KeptOld,  // the reply was refused as unsound (or could not be written): the old file kept
    } kind;
    int records = 0;
    std::string error;  // why, for Skipped and KeptOld
};

// floatShares is the stock's directory cell (float shares), or nothing when the directory
// does not know the code. processMessages runs after each rendered line.
DayFileOutcome WriteDayFile(const std::filesystem::path& programFolder, std::string_view code,
                            std::span<const TTDX_DAYInfo> days, const std::optional<std::string>& floatShares,
                            std::vector<std::string>& memTxt, const std::function<void()>& processMessages = {});

// Why a reply's days are unsound (empty when they are sound), and why they disagree with
// the day file they would replace (empty when they agree or there is none).
std::string UnsoundDays(std::span<const TTDX_DAYInfo> days);
std::string DisagreesWithFile(const std::filesystem::path& file, std::span<const TTDX_DAYInfo> days);

// Whole days since 1899-12-30 of a yyyymmdd date.
double DayNumber(int year, int month, int day);
