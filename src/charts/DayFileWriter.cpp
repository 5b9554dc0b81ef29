// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayFileWriter.h"

#include <cmath>
#include <cstring>
#include <map>
#include <system_error>

#include "CivilDate.h"
#include "DayFile.h"
#include "FileIo.h"
#include "Numbers.h"
#include "QuoteTable.h"
#include "TextHelpers.h"

// Checks the days in reply order and returns the first problem found; an empty reply is sound.
// `previous` starts at 0, so the first day needs only a real market date.
std::string UnsoundDays(std::span<const TTDX_DAYInfo> days) {
    std::uint32_t previous = 0;
    for (const TTDX_DAYInfo& d : days) {
        const std::string date = std::to_string(d.Date);
        if (!civil::isMarketDate(d.Date)) return "an impossible date " + date;
        // Equal dates also fail, so a reply repeating a day is refused.
        if (d.Date <= previous) return "dates out of order at " + date;
        previous = d.Date;
        const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
        if (!positive(d.Open) || !positive(d.High) || !positive(d.Low) || !positive(d.Close) || d.High < d.Low)
            return "impossible prices on " + date;
        if (d.Volume < 0 || !std::isfinite(d.Amount) || d.Amount < 0) return "a negative volume or amount on " + date;
    }
    return {};
}

std::string DisagreesWithFile(const std::filesystem::path& file, std::span<const TTDX_DAYInfo> days) {
    // A missing or unreadable file loads no records, so the reply then agrees with it.
    const TDataFile old(file.string());
    std::map<int, float> closes;
    for (int i = 0; i < old.GetCount(); ++i) {
        const DayRecord r = readDayRecord(old.GetRecord(i));
        // Dates that are not numbers or lie far outside any calendar are skipped before being
        // turned into yyyymmdd keys.
        if (std::isfinite(r.Date) && std::abs(r.Date) < 1e6)
            closes[civil::yyyymmddFromDays(static_cast<int>(r.Date) + civil::daysFromCivil(1899, 12, 30))] = r.Close;
    }
    for (const TTDX_DAYInfo& d : days) {
        const auto it = closes.find(static_cast<int>(d.Date));
        // The reply's close is rounded to cents first; against a file close of 12.34, a reply of
        // 12.36 differs by 0.02 and is refused, 12.35 passes.
        if (it != closes.end() && std::abs(RoundDecimals(2, d.Close) - static_cast<double>(it->second)) > 0.011)
            return "the close of " + std::to_string(d.Date) + " differs from the day file's (" +
                   numbers::formatFloat("0.00", d.Close) + " for " + numbers::formatFloat("0.00", it->second) + ")";
    }
    return {};
}

double DayNumber(int year, int month, int day) {
    // DayNumber(1899, 12, 31) is 1.
    return static_cast<double>(civil::daysFromCivil(year, month, day) - civil::daysFromCivil(1899, 12, 30));
}

DayFileOutcome WriteDayFile(const std::filesystem::path& folder, std::string_view code,
                            std::span<const TTDX_DAYInfo> days, const std::optional<std::string>& floatShares,
                            std::vector<std::string>& memTxt, const std::function<void()>& processMessages) {
    const std::filesystem::path dir = folder / "data";
    // Only the code's first six characters name the file.
    const std::filesystem::path file = dir / (std::string(code.substr(0, 6)) + ".dat");
    std::error_code ec;
    // A directory that cannot be made is not reported here; the write below then fails and says
    // why.
    std::filesystem::create_directories(dir, ec);

    // The text lines are rendered before any check, so the log shows a reply even when it is
    // refused.
    memTxt.clear();
    for (const TTDX_DAYInfo& d : days) {
        const auto f2 = [](float v) { return numbers::formatFloat("0.00", v); };
        memTxt.push_back(std::to_string(d.Date) + ":" + std::string(code.substr(0, 6)) + ":" + f2(d.Open) + ":" +
                         f2(d.High) + ":" + f2(d.Low) + ":" + f2(d.Close) + ":" +
                         numbers::formatFloat("0", static_cast<double>(d.Volume)) + ":" +
                         numbers::formatFloat("0", d.Amount));
        if (processMessages) processMessages();
    }

    // Nothing here ever deletes the file: a reply that cannot replace it leaves it whole.
    if (!floatShares) return {DayFileOutcome::Skipped, 0, "a code the directory does not know"};
    // One line is rendered per day, so this counts the reply's days.
    if (memTxt.size() < 2) return {DayFileOutcome::Skipped, 0, "fewer than two days"};
    const std::optional<double> shares = numbers::parseFloat(*floatShares);
    if (!shares) return {DayFileOutcome::KeptOld, 0, "float shares \"" + *floatShares + "\" are no number"};
    if (std::string why = UnsoundDays(days); !why.empty()) return {DayFileOutcome::KeptOld, 0, why};
    if (std::string why = DisagreesWithFile(file, days); !why.empty()) return {DayFileOutcome::KeptOld, 0, why};

    std::string bytes;
    // A reply of exactly two days skips this loop and writes an empty file, which Written reports
    // with 0 records.
    if (memTxt.size() > 2) {
        std::optional<float> prevClose;
        for (const std::string& line : memTxt) {
            std::vector<std::string> f;
            SplitText(line, ':', f);
            // Short or malformed lines are passed over without refusing the reply.
            if (numbers::trim(line).size() < 20 || f.size() != 8) continue;
            const auto value = [&](int i) { return numbers::parseFloat(f[static_cast<std::size_t>(i)]); };
            if (!value(2) || !value(3) || !value(4) || !value(5) || !value(6) || !value(7) || f[0].size() != 8)
                return {DayFileOutcome::KeptOld, 0, "a day line is damaged: " + line};
            DayRecord r{};
            // The eight-digit field is split as yyyy, mm and dd.
            r.Date = DayNumber(std::stoi(f[0].substr(0, 4)), std::stoi(f[0].substr(4, 2)), std::stoi(f[0].substr(6, 2)));
            r.Open = static_cast<float>(RoundDecimals(2, *value(2)));
            r.High = static_cast<float>(RoundDecimals(2, *value(3)));
            r.Low = static_cast<float>(RoundDecimals(2, *value(4)));
            r.Close = static_cast<float>(RoundDecimals(2, *value(5)));
            r.Volume = static_cast<float>(RoundDecimals(2, *value(6)));
            r.Amount = static_cast<float>(RoundDecimals(2, *value(7)));
            const bool first = !prevClose;
            // The first day's record takes its own close as previous close; only its close is then
            // kept for the next day.
            r.PrevClose = first ? r.Close : *prevClose;
            prevClose = r.Close;
            if (r.PrevClose == 0 || r.Low == 0)
                return {DayFileOutcome::KeptOld, 0, "a day with a zero close or low: " + line};
            // Previous close 10.00 and close 10.50 give a change of 5.00; a high of 10.80 and low
            // of 10.20 give an amplitude of 5.88.
            r.ChangePct = static_cast<float>(RoundDecimals(2, (r.Close - r.PrevClose) / static_cast<double>(r.PrevClose) * 100));
            r.Amplitude = static_cast<float>(RoundDecimals(2, (r.High - r.Low) / static_cast<double>(r.Low) * 100));
            r.FloatShares = static_cast<float>(*shares);
            if (first) continue;  // it only gives the next day its previous close
            // Records are appended in reply order, so the file keeps oldest first.
            bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
    }
    if (const Status written = fileio::writeFileAtomically(file, bytes); !written.isOk())
        return {DayFileOutcome::KeptOld, 0, written.message()};
    // The record count comes from the bytes written: 100 days make 5148 bytes, 99 records.
    return {DayFileOutcome::Written, static_cast<int>(bytes.size() / sizeof(DayRecord)), {}};
}
