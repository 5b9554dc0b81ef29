// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayModel.h"

#include <algorithm>
#include <system_error>

#include "CodeIndex.h"
#include "GridRows.h"
#include "GuiThread.h"
#include "MainModel.h"
#include "Numbers.h"
#include "QuoteClient.h"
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

bool visibleColumn(int c) {
    return c <= 2 || (c >= 5 && c <= 7) || (c >= 94 && c <= 97) || (c >= 118 && c <= 125);
}

int visibleWidth(int c) { return c == 0 ? 40 : c <= 2 ? 60 : 80; }

void setColumnWidths(TextGrid& grid) {
    for (int c = 0; c < grid.columnCount(); ++c) grid.setColumnWidth(c, visibleColumn(c) ? visibleWidth(c) : 0);
}

std::string dayText(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")).toStdString(); }

}  // namespace

std::optional<ReplayRequest> ReplayRequestOfRow(const TextGrid& directory, int row) {
    if (!HasDayLines(directory, row)) return std::nullopt;
    const std::string code(numbers::trim(directory.cell(kDirectoryCodeColumn, row)));
    if (code[0] == '0' || code[0] == '3') return ReplayRequest{code + "SZ", 0};
    if (code[0] == '6') return ReplayRequest{code + "SH", 1};
    return std::nullopt;
}

void SetReplayRow(TextGrid& table, const TextGrid& directory, int i) {
    const int row = i + 2;
    table.setCell(0, row, std::to_string(i + 1));
    table.setCell(1, row, directory.cell(kDirectoryCodeColumn, i));
    table.setCell(2, row, directory.cell(kDirectoryNameColumn, i));
    table.setCell(15, row, directory.cell(kDirectoryFloatSharesColumn, i));
    table.setCell(35, row, directory.cell(kDirectoryBandColumn, i));
}

void ZeroReplayRow(TextGrid& table, int row) {
    for (int c = 5; c <= 7; ++c) table.setCell(c, row, "0");
    for (int c = 42; c < kQuoteColumnCount; ++c) table.setCell(c, row, "0");
}

TfrmAnalyzeModel::TfrmAnalyzeModel(MainModel& main, const TfrmStockModel& directory)
    : SGStock(kQuoteColumnCount, 2),
      sgAllSave(kQuoteColumnCount, 0),
      processMessages(&ProcessMessages),
      m_main(main),
      m_directory(directory) {
    SGStock.setFixedColumns(3);
    SGStock.setFixedRows(2);
    m_main.ReplayDeals = [this](const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data) {
        TDXDecodePacket_DEALS(info, data);
    };
    m_main.ReplayReplyHandled = [this](const TTDX_MSG& request, bool whole) { ReplyHandled(request, whole); };
    FormCreate();
}

TfrmAnalyzeModel::~TfrmAnalyzeModel() {
    m_main.ReplayDeals = nullptr;
    m_main.ReplayReplyHandled = nullptr;
}

void TfrmAnalyzeModel::FormCreate() {
    setColumnWidths(SGStock);
    sortColumn = 3;
    sortDescending = true;
    m_main.ReplayActive = false;
}

void TfrmAnalyzeModel::FormClose() {
    m_main.ReplayActive = false;
    m_main.ReplayRouting = false;
}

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

bool TfrmAnalyzeModel::replaying(const TTDXManager& client) const {
    if (m_queuing) return true;
    return m_main.ReplayRouting && RequestsLeft(client) > 0;
}

int TfrmAnalyzeModel::RequestsLeft(const TTDXManager& client) const {
    const std::vector<TTDX_MSG> pending = client.PendingMsgs();
    const auto queued = std::ranges::count_if(pending, [](const TTDX_MSG& m) { return m.MsgType == CMD_DEALS; });
    return static_cast<int>(queued) + (client.Busy() && client.CurMSG().MsgType == CMD_DEALS ? 1 : 0);
}

void TfrmAnalyzeModel::ReplyHandled(const TTDX_MSG& request, bool whole) {
    const auto row = static_cast<std::size_t>(m_directory.index.find(numbers::trim(request.Code.substr(0, 6))) + 2);
    if (row < 2 || row >= m_asked.size()) return;
    if (whole) {
        ++m_answered[row];
    } else {
        m_damaged[row] = true;
        ++m_damagedReplies;
    }
    if (m_client) UpdateProgress(*m_client);
}

int TfrmAnalyzeModel::MissingStocks() const {
    int missing = 0;
    for (std::size_t row = 0; row < m_asked.size(); ++row)
        if (m_asked[row] > 0 && (m_damaged[row] || m_answered[row] < m_asked[row])) ++missing;
    return missing;
}

void TfrmAnalyzeModel::UpdateProgress(const TTDXManager& client) {
    if (!m_main.ReplayRouting || RequestsQueued == 0) return;
    const int answered = std::max(RequestsQueued - RequestsLeft(client), 0);
    DLProgress = answered * 100 / RequestsQueued;
}

int TfrmAnalyzeModel::btnDealClick(TTDXManager& client) {
    if (replaying(client)) return 0;
    m_queuing = true;
    const ScopeExit queued([this] { m_queuing = false; });
    btnStartClick();
    m_main.ReplayActive = true;  // the polling loop stops asking
    // Tick requests of the polling loop still queued would be answered into the replay
    // table: they are dropped (the next refresh cycle asks again), and one in flight is
    // waited for (the client gives a reply up after its time-out).
    client.RemoveMsgs(CMD_DEALS);
    for (int waited = 0; client.Busy() && waited < client.replyTimeoutMs + 1000; waited += 5) WaitProcessingMessages(5);
    // Each replay starts from zero.
    for (int row = 2; row < SGStock.rowCount(); ++row) {
        for (int c = 5; c <= 7; ++c) SGStock.setCell(c, row, "");
        for (int c = 42; c < kQuoteColumnCount; ++c) SGStock.setCell(c, row, "");
    }
    DLProgress = 0;
    ReplyCounter = 0;
    RequestsQueued = 0;
    m_client = &client;
    m_asked.assign(static_cast<std::size_t>(SGStock.rowCount()), 0);
    m_answered.assign(m_asked.size(), 0);
    m_damaged.assign(m_asked.size(), false);
    m_damagedReplies = 0;
    m_main.ReplayRouting = true;
    const TextGrid& directory = m_directory.SGStock;
    int stocks = 0;
    for (int i = 0; i < directory.rowCount(); ++i) {
        const std::optional<ReplayRequest> request = ReplayRequestOfRow(directory, i);
        if (!request) continue;
        ZeroReplayRow(SGStock, i + 2);
        client.Request_DEALS(request->key, request->market, 4000, 6000);
        client.Request_DEALS(request->key, request->market, 2000, 4000);
        client.Request_DEALS(request->key, request->market, 0, 2000);
        RequestsQueued += 3;
        m_asked[static_cast<std::size_t>(i + 2)] = 3;
        ++stocks;
        if (processMessages) processMessages();
    }
    return stocks;
}

void TfrmAnalyzeModel::TDXDecodePacket_DEALS(const TCallBackStockInfo& info, std::span<const TTDX_DEALInfo> data) {
    const std::string code(FixedText(info.Code, sizeof info.Code));
    const int directoryRow = m_directory.index.find(numbers::trim(code));
    const int row = directoryRow + 2;
    if (directoryRow < 0 || row >= SGStock.rowCount()) return;  // a code the directory does not hold
    ++ReplyCounter;
    if (m_client) UpdateProgress(*m_client);
    pnlTxt = "已处理完成【" + code + "】...";
    if (processMessages) processMessages();
    AccumulateTrades(SGStock, row, data);
}

std::filesystem::path TfrmAnalyzeModel::compactFile(const std::filesystem::path& folder, const QDate& day) {
    return folder / "zijin" / (dayText(day) + ".bin");
}

std::filesystem::path TfrmAnalyzeModel::fullFile(const std::filesystem::path& folder, const QDate& day) {
    return folder / "zijin" / (dayText(day) + "all.bin");
}

Status TfrmAnalyzeModel::btnSaveClick(const std::filesystem::path& folder, const QDate& today) {
    if (m_client && replaying(*m_client)) return Status::error(kStillReplaying);
    if (SGStock.rowCount() <= 2) return Status::error(kNothingToSave);
    std::error_code ec;
    std::filesystem::create_directories(folder / "zijin", ec);
    if (ec) return Status::error("cannot create " + (folder / "zijin").string() + ": " + ec.message());
    sgAllSave.replaceCells(kQuoteColumnCount, std::vector<TextGrid::Row>{});
    sgAllSave.setRowCount(SGStock.rowCount());
    for (int row = 0; row < SGStock.rowCount(); ++row)
        for (int c = 0; c < static_cast<int>(std::size(kCompactColumns)); ++c)
            sgAllSave.setCell(c, row, SGStock.cell(kCompactColumns[c], row));
    // Each file is replaced whole, so a failed write leaves the previous one.
    if (Status s = writeTableFile(sgAllSave, compactFile(folder, today)); !s.isOk()) return s;
    return writeTableFile(SGStock, fullFile(folder, today));
}

Status TfrmAnalyzeModel::Button1Click(const std::filesystem::path& folder, const QDate& day) {
    const std::filesystem::path file = fullFile(folder, day);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Status::error(kNotFound);
    if (Status s = readTableFile(file, SGStock); !s.isOk()) return s;
    setColumnWidths(SGStock);
    DLProgress = 100;
    return Status::ok();
}

void TfrmAnalyzeModel::SGStockSelectCell(int column, int) { sortColumn = column; }

bool TfrmAnalyzeModel::SGStockDblClick() {
    if (DLProgress != 100 || sortColumn == 2 || (m_client && replaying(*m_client))) return false;
    SortTableByColumn(SGStock, sortColumn, sortDescending);
    sortDescending = !sortDescending;
    return true;
}
