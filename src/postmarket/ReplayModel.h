// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DayBarSeek.h"
#include "QuoteProtocol.h"
#include "ReplyRecords.h"
#include "Status.h"
#include "TextGrid.h"

class MainModel;
class QuotePool;
class TfrmStockModel;
class TTDXManager;

// The fund-flow replay ("资金复盘分析") without its window: the replay table in the quote
// table's layout with a row for every stock of the directory (directory row i in row
// i + 2), the replay of every eligible stock's whole day of ticks booked with the main
// table's booking, the two files saved under today's date in zijin, the reload of a
// saved day, and the sort. While a replay runs, the main model's flags keep the polling
// loop quiet and send the tick replies here.
//
// A stock's ticks are asked for newest window first (2,000 trades from offset 0), and the
// next older window only while a window comes back full, so no request asks for trades
// that do not exist and a busy stock's whole day is booked, not only its last 6,000
// trades. Its windows are booked together once all are in, oldest trade first. The
// stocks go out over `Connections` connections (QuotePool); the table is the same
// whatever their number.
//
// A past day (Date) is replayed from the server's history ticks of that date, windowed
// the same way; before its ticks each stock's bar of that date is found among its day
// lines (DayBarSeek: one request, a few for a stock that missed many days): its close,
// open, high, low, volume and the close before fill the row's price cells. A stock
// without a bar that day (suspended, not yet listed) books nothing.
//
// A tick reply names neither its stock nor its day, so a past day's ticks are booked only
// when they agree with the stock's bar of that day (daybar::Disagreement). A stock whose
// ticks contradict its bar, pass the bar's volume, fill every window up to kMostWindows,
// come without a bar (the bar is missing while the stock traded) or are missing while its
// bar shows trading (once other stocks had trades that day) is unsound: nothing of it is
// booked, the replay is partial and is not saved, and WhyPartial names it with the reason.
// A stock whose connection is lost at each of the pool's tries is given up, named too.
// Whether the replay asks for a directory row's ticks, and as which key and market.
struct ReplayRequest {
    std::string key;
    std::uint32_t market = 0;
};
std::optional<ReplayRequest> ReplayRequestOfRow(const TextGrid& directory, int row);

class TfrmAnalyzeModel {
public:
    static constexpr const char* kNotFound =
        "没找到此日的数据文件!!!注意日常复盘后,请点保存数据,以便以后查阅!";
    static constexpr const char* kStillReplaying = "复盘尚未完成, 请等复盘结束再保存数据";
    static constexpr const char* kNothingToSave = "没有可保存的复盘数据";
    static constexpr const char* kNotATradingDay = "所选日期不是交易日";
    static constexpr const char* kNoTicksOfDay = "服务器没有此日的成交数据 (非交易日, 或已超出服务器保存的天数)";
    static constexpr const char* kUnsoundNotSaved = "只股票的成交数据与当日日线不符, 没有保存: ";

    TfrmAnalyzeModel(MainModel& main, const TfrmStockModel& directory);
    ~TfrmAnalyzeModel();
    TfrmAnalyzeModel(const TfrmAnalyzeModel&) = delete;
    TfrmAnalyzeModel& operator=(const TfrmAnalyzeModel&) = delete;

    TextGrid SGStock;    // the replay table
    TextGrid sgAllSave;  // the compact table saved beside it
    static constexpr const char* kConnectionLost = "连接中断";
    static constexpr std::uint32_t kWindow = 2000;  // trades a tick reply holds at most
    static constexpr int kMostWindows = 200;        // 400,000 trades: a server that never ends is cut off

    int DLProgress = 0;  // 0..100: the requests answered of those known, empty replies included
    std::string pnlTxt;
    int ReplyCounter = 0;  // the replies with trades (empty ones raise no event)
    long long TradesBooked = 0;
    int sortColumn = 3;
    // The connections of a replay (config.ini [Tikvane] Connections) and the beat of the
    // ones it opens besides the program's own.
    int Connections = 1;
    int RequestInterval = 100;
    // The day replayed: 0 for today's ticks, else a past date (yyyymmdd) and the day the
    // replay runs on (the day lines are counted back from it).
    std::uint32_t Date = 0;
    QDate Today = QDate::currentDate();
    // The Date for a replay of `day`: 0 for today (whatever the weekday: the server's
    // current day), nullopt for a past weekend or a day after today.
    std::optional<std::uint32_t> DateToReplay(const QDate& day) const;
    // The day of the replay: Date, or Today.
    QDate ReplayedDay() const;
    // The day the table shows, and how it came: "2026-12-10 的资金复盘", "… (复盘中)",
    // "… (保存的数据)"; empty before a replay or a read.
    std::string TableCaption() const;
    bool sortDescending = true;

    void FormCreate();
    // Ends the replay's routing: clears both replay flags and lets the main model's replies
    // go, when this model's replay routes them.
    void FormClose();
    // Rows and the columns taken from the directory; the accumulating cells stay.
    void btnStartClick();
    // Prepares, clears the accumulating cells and starts the replay of every stock with a
    // band value, float shares and a Shenzhen or Shanghai code over the client's
    // connection and Connections - 1 more; returns how many stocks. Refused (0) while a
    // replay is still being queued or answered.
    int btnDealClick(TTDXManager& client);
    // Whether a replay is being queued or still has stocks to come.
    bool replaying() const;
    // The replay's requests: answered, and known (answered, outstanding and one for each
    // stock not yet begun; a busy stock's older windows become known as they are asked).
    int RequestsAnswered() const;
    int RequestsKnown() const;
    // The bar from the requests answered; it reaches 100 only when the last stock is in.
    void UpdateProgress();
    // Every answer to a tick request of the replay, whole or damaged (a damaged one books
    // nothing of its stock).
    void ReplyHandled(const TTDX_MSG& request, bool whole);
    // The stocks of the last replay not booked whole: a damaged reply, or never finished
    // (every connection lost). A replay with any is partial.
    int MissingStocks() const;
    int DamagedReplies() const { return m_damagedReplies; }
    // A stock of the last replay named with what is wrong with it.
    struct StockProblem {
        std::string code, reason;
    };
    // The stocks whose ticks are not their day's (see above), in table order.
    std::vector<StockProblem> UnsoundStocks() const;
    // Why the last replay is partial, in one line naming the stocks and the reasons (at most
    // a few stocks, then how many more), the damaged replies and lost connections of `server`.
    std::string WhyPartial(const std::string& server) const;
    // The stocks of the last replay that had trades on its day: none means the server has
    // nothing of that day (no trading, or older than it keeps).
    int StocksWithTrades() const { return m_stocksWithTrades; }
    // Of a past day's replay: the stocks that had a bar that day (the market traded).
    int StocksWithBars() const { return m_stocksWithBars; }
    // Every connection was lost before the replay was done.
    bool ConnectionsLost() const;
    // The connections the last replay used, and their pool (none before a replay).
    int ConnectionsUsed() const { return m_connectionsUsed; }
    QuotePool* pool() { return m_pool.get(); }
    // The compact and full files of a day in folder/zijin, replaced whole, and, for a whole
    // replay, the day in the fund-flow history (flow.sqlite, source "replay"). Refused while
    // the replay runs (its rows are still being booked), for a table without stocks and
    // for a past day's replay the server had no ticks of.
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
    // A day-line reply of a past day's replay: the bar of that day, and the close before
    // it; false for a reply that is not the replay's.
    bool TDXDecodePacket_DAYS(const TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days);
    // The command of a replay's ticks: today's, or a past day's.
    std::uint32_t tickCommand() const { return Date ? CMD_HISTORY_DEALS : CMD_DEALS; }

    static std::filesystem::path compactFile(const std::filesystem::path& folder, const QDate& day);
    static std::filesystem::path fullFile(const std::filesystem::path& folder, const QDate& day);

private:
    // A stock whose windows are coming in: newest first, each put before the others.
    struct Fetch {
        ReplayRequest request;
        std::vector<TTDX_DEALInfo> trades;  // oldest first
        std::size_t lastWindow = 0;         // trades of the window just decoded
        int windows = 0;
        std::int64_t lots = 0;              // of the trades
        // A past day: the search for its bar, the window of day lines asked for and the
        // last reply's day lines.
        std::optional<DayBarSeek> seek;
        DayBarSeek::Window days;
        std::vector<TTDX_DAYInfo> dayLines;
    };
    void requestTicks(Fetch& fetch, std::uint32_t start, TTDXManager& client);
    void requestDays(Fetch& fetch, const DayBarSeek::Window& window, TTDXManager& client);
    void begin(int row, TTDXManager& client);
    bool answered(int row, const TTDX_MSG& request, bool whole, TTDXManager& client);
    void book(int row, const std::vector<TTDX_DEALInfo>& trades);
    // The stock's day is not booked: its ticks are false (unsound) or never came.
    void notBooked(int row, std::string reason, bool unsound);
    std::vector<StockProblem> problems(bool unsoundOnly) const;

    MainModel& m_main;
    const TfrmStockModel& m_directory;
    std::unique_ptr<QuotePool> m_pool;  // the last replay's
    bool m_queuing = false;
    QDate m_shownDay;
    bool m_shownSaved = false;
    bool m_routes = false;  // the main model's replies come here (a replay began, not closed)
    // Per table row: replayed, booked whole, damaged; and the stocks being fetched.
    std::vector<bool> m_replayed, m_booked, m_damaged;
    std::map<int, Fetch> m_fetching;
    struct Problem {
        std::string reason;
        bool unsound = true;
    };
    std::map<int, Problem> m_problems;  // per table row
    std::vector<std::pair<int, std::int32_t>> m_barWithoutTicks;  // row, the bar's volume
    int m_damagedReplies = 0;
    int m_stocksWithTrades = 0;
    int m_stocksWithBars = 0;
    int m_connectionsUsed = 0;
};

// A replay table's row for directory row i (table row i + 2): its number, code, name,
// float shares and band value.
void SetReplayRow(TextGrid& table, const TextGrid& directory, int i);
// The row's flow cells set to "0" before its ticks are booked, as a refresh cycle's row
// starts in the quote table.
void ZeroReplayRow(TextGrid& table, int row);


