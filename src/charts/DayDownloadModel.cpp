// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayDownloadModel.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "CodeIndex.h"
#include "GuiThread.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "QuotePool.h"
#include "ScopeExit.h"
#include "StockDirectory.h"
#include "TextGrid.h"

namespace {

// The system locale's short date, then the time on a 24-hour clock; this is the default for the
// timestamp hook that starts each log line.
std::string localTimestamp() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return (locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            now.time().toString(QStringLiteral("HH:mm:ss")))
        .toStdString();
}

}  // namespace

// The first digit picks the exchange: "600000" gives the key "600000SH" on market 1, and a code
// starting with '0' or '3' gets "SZ" on market 0; any other code, or an empty one, gets no
// request.
std::optional<DayRequest> DayRequestOfCode(std::string_view code) {
    if (code.empty()) return std::nullopt;
    if (code[0] == '0' || code[0] == '3') return DayRequest{std::string(code) + "SZ", 0};
    if (code[0] == '6' || code[0] == '9') return DayRequest{std::string(code) + "SH", 1};
    return std::nullopt;
}

// The directory, code index and running flag are held by reference, so they must outlive the
// model.
TfrmDataDLModel::TfrmDataDLModel(std::filesystem::path programFolder, const TextGrid& directory,
                                 const TIntegerHash& codeIndex, bool& dayDownloadRunning)
    : processMessages(&ProcessMessages),
      timestamp(&localTimestamp),
      m_folder(std::move(programFolder)),
      m_directory(directory),
      m_index(codeIndex),
      m_running(dayDownloadRunning) {}

TfrmDataDLModel::~TfrmDataDLModel() = default;

// Only rows with day lines and a code that maps to an exchange are asked for, in directory order.
std::vector<DayRequest> DayDownloadStocks(const TextGrid& directory) {
    std::vector<DayRequest> stocks;
    for (int row = 0; row < directory.rowCount(); ++row)
        if (HasDayLines(directory, row))
            if (auto request = DayRequestOfCode(numbers::trim(directory.cell(kDirectoryCodeColumn, row))))
                stocks.push_back(std::move(*request));
    return stocks;
}

int TfrmDataDLModel::btnDownLDClick(TTDXManager& client) { return Download(client, DayDownloadStocks(m_directory)); }

// A disabled button starts nothing and returns 0; otherwise the counters, the kept list and any
// old pool are reset first. On a duplicate key, emplace keeps the first index.
int TfrmDataDLModel::Download(TTDXManager& client, const std::vector<DayRequest>& stocks) {
    if (!btnDownLDEnabled()) return 0;
    m_running = true;
    ReplyCounter = 0;
    DLProgress = 0;
    kept.clear();
    m_pool.reset();
    m_stocks = stocks;
    m_stockOfKey.clear();
    std::vector<int> tasks;
    for (std::size_t k = 0; k < m_stocks.size(); ++k) {
        m_stockOfKey.emplace(m_stocks[k].key, static_cast<int>(k));
        tasks.push_back(static_cast<int>(k));
    }
    // The pool is built only after m_stocks is filled, because its begin callback indexes m_stocks
    // by task number.
    m_pool = std::make_unique<QuotePool>(client, Connections, RequestInterval);
    QuotePool::Job job;
    job.command = CMD_DAYS;
    job.begin = [this](int k, TTDXManager& on) {
        const DayRequest& stock = m_stocks[static_cast<std::size_t>(k)];
        on.Request_DAYS(stock.key, stock.market, 0, kDaysRequested);
    };
    // One reply finishes a stock's task.
    job.answered = [](int, const TTDX_MSG&, bool, TTDXManager&) { return true; };  // one request a stock
    // A stock the server hangs up on: its file stays, and the download says so.
    job.gaveUp = [this](int k) {
        report(m_stocks[static_cast<std::size_t>(k)].key,
               {DayFileOutcome::KeptOld, 0,
                "the connection was lost each of the " + std::to_string(QuotePool::kMostTries) + " times it was asked"});
    };
    // Each extra connection sends its decoded days and its reply outcomes back into this model.
    job.wire = [this](TTDXManager& extra) {
        extra.OnDecodePacket_DAYS = [this](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
            TDXDecodePacket_DAYS(info, days);
        };
        extra.onReplyHandled = [this](const TTDX_MSG& request, bool whole) { ReplyHandled(request, whole); };
    };
    m_pool->start(std::move(job), tasks);
    return static_cast<int>(m_stocks.size());
}

// With no pool, nothing was started, so the download counts as finished.
bool TfrmDataDLModel::finished() const { return !m_pool || m_pool->finished(); }

bool TfrmDataDLModel::failed() const { return m_pool && m_pool->failed(); }

int TfrmDataDLModel::stocksLeft() const { return m_pool ? m_pool->tasksLeft() : 0; }

// Clearing the flag and stopping the pool first means the day requests still queued on the client
// are dropped after the pool stops.
void TfrmDataDLModel::FormClose(TTDXManager& client) {
    m_running = false;
    if (m_pool) m_pool->stop();
    client.RemoveMsgs(CMD_DAYS);
}

void TfrmDataDLModel::btnCloseClick(TTDXManager& client) {
    FormClose(client);
    if (processMessages) processMessages();
}

// WriteDayFile may pump messages, so another reply can arrive while one is being written. That
// reply is queued and handled by the outer call in arrival order. ScopeExit clears m_writing on
// every exit.
void TfrmDataDLModel::TDXDecodePacket_DAYS(const TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days) {
    const std::string code(info.Code, sizeof info.Code);
    if (m_writing) {
        m_waiting.push_back({code, {days.begin(), days.end()}});
        return;
    }
    m_writing = true;
    const ScopeExit written([this] { m_writing = false; });
    writeReply(code, days);
    while (!m_waiting.empty()) {
        const WaitingReply next = std::move(m_waiting.front());
        m_waiting.pop_front();
        writeReply(next.code, next.days);
    }
}

void TfrmDataDLModel::writeReply(const std::string& code, std::span<const TTDX_DAYInfo> days) {
    // The padded code is trimmed for the lookup. Float shares are passed only when the found row
    // lies inside the directory.
    const int row = m_index.find(numbers::trim(code));
    std::optional<std::string> floatShares;
    if (row >= 0 && row < m_directory.rowCount()) floatShares = m_directory.cell(kDirectoryFloatSharesColumn, row);
    report(code, WriteDayFile(m_folder, code, days, floatShares, memTxt, processMessages));
}

// A damaged reply is logged as keeping the old file. The pool hears of a reply only when it exists
// and the key is one this download asked for.
void TfrmDataDLModel::ReplyHandled(const TTDX_MSG& request, bool whole) {
    if (request.MsgType != CMD_DAYS) return;
    if (!whole) report(request.Code.substr(0, 6), {DayFileOutcome::KeptOld, 0, "a damaged reply"});
    if (const auto stock = m_stockOfKey.find(request.Code); m_pool && stock != m_stockOfKey.end())
        m_pool->replyHandled(stock->second, request, whole);
}

// Every outcome adds a log line and a progress step; a kept file also gets its reason appended and
// is listed in kept.
void TfrmDataDLModel::report(const std::string& code, const DayFileOutcome& outcome) {
    ReportProgress(code);
    if (outcome.kind == DayFileOutcome::KeptOld) {
        // The log says which file stayed, and why.
        memLog.back() += "  保留原文件: " + outcome.error;
        kept.emplace_back(code.substr(0, 6), outcome.error);
    }
    if (replyWritten) replyWritten(code, outcome);
}

// The log keeps at most kLogLines entries, dropping the oldest. Progress is measured against all
// directory rows: 50 replies over 200 rows give 25, capped at 100.
void TfrmDataDLModel::ReportProgress(std::string_view code) {
    memLog.push_back("F05:  " + timestamp() + "-------------------------" + std::string(code.substr(0, 6)));
    if (static_cast<int>(memLog.size()) > kLogLines) memLog.pop_front();
    ++ReplyCounter;
    const int rows = m_directory.rowCount();
    if (rows <= 0) return;
    const int position = static_cast<int>(std::lround(ReplyCounter * 100.0 / rows));
    DLProgress = std::min(position, 100);
}
