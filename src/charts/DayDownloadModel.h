// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <map>
#include <memory>

#include "DayFileWriter.h"
#include "QuoteProtocol.h"
#include "ReplyRecords.h"

class QuotePool;
class TextGrid;
class TIntegerHash;
class TTDXManager;

// The day-line request of a stock: the key (code + "SZ" or "SH") and the market (0
// Shenzhen, 1 Shanghai), chosen by the code's first digit; nothing for other codes.
struct DayRequest {
    std::string key;
    std::uint32_t market = 0;
    bool operator==(const DayRequest&) const = default;
};
std::optional<DayRequest> DayRequestOfCode(std::string_view code);
// The stocks the download asks for: every one of the directory with a band value and float
// shares whose code has a day-line request, in the directory's order.
std::vector<DayRequest> DayDownloadStocks(const TextGrid& directory);

// The post-market day-data download ("盘后数据下载") without its widgets. Starting it asks
// for the latest 100 day lines of every stock of the directory that has a band value and
// float shares, over `Connections` connections (QuotePool); the replies arrive through
// TDXDecodePacket_DAYS, which writes each stock's day file and reports it in the log and
// the progress bar, and ReplyHandled, which hands the connection its next stock. While
// the download runs the shared flag (the main window's DayDownloadRunning) keeps the
// polling loop quiet.
class TfrmDataDLModel {
public:
    static constexpr int kLogLines = 30;
    static constexpr std::uint32_t kDaysRequested = 100;

    TfrmDataDLModel(std::filesystem::path programFolder, const TextGrid& directory, const TIntegerHash& codeIndex,
                    bool& dayDownloadRunning);
    ~TfrmDataDLModel();
    TfrmDataDLModel(const TfrmDataDLModel&) = delete;
    TfrmDataDLModel& operator=(const TfrmDataDLModel&) = delete;

    std::deque<std::string> memLog;
    int DLProgress = 0;             // 0..100
    std::vector<std::string> memTxt;  // the text lines of the reply being written
    int ReplyCounter = 0;           // replies handled since the last start
    // The connections of a download (config.ini [Tikvane] Connections) and the beat of the
    // ones it opens besides the program's own.
    int Connections = 1;
    int RequestInterval = 100;

    // Lets pending GUI events run (after each queued request and each rendered line).
    std::function<void()> processMessages;
    // The log line's date and time; the local short date and the time by default.
    std::function<std::string()> timestamp;
    // Told after each reply with what became of the stock's day file.
    std::function<void(const std::string& code, const DayFileOutcome&)> replyWritten;

    void FormCreate() { m_running = false; }
    // Ends the download state and drops the day-line requests not yet sent, so the
    // quotes asked for afterwards do not wait behind them; the files written stay.
    void FormClose(TTDXManager& client);
    bool running() const { return m_running; }

    // Starts the download of every stock with day lines; returns how many. Refused (0)
    // while a download runs.
    int btnDownLDClick(TTDXManager& client);
    // The same for the stocks given.
    int Download(TTDXManager& client, const std::vector<DayRequest>& stocks);
    // Every stock answered, or every connection lost (failed, with stocks left).
    bool finished() const;
    bool failed() const;
    int stocksLeft() const;
    bool btnDownLDEnabled() const { return !m_running || finished(); }
    // Stops the download as FormClose does (the window closes itself).
    void btnCloseClick(TTDXManager& client);

    // The day-line reply handler. A reply arriving while another is being written (its
    // message pump lets replies in) waits and is written right after it.
    void TDXDecodePacket_DAYS(const TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days);
    // Told of every reply: a damaged day-line reply (which delivers no day lines) leaves
    // the stock's file as it was, and says so.
    void ReplyHandled(const TTDX_MSG& request, bool whole);

    // The stocks whose files were kept because their replies were damaged or unsound,
    // since the last start, with the reason.
    std::vector<std::pair<std::string, std::string>> kept;

    // One handled reply in the log and the progress bar.
    void ReportProgress(std::string_view code);

private:
    struct WaitingReply {
        std::string code;
        std::vector<TTDX_DAYInfo> days;
    };
    void writeReply(const std::string& code, std::span<const TTDX_DAYInfo> days);
    void report(const std::string& code, const DayFileOutcome& outcome);

    std::vector<DayRequest> m_stocks;
    std::map<std::string, int, std::less<>> m_stockOfKey;
    std::unique_ptr<QuotePool> m_pool;
    std::filesystem::path m_folder;
    const TextGrid& m_directory;
    const TIntegerHash& m_index;
    bool& m_running;
    bool m_writing = false;
    std::deque<WaitingReply> m_waiting;
};
