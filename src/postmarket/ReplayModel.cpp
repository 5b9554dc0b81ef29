// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayModel.h"

#include <algorithm>
#include <system_error>

#include "CivilDate.h"
#include "CodeIndex.h"
#include "DayBarCheck.h"
#include "FlowDatabase.h"
#include "GridRows.h"
#include "GuiThread.h"
#include "MainModel.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "QuotePool.h"
#include "QuoteTable.h"
#include "ScopeExit.h"
#include "StockDirectory.h"
#include "TableFile.h"
#include "TradeFlow.h"
#include "WatchListModel.h"

namespace {

// compact column <- replay column
constexpr int kCompactColumns[31] = {1,  2,  13, 26, 15, 42, 43, 44, 45, 94,  95,  96,  97,  118, 119, 120,
                                     121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135};

// Only columns 0–2, 5–7, 94–97 and 118–125 are given a width. Every other column gets width 0,
// which hides it while it stays in the table and in the full saved file.
bool visibleColumn(int c) {
    return c <= 2 || (c >= 5 && c <= 7) || (c >= 94 && c <= 97) || (c >= 118 && c <= 125);
}

// Column 0 is 40 wide, columns 1 and 2 are 60, and any other visible column is 80.
int visibleWidth(int c) { return c == 0 ? 40 : c <= 2 ? 60 : 80; }

void setColumnWidths(TextGrid& grid) {
    for (int c = 0; c < grid.columnCount(); ++c) grid.setColumnWidth(c, visibleColumn(c) ? visibleWidth(c) : 0);
}

// Eight digits, year then month then day; it names the files under zijin.
std::string dayText(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")).toStdString(); }

}  // namespace

// Only directory rows with day lines get a request. The first digit of the trimmed code picks the
// market: 0 or 3 adds SZ with market 0, 6 adds SH with market 1, and any other digit gives none.
std::optional<ReplayRequest> ReplayRequestOfRow(const TextGrid& directory, int row) {
    if (!HasDayLines(directory, row)) return std::nullopt;
    const std::string code(numbers::trim(directory.cell(kDirectoryCodeColumn, row)));
    if (code[0] == '0' || code[0] == '3') return ReplayRequest{code + "SZ", 0};
    if (code[0] == '6') return ReplayRequest{code + "SH", 1};
    return std::nullopt;
}

// Directory row i becomes table row i+2, below the two header rows, and is numbered from 1. For
// example, directory row 0 becomes table row 2 with "1" in column 0.
void SetReplayRow(TextGrid& table, const TextGrid& directory, int i) {
    const int row = i + 2;
    table.setCell(0, row, std::to_string(i + 1));
    table.setCell(1, row, directory.cell(kDirectoryCodeColumn, i));
    table.setCell(2, row, directory.cell(kDirectoryNameColumn, i));
    table.setCell(15, row, directory.cell(kDirectoryFloatSharesColumn, i));
    table.setCell(35, row, directory.cell(kDirectoryBandColumn, i));
}

// Fills the same column ranges that btnDealClick blanks. A stock being replayed therefore shows
// zeros until its trades are booked, while a stock that is not replayed stays blank.
void ZeroReplayRow(TextGrid& table, int row) {
    for (int c = 5; c <= 7; ++c) table.setCell(c, row, "0");
    for (int c = 42; c < kQuoteColumnCount; ++c) table.setCell(c, row, "0");
}

// The grid starts as just the two header rows, with the first three columns fixed. sgAllSave
// starts with no rows and is filled only when saving.
TfrmAnalyzeModel::TfrmAnalyzeModel(MainModel& main, const TfrmStockModel& directory)
    : SGStock(kQuoteColumnCount, 2),
      sgAllSave(kQuoteColumnCount, 0),
      m_main(main),
      m_directory(directory) {
    SGStock.setFixedColumns(3);
    SGStock.setFixedRows(2);
    FormCreate();
}

// Routing is released only if this model holds it (see FormClose).
TfrmAnalyzeModel::~TfrmAnalyzeModel() { FormClose(); }

void TfrmAnalyzeModel::FormCreate() {
    setColumnWidths(SGStock);
    // The first double-click sort is on column 3, descending.
    sortColumn = 3;
    sortDescending = true;
    m_main.ReplayActive = false;
}

void TfrmAnalyzeModel::FormClose() {
    // Only the model whose replay routes the replies lets them go: another model (a
    // history build's) may live beside it.
    if (!m_routes) return;
    // Clearing the flag first makes any second call return at once.
    m_routes = false;
    m_main.ReplayActive = false;
    m_main.ReplayRouting = false;
    m_main.ReplayDeals = nullptr;
    m_main.ReplayDays = nullptr;
    m_main.ReplayReplyHandled = nullptr;
}

// Sizes the table to the directory plus two header rows. It copies both header rows from the main
// quote table and each stock's number, code, name, float shares and band from the directory.
void TfrmAnalyzeModel::btnStartClick() {
    const TextGrid& directory = m_directory.SGStock;
    // A row for every stock of the directory, after the two header rows.
    SGStock.setRowCount(directory.rowCount() + 2);
    const TextGrid& quote = m_main.quote.SGStock;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < kQuoteColumnCount; ++c) SGStock.setCell(c, r, quote.cell(c, r));
    for (int i = 0; i < directory.rowCount(); ++i) SetReplayRow(SGStock, directory, i);
    setColumnWidths(SGStock);
}

// True while btnDealClick is still setting up. After that it is true while replies are routed here
// and the pool has work left. With no pool, or a finished pool, it is false.
bool TfrmAnalyzeModel::replaying() const {
    if (m_queuing) return true;
    return m_main.ReplayRouting && m_pool && !m_pool->finished();
}

int TfrmAnalyzeModel::RequestsAnswered() const { return m_pool ? m_pool->answered() : 0; }

int TfrmAnalyzeModel::RequestsKnown() const { return m_pool ? m_pool->known() : 0; }

bool TfrmAnalyzeModel::ConnectionsLost() const { return m_pool && m_pool->failed(); }

// Only replies to this replay's commands count: the tick command, plus day bars when a past Date
// is replayed. A code missing from the directory gives row -1+2 = 1, which the range check
// rejects.
void TfrmAnalyzeModel::ReplyHandled(const TTDX_MSG& request, bool whole) {
    const bool ours = request.MsgType == tickCommand() || (Date && request.MsgType == CMD_DAYS);
    if (!ours || !m_pool) return;
    const int row = m_directory.index.find(numbers::trim(request.Code.substr(0, 6))) + 2;
    if (row < 2 || row >= static_cast<int>(m_replayed.size())) return;
    m_pool->replyHandled(row, request, whole);
    UpdateProgress();
}

// Counts replayed stocks that were damaged or never booked, which includes stocks refused through
// notBooked. A bar without ticks adds to the count only when at least one stock got trades.
int TfrmAnalyzeModel::MissingStocks() const {
    int missing = 0;
    for (std::size_t row = 0; row < m_replayed.size(); ++row)
        if (m_replayed[row] && (m_damaged[row] || !m_booked[row])) ++missing;
    // A bar without ticks is missing ticks only when the server had ticks of that day.
    if (m_stocksWithTrades > 0) missing += static_cast<int>(m_barWithoutTicks.size());
    return missing;
}

// The map keys problems by table row, so they come out in table order. A bar-without-ticks entry
// replaces an earlier reason for the same row. With unsoundOnly, lost-connection give-ups are left
// out, but bars without ticks stay in whenever any stock traded.
std::vector<TfrmAnalyzeModel::StockProblem> TfrmAnalyzeModel::problems(bool unsoundOnly) const {
    std::map<int, StockProblem> named;
    const auto code = [this](int row) { return std::string(numbers::trim(SGStock.cell(1, row))); };
    for (const auto& [row, problem] : m_problems)
        if (problem.unsound || !unsoundOnly) named[row] = {code(row), problem.reason};
    if (m_stocksWithTrades > 0)
        for (const auto& [row, volume] : m_barWithoutTicks)
            named[row] = {code(row), "its bar shows " + numbers::groupThousands(volume) + " lots traded, the server sent no trade"};
    std::vector<StockProblem> out;
    for (auto& [row, problem] : named) out.push_back(std::move(problem));
    return out;
}

std::vector<TfrmAnalyzeModel::StockProblem> TfrmAnalyzeModel::UnsoundStocks() const { return problems(true); }

// Names the first five problems and then counts the rest: eight problems give five names plus "3
// more stocks alike". Refused replies and lost connections follow, and all parts are joined with
// "; ".
std::string TfrmAnalyzeModel::WhyPartial(const std::string& server) const {
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> parts;
    const std::vector<StockProblem> named = problems(false);
    for (std::size_t k = 0; k < named.size() && k < kNamed; ++k) parts.push_back(named[k].code + ": " + named[k].reason);
    if (named.size() > kNamed) parts.push_back(std::to_string(named.size() - kNamed) + " more stocks alike");
    if (m_damagedReplies > 0) parts.push_back(std::to_string(m_damagedReplies) + " damaged replies from " + server + " were refused");
    if (ConnectionsLost()) parts.push_back(std::string(kConnectionLost) + ": every connection to " + server + " was lost");
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
    return line;
}

// Progress is answered*100/known, held at 99 until the pool finishes; 150 of 400 answered gives
// 37. With nothing known, or a finished pool, it is 100. A failed pool's text, with the count of
// stocks left, overrides the no-ticks text.
void TfrmAnalyzeModel::UpdateProgress() {
    if (!m_main.ReplayRouting || !m_pool) return;
    const int known = m_pool->known();
    DLProgress = known == 0 ? 100 : (m_pool->finished() ? 100 : std::min(99, m_pool->answered() * 100 / known));
    if (Date && m_pool->finished() && !m_pool->failed() && m_stocksWithTrades == 0) pnlTxt = kNoTicksOfDay;
    if (m_pool->failed()) pnlTxt = std::string(kConnectionLost) + ", " + std::to_string(m_pool->tasksLeft()) + "只股票未复盘";
}

// Date 0 asks for the current day's trades; any other Date asks for that day's history, one window
// of kWindow trades from `start`. lastWindow is reset so that a reply delivering nothing does not
// look full. `windows` counts the requests against kMostWindows.
void TfrmAnalyzeModel::requestTicks(Fetch& fetch, std::uint32_t start, TTDXManager& client) {
    if (Date) client.Request_HISTORY_DEALS(fetch.request.key, fetch.request.market, Date, start, kWindow);
    else client.Request_DEALS(fetch.request.key, fetch.request.market, start, kWindow);
    fetch.lastWindow = 0;
    ++fetch.windows;
}

// The window asked for is kept so the seek can judge the reply. Old day lines are cleared so they
// are not judged a second time.
void TfrmAnalyzeModel::requestDays(Fetch& fetch, const DayBarSeek::Window& window, TTDXManager& client) {
    client.Request_DAYS(fetch.request.key, fetch.request.market, window.start, window.count);
    fetch.days = window;
    fetch.dayLines.clear();
}

// For a past day the stock first seeks its day bar between Date and Today, starting at the seek's
// first window. For the current day it goes straight to ticks from offset 0.
void TfrmAnalyzeModel::begin(int row, TTDXManager& client) {
    Fetch& fetch = m_fetching[row];
    if (Date) {
        fetch.seek.emplace(Date, civil::yyyymmdd(Today));
        requestDays(fetch, fetch.seek->first(), client);
    } else {
        requestTicks(fetch, 0, client);
    }
}

// Returns true when the stock is finished, including an unknown row. Returns false when another
// request has just been sent for it.
bool TfrmAnalyzeModel::answered(int row, const TTDX_MSG& request, bool whole, TTDXManager& client) {
    const auto it = m_fetching.find(row);
    if (it == m_fetching.end()) return true;
    Fetch& fetch = it->second;
    if (!whole) {
        // Nothing of the stock is booked: its row stays at zero and the replay is partial.
        m_damaged[static_cast<std::size_t>(row)] = true;
        ++m_damagedReplies;
        m_fetching.erase(it);
        return true;
    }
    // Day-bar replies drive the seek until it offers no next window. The found count then grows by
    // the seek's result, and ticks are asked for either way.
    if (request.MsgType == CMD_DAYS) {
        if (const std::optional<DayBarSeek::Window> next = fetch.seek->next(fetch.days, fetch.dayLines)) {
            requestDays(fetch, *next, client);
            return false;
        }
        m_stocksWithBars += fetch.seek->found();
        // Without a bar too: trades then show a bar that is missing.
        requestTicks(fetch, 0, client);
        return false;
    }
    const TTDX_DAYInfo* bar = fetch.seek && fetch.seek->found() ? &*fetch.seek->bar() : nullptr;
    // A full window may hide older trades. pastBar means the summed lots already exceed the most
    // the bar allows, so asking further cannot help.
    const bool full = fetch.lastWindow >= kWindow;
    const bool pastBar = bar && fetch.lots > daybar::MostLots(*bar);
    // A full window may have older trades before it.
    if (full && fetch.windows < kMostWindows && !pastBar) {
        // Windows start at 0, kWindow, 2·kWindow and so on, up to kMostWindows requests.
        requestTicks(fetch, request.Start + kWindow, client);
        return false;
    }
    // Reasons are tried in order, and the first that applies wins. Any reason refuses the stock as
    // unsound, and none of its trades are booked.
    std::string why;
    if (pastBar) {
        why = "its ticks pass the bar's " + numbers::groupThousands(bar->Volume) + " lots";
    } else if (full) {
        why = "all " + std::to_string(kMostWindows) + " windows of " + numbers::groupThousands(kWindow) + " trades came back full";
    } else if (fetch.seek && !bar && !fetch.trades.empty()) {
        why = "no bar that day, yet " + numbers::groupThousands(static_cast<std::int64_t>(fetch.trades.size())) + " trades";
    } else if (bar && !fetch.trades.empty()) {
        why = daybar::Disagreement(fetch.trades, *bar);
    }
    if (!why.empty()) {
        notBooked(row, why, true);
        return true;
    }
    // Prices come from the bar, with the previous close from the seek or, when it has none, the
    // bar's open. A traded bar with no trades is kept for MissingStocks and problems. A
    // current-day replay has no seek and no bar, so it books its trades alone.
    if (bar && !fetch.trades.empty()) {
        const double prevClose = fetch.seek->prevClose().value_or(bar->Open);
        SetPriceCells(SGStock, row, bar->Close, prevClose, bar->Open, bar->High, bar->Low, bar->Volume);
    } else if (bar && bar->Volume > 0) {
        m_barWithoutTicks.emplace_back(row, bar->Volume);
    }
    book(row, fetch.trades);
    m_fetching.erase(it);
    return true;
}

// Replaces any earlier reason for the row and shows it behind the code in brackets. The row is
// never marked booked, so MissingStocks counts it.
void TfrmAnalyzeModel::notBooked(int row, std::string reason, bool unsound) {
    m_fetching.erase(row);
    m_problems[row] = {std::move(reason), unsound};
    pnlTxt = "【" + std::string(numbers::trim(SGStock.cell(1, row))) + "】" + m_problems[row].reason;
}

// An empty trade list still marks the stock booked, so it is not missing. Only stocks with trades
// raise m_stocksWithTrades.
void TfrmAnalyzeModel::book(int row, const std::vector<TTDX_DEALInfo>& trades) {
    if (!trades.empty()) {
        AccumulateTrades(SGStock, row, trades);
        ++m_stocksWithTrades;
    }
    TradesBooked += static_cast<long long>(trades.size());
    m_booked[static_cast<std::size_t>(row)] = true;
    pnlTxt = "已处理完成【" + std::string(numbers::trim(SGStock.cell(1, row))) + "】...";
}

// Returns how many stocks were queued, or 0 when a replay already runs. m_queuing keeps
// replaying() true through the whole setup, including the wait loop below that processes events. A
// click that re-enters during that loop therefore returns 0.
int TfrmAnalyzeModel::btnDealClick(TTDXManager& client) {
    if (replaying()) return 0;
    m_queuing = true;
    const ScopeExit queued([this] { m_queuing = false; });
    btnStartClick();
    // The main model's replies go to this replay while it runs.
    m_routes = true;
    m_main.ReplayDeals = [this](const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data) {
        TDXDecodePacket_DEALS(info, data);
    };
    m_main.ReplayDays = [this](const TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days) {
        return TDXDecodePacket_DAYS(info, days);
    };
    m_main.ReplayReplyHandled = [this](const TTDX_MSG& request, bool whole) { ReplyHandled(request, whole); };
    m_main.ReplayActive = true;  // the polling loop stops asking
    // Tick requests of the polling loop still queued would be answered into the replay
    // table: they are dropped (the next refresh cycle asks again), and one in flight is
    // waited for (the client gives a reply up after its time-out).
    client.RemoveMsgs(CMD_DEALS);
    // Waits in steps of 5 ms, processing events, for at most the client's reply time-out plus one
    // second.
    for (int waited = 0; client.Busy() && waited < client.replyTimeoutMs + 1000; waited += 5) WaitProcessingMessages(5);
    // Each replay starts from zero.
    for (int row = 2; row < SGStock.rowCount(); ++row) {
        for (int c = 5; c <= 7; ++c) SGStock.setCell(c, row, "");
        for (int c = 42; c < kQuoteColumnCount; ++c) SGStock.setCell(c, row, "");
    }
    DLProgress = 0;
    ReplyCounter = 0;
    TradesBooked = 0;
    m_pool.reset();
    m_fetching.clear();
    // These per-row flags are sized to the table and indexed by table row, header rows included.
    m_replayed.assign(static_cast<std::size_t>(SGStock.rowCount()), false);
    m_booked.assign(m_replayed.size(), false);
    m_damaged.assign(m_replayed.size(), false);
    m_damagedReplies = 0;
    m_problems.clear();
    m_barWithoutTicks.clear();
    m_stocksWithTrades = 0;
    m_stocksWithBars = 0;
    // Not saved yet, so TableCaption marks the day as replaying while the pool runs.
    m_shownDay = ReplayedDay();
    m_shownSaved = false;
    m_main.ReplayRouting = true;
    const TextGrid& directory = m_directory.SGStock;
    std::vector<int> rows;
    for (int i = 0; i < directory.rowCount(); ++i) {
        const std::optional<ReplayRequest> request = ReplayRequestOfRow(directory, i);
        if (!request) continue;
        const int row = i + 2;
        ZeroReplayRow(SGStock, row);
        m_replayed[static_cast<std::size_t>(row)] = true;
        rows.push_back(row);
    }
    m_pool = std::make_unique<QuotePool>(client, Connections, RequestInterval);
    QuotePool::Job job;
    job.command = tickCommand();
    // Each start, including a restart, gives the row a fresh fetch with no trades from an earlier
    // try. It then begins with day bars or ticks.
    job.begin = [this](int row, TTDXManager& on) {
        const std::optional<ReplayRequest> request = ReplayRequestOfRow(m_directory.SGStock, row - 2);
        m_fetching[row] = Fetch{};
        m_fetching[row].request = *request;
        begin(row, on);
    };
    job.answered = [this](int row, const TTDX_MSG& request, bool whole, TTDXManager& on) {
        return answered(row, request, whole, on);
    };
    job.restart = [this](int row) { m_fetching.erase(row); };
    // Give-ups are recorded as sound, so they do not block saving. They stay unbooked, though,
    // which counts them missing and keeps the day out of the history.
    job.gaveUp = [this](int row) {
        notBooked(row, "the connection was lost each of the " + std::to_string(QuotePool::kMostTries) + " times it was asked", false);
    };
    // Each extra connection gets the same decoders and reply handler as the main model's routed
    // replies.
    job.wire = [this](TTDXManager& extra) {
        extra.OnDecodePacket_DEALS = [this](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data, int, int) {
            TDXDecodePacket_DEALS(info, data);
        };
        extra.OnDecodePacket_HISTORY_DEALS = [this](TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data,
                                                    std::uint32_t, int) { TDXDecodePacket_DEALS(info, data); };
        extra.OnDecodePacket_DAYS = [this](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
            TDXDecodePacket_DAYS(info, days);
        };
        extra.onReplyHandled = [this](const TTDX_MSG& request, bool whole) { ReplyHandled(request, whole); };
    };
    m_connectionsUsed = m_pool->start(std::move(job), rows);
    UpdateProgress();
    return static_cast<int>(rows.size());
}

// Stocks not in the directory, or not being fetched, are ignored. `lots` sums every window's
// volume for the comparison with the bar in `answered`.
void TfrmAnalyzeModel::TDXDecodePacket_DEALS(const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data) {
    const std::string code(FixedText(info.Code, sizeof info.Code));
    const int directoryRow = m_directory.index.find(numbers::trim(code));
    const auto fetch = m_fetching.find(directoryRow + 2);
    if (directoryRow < 0 || fetch == m_fetching.end()) return;  // no stock of this replay
    ++ReplyCounter;
    // The window goes before the newer ones already in.
    fetch->second.trades.insert(fetch->second.trades.begin(), data.begin(), data.end());
    fetch->second.lastWindow = data.size();
    for (const TTDX_DEALInfo& d : data) fetch->second.lots += static_cast<std::uint32_t>(d.Volume);
}

// Returns whether the bars were taken, which happens only during a past-day replay for a stock
// being fetched. Each reply replaces the bars of the window before it.
bool TfrmAnalyzeModel::TDXDecodePacket_DAYS(const TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days) {
    const std::string code(FixedText(info.Code, sizeof info.Code));
    const int directoryRow = m_directory.index.find(numbers::trim(code));
    const auto fetch = m_fetching.find(directoryRow + 2);
    if (!Date || directoryRow < 0 || fetch == m_fetching.end()) return false;
    fetch->second.dayLines.assign(days.begin(), days.end());
    return true;
}

// The compact file and the full file differ only by the "all" suffix.
std::filesystem::path TfrmAnalyzeModel::compactFile(const std::filesystem::path& folder, const QDate& day) {
    return folder / "zijin" / (dayText(day) + ".bin");
}

std::filesystem::path TfrmAnalyzeModel::fullFile(const std::filesystem::path& folder, const QDate& day) {
    return folder / "zijin" / (dayText(day) + "all.bin");
}

// Refuses while replaying, when only header rows exist, or when a past-day replay booked no
// trades. Any unsound stock blocks every write; the message names up to five codes and adds " …"
// when there are more.
Status TfrmAnalyzeModel::btnSaveClick(const std::filesystem::path& folder, const QDate& today) {
    if (replaying()) return Status::error(kStillReplaying);
    if (SGStock.rowCount() <= 2 || (Date && m_pool && m_stocksWithTrades == 0)) return Status::error(kNothingToSave);
    // False ticks are never saved, neither in the files nor in the history.
    if (const std::vector<StockProblem> unsound = UnsoundStocks(); !unsound.empty()) {
        std::string codes;
        for (std::size_t k = 0; k < unsound.size() && k < 5; ++k) codes += (k ? ", " : "") + unsound[k].code;
        return Status::error(std::to_string(unsound.size()) + kUnsoundNotSaved + codes + (unsound.size() > 5 ? " …" : ""));
    }
    std::error_code ec;
    std::filesystem::create_directories(folder / "zijin", ec);
    if (ec) return Status::error("cannot create " + (folder / "zijin").string() + ": " + ec.message());
    // The compact copy has the table's rows, header rows included. Its first 31 columns take the
    // replay columns listed in kCompactColumns, in that order.
    sgAllSave.replaceCells(kQuoteColumnCount, std::vector<TextGrid::Row>{});
    sgAllSave.setRowCount(SGStock.rowCount());
    for (int row = 0; row < SGStock.rowCount(); ++row)
        for (int c = 0; c < static_cast<int>(std::size(kCompactColumns)); ++c)
            sgAllSave.setCell(c, row, SGStock.cell(kCompactColumns[c], row));
    // Each file is replaced whole, so a failed write leaves the previous one.
    if (Status s = writeTableFile(sgAllSave, compactFile(folder, today)); !s.isOk()) return s;
    if (Status s = writeTableFile(SGStock, fullFile(folder, today)); !s.isOk()) return s;
    // A whole replay is the day of the fund-flow history too.
    if (!m_pool || MissingStocks() > 0 || m_stocksWithTrades == 0) return Status::ok();
    std::unique_ptr<FlowDatabase> db;
    if (Status s = FlowDatabase::open(FlowDatabase::file(folder), db); !s.isOk()) return s;
    return db->writeDay(FlowRowsOfTable(SGStock, civil::yyyymmdd(today), "replay"));
}

// Loads the full file of `day`. Progress 100 allows sorting, and the caption marks the data as
// saved.
Status TfrmAnalyzeModel::Button1Click(const std::filesystem::path& folder, const QDate& day) {
    const std::filesystem::path file = fullFile(folder, day);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Status::error(kNotFound);
    if (Status s = readTableFile(file, SGStock); !s.isOk()) return s;
    setColumnWidths(SGStock);
    DLProgress = 100;
    m_shownDay = day;
    m_shownSaved = true;
    return Status::ok();
}

// Today maps to 0, the current day in requestTicks. An invalid day, a later day or a weekend day
// gives none; a Saturday, for example, is refused. Any other day maps to its eight-digit number.
std::optional<std::uint32_t> TfrmAnalyzeModel::DateToReplay(const QDate& day) const {
    if (day == Today) return 0u;  // the server's current day, whatever the weekday
    if (!day.isValid() || day > Today || day.dayOfWeek() > 5) return std::nullopt;
    return civil::yyyymmdd(day);
}

std::string TfrmAnalyzeModel::TableCaption() const {
    // Stays empty until a replay or a load sets the shown day.
    if (!m_shownDay.isValid()) return {};
    return m_shownDay.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 的资金复盘" +
           (m_shownSaved ? " (保存的数据)" : replaying() ? " (复盘中)" : "");
}

QDate TfrmAnalyzeModel::ReplayedDay() const {
    // Date 0 means the current day, so Today is shown.
    return Date ? QDate::fromString(QString::number(Date), QStringLiteral("yyyyMMdd")) : Today;
}

void TfrmAnalyzeModel::SGStockSelectCell(int column, int) { sortColumn = column; }

bool TfrmAnalyzeModel::SGStockDblClick() {
    // Sorts only a complete table, never by the name column, and not during a replay. Each sort
    // flips the direction, so the first one (set in FormCreate) is descending.
    if (DLProgress != 100 || sortColumn == 2 || replaying()) return false;
    SortTableByColumn(SGStock, sortColumn, sortDescending);
    sortDescending = !sortDescending;
    return true;
}
