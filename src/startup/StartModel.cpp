// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartModel.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include "AnalysisArchive.h"
#include "AnalysisDownload.h"
#include "FileIo.h"
#include "Gbk.h"
#include "GuiThread.h"
#include "IniFile.h"
#include "MainModel.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "TextHelpers.h"

// Holds the login logic behind the start dialog. ParseServerList decodes connect.cfg, and
// FormCreate loads it and preselects the remembered entry. btnLoginClick saves that choice, runs
// LoginStep02 and then LoginStep03, which reconnects and waits for both market directories. Status
// text and progress go into model.start for the dialog to show, and processMessages lets them
// appear during the long steps. ParseServerList splits at CR, LF or CRLF, reverses and converts
// each line, and splits it at the first colon, so "a:b:c" gives label "a" and address "b:c".
std::vector<ServerEntry> ParseServerList(std::string_view bytes) {
    std::vector<ServerEntry> servers;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // When no line break is left, find_first_of returns npos and the min turns it into the
        // end, so a last line without a break is still taken.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        const std::string line = gbk::toUtf8(ReverseText(bytes.substr(at, end - at)));
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) servers.push_back({"", line});
        else servers.push_back({line.substr(0, colon), line.substr(colon + 1)});
        // CRLF counts as one break, as does a lone CR or LF. At the end, substr(size, 2) is empty,
        // so at moves past size and the loop stops.
        at = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return servers;
}

TfrmStartModel::TfrmStartModel(std::filesystem::path programFolder)
    : LoginStep02([folder = programFolder](MainModel& model) { RefreshAnalysisData(model, folder); }),
      m_folder(std::move(programFolder)) {}

void RefreshAnalysisData(MainModel& model, const std::filesystem::path& folder) {
    model.start.pnl_1 = "正在下载分析数据...";
    model.processMessages();
    // The outcome is not checked. The unpacking below uses whatever gpdata.zip is present, the new
    // one or the one kept.
    DownLoadGPData(AnalysisArchiveUrl(folder), folder);
    model.start.pnl_1 = "正在解压分析数据...";
    model.processMessages();
    UnpackArchiveFile(folder / "gpdata.zip", folder, [&](std::int64_t total, std::int64_t done) {
        model.start.downPBMax = total;
        model.start.downPBPosition = done;
        model.processMessages();
    });
}

void TfrmStartModel::FormCreate() {
    const IniFile ini(m_folder / "config.ini");
    // An ID that is no whole number counts as 0, the default.
    const int id = numbers::parseInt(ini.readString("SeverID", "ID", "0")).value_or(0);
    std::string bytes;
    servers.clear();
    if (fileio::readFile(m_folder / "connect.cfg", bytes, IniFile::kMaxFileBytes).isOk()) servers = ParseServerList(bytes);
    const int count = static_cast<int>(servers.size());
    // With 2 entries, an id of 3 gives 0 and an id of -5 gives -1. An empty list gives -1, so the
    // index is always -1 or a valid entry.
    cmbHostIndex = count == 0 ? -1 : id < count ? std::max(id, -1) : 0;
}

Status ServerToUse(const std::filesystem::path& programFolder, std::string& address) {
    std::error_code ec;
    const std::filesystem::path list = programFolder / "connect.cfg";
    // An error while checking counts as the file being absent. Only a list that exists but parses
    // to nothing is an error; without one, the address falls back to 127.0.0.1.
    if (std::filesystem::exists(list, ec)) {
        TfrmStartModel servers(programFolder);
        servers.FormCreate();
        if (servers.servers.empty()) return Status::error(list.string() + ": lists no server that can be read");
    }
    address = DefaultServerAddress(programFolder);
    return Status::ok();
}

std::string DefaultServerAddress(const std::filesystem::path& programFolder) {
    TfrmStartModel servers(programFolder);
    servers.FormCreate();
    const int pick = servers.cmbHostIndex;
    // FormCreate leaves pick at -1 or within the list, so the index needs no further check.
    return pick >= 0 ? servers.servers[static_cast<std::size_t>(pick)].address : "127.0.0.1";
}

void TfrmStartModel::cmbHostKeyPress(MainModel& model) { model.start.pnl_1 = "请选择最近的服务器!"; }

bool TfrmStartModel::btnLoginClick(MainModel& model, TTDXManager& client) {
    const IniFile ini(m_folder / "config.ini");
    // The choice is written before connecting, -1 included, so a failed login still remembers it.
    ini.writeString("SeverID", "ID", std::to_string(cmbHostIndex));
    // With nothing selected the client keeps the server it has.
    if (cmbHostIndex >= 0 && cmbHostIndex < static_cast<int>(servers.size()))
        client.Host = servers[static_cast<std::size_t>(cmbHostIndex)].address;
    model.LoginFlag = true;
    try {
        // LoginStep02 may be empty, in which case no refresh runs.
        if (LoginStep02) LoginStep02(model);
    } catch (...) {
        // The analysis files already in the folder stay in use.
    }
    try {
        const bool connected = LoginStep03(model, client);
        // The dialog keeps its one text for every failure; the cause goes to the log.
        if (!connected) qWarning("tikvane: %s", model.start.failure.c_str());
        return connected;
    } catch (...) {
        return false;
    }
}

bool LoginStep03(MainModel& model, TTDXManager& client, int timeoutMs) {
    model.start.pnl_1 = "正在连接服务器...";
    model.start.failure.clear();
    // The counter is reset, so directories from an earlier login cannot end the wait below.
    model.MarketInitCounter = 0;
    // The wait counts from here: a server that does not answer the connect uses up part
    // of it, so the user hears of the time-out after the same ten seconds.
    QElapsedTimer timer;
    timer.start();
    client.Disconnect();
    model.processMessages();
    const std::string server = client.Host + ":" + std::to_string(client.Port);
    const bool connected = client.Connect();  // a refused connection shows as the time-out below
    const std::string refused = client.connectError();
    model.processMessages();
    // These only queue the requests; a running timer must send them while the loop below processes
    // events.
    client.Request_INITMARKET(0);
    client.Request_INITMARKET(1);
    while (model.MarketInitCounter != 2) {
        if (timer.elapsed() >= timeoutMs) {
            model.start.pnl_1 = "连接超时!!!...";
            const int markets = model.MarketInitCounter;
            // There are three causes. With server "h:7709" and refused text "h:7709: refused", the
            // first gives "cannot connect to h:7709: refused". The second is a connection with
            // neither market nor any securities, and the third is a partial directory reported
            // with its counts.
            model.start.failure =
                !connected ? "cannot connect to " + server + ": " +
                                 (refused.starts_with(server + ": ") ? refused.substr(server.size() + 2) : refused)
                : markets == 0 && client.StockCount[0] + client.StockCount[1] == 0
                    ? server + " sent no stock directory within " + std::to_string(timeoutMs / 1000) + " s"
                    : server + " sent an incomplete stock directory (" + std::to_string(markets) + " of 2 markets, " +
                          std::to_string(client.StockCount[0] + client.StockCount[1]) + " securities) within " +
                          std::to_string(timeoutMs / 1000) + " s";
            return false;
        }
        // Waiting in 10 ms steps lets replies be handled and the counter advance between checks of
        // the deadline.
        model.waitProcessingMessages(10);
    }
    // On success, the bar and the status line are cleared for the main window.
    model.start.InitProgress = 0;
    model.start.pnl_1.clear();
    return true;
}
