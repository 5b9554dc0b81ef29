// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "QuoteProtocol.h"
#include "ReplyRecords.h"
#include "Status.h"
#include "TextGrid.h"

class MainModel;
class TfrmStockModel;
class TTDXManager;

// The fund-flow replay ("资金复盘分析") without its window: the replay table in the quote
// table's layout with a row for every stock of the directory (directory row i in row
// i + 2), the replay of every eligible stock's day of ticks booked with the main table's
// booking, the two files saved under today's date in zijin, the reload of a saved day,
// and the sort. While a replay runs, the main model's flags keep the polling loop quiet
// and send the tick replies here.
class TfrmAnalyzeModel {
public:
    static constexpr const char* kNotFound =
        "没找到此日的数据文件!!!注意日常复盘后,请点保存数据,以便以后查阅!";
    static constexpr const char* kStillReplaying = "复盘尚未完成, 请等复盘结束再保存数据";
    static constexpr const char* kNothingToSave = "没有可保存的复盘数据";

    TfrmAnalyzeModel(MainModel& main, const TfrmStockModel& directory);
    ~TfrmAnalyzeModel();
    TfrmAnalyzeModel(const TfrmAnalyzeModel&) = delete;
    TfrmAnalyzeModel& operator=(const TfrmAnalyzeModel&) = delete;

    TextGrid SGStock;    // the replay table
    TextGrid sgAllSave;  // the compact table saved beside it
    int DLProgress = 0;  // 0..100: the requests answered, empty replies included
    std::string pnlTxt;
    int ReplyCounter = 0;     // the replies booked (empty ones raise no event)
    int RequestsQueued = 0;   // the tick requests of the replay
    int sortColumn = 3;
    bool sortDescending = true;

    // Lets pending events run (after each stock's requests and each reply).
    std::function<void()> processMessages;

    void FormCreate();
    // Clears both replay flags.
    void FormClose();
    // Rows and the columns taken from the directory; the accumulating cells stay.
    void btnStartClick();
    // Prepares, clears the accumulating cells and queues three tick requests for every
    // stock with a band value, float shares and a Shenzhen or Shanghai code; returns how
    // many stocks. Refused (0) while a replay is still being queued or answered.
    int btnDealClick(TTDXManager& client);
    // Whether a replay is being queued or still has requests to be answered.
    bool replaying(const TTDXManager& client) const;
    // The replay's tick requests not yet answered: queued or in flight.
    int RequestsLeft(const TTDXManager& client) const;
    // The bar from the requests answered; it reaches 100 only when the last is in.
    void UpdateProgress(const TTDXManager& client);
    // Every answer to a tick request of the replay, whole or damaged (a damaged one books
    // nothing).
    void ReplyHandled(const TTDX_MSG& request, bool whole);
    // The stocks of the last replay that did not get every answer whole: a damaged reply,
    // or a request never answered (the server gone). A replay with any is partial.
    int MissingStocks() const;
    int DamagedReplies() const { return m_damagedReplies; }
    // Today's compact and full files in folder/zijin, replaced whole. Refused while the
    // replay runs (its rows are still being booked) and for a table without stocks.
    Status btnSaveClick(const std::filesystem::path& folder, const QDate& today);
    // The full file of a day into the table; kNotFound when there is none.
    Status Button1Click(const std::filesystem::path& folder, const QDate& day);
    void SGStockSelectCell(int column, int row);
    // Sorts by the remembered column (not the name) once the bar stands at 100 and the
    // replay is over (replies are booked into the row of their code's directory row);
    // true when sorted.
    bool SGStockDblClick();

    // A tick reply while the routing flag is set: into the replay row of its code.
    void TDXDecodePacket_DEALS(const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data);

    static std::filesystem::path compactFile(const std::filesystem::path& folder, const QDate& day);
    static std::filesystem::path fullFile(const std::filesystem::path& folder, const QDate& day);

private:
    MainModel& m_main;
    const TfrmStockModel& m_directory;
    const TTDXManager* m_client = nullptr;  // the replay's, once one was started
    bool m_queuing = false;
    // Per table row: the requests asked, those answered whole, and whether one was damaged.
    std::vector<int> m_asked, m_answered;
    std::vector<bool> m_damaged;
    int m_damagedReplies = 0;
};

// A replay table's row for directory row i (table row i + 2): its number, code, name,
// float shares and band value.
void SetReplayRow(TextGrid& table, const TextGrid& directory, int i);
// The row's flow cells set to "0" before its ticks are booked, as a refresh cycle's row
// starts in the quote table.
void ZeroReplayRow(TextGrid& table, int row);

// Whether the replay asks for a directory row's ticks, and as which key and market.
struct ReplayRequest {
    std::string key;
    std::uint32_t market;
};
std::optional<ReplayRequest> ReplayRequestOfRow(const TextGrid& directory, int row);
