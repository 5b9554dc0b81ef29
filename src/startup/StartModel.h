// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

class MainModel;
class TTDXManager;

// The start dialog without its widgets: the quote server list of connect.cfg, the choice
// remembered in config.ini, and the login with its connect sequence.

struct ServerEntry {
    std::string label;    // shown in the pick-list
    std::string address;  // what the quote client connects to
    bool operator==(const ServerEntry&) const = default;
};

// connect.cfg holds one server a line, each line's bytes reversed, GBK; after reversal a
// line is "label:address" (the address may hold further colons). A line without a colon
// has an empty label and is all address.
std::vector<ServerEntry> ParseServerList(std::string_view fileBytes);

class TfrmStartModel {
public:
    explicit TfrmStartModel(std::filesystem::path programFolder);

    std::vector<ServerEntry> servers;
    int cmbHostIndex = -1;  // the selected entry, -1 for none

    // Reads the server list and preselects the entry config.ini remembers.
    void FormCreate();
    void cmbHostKeyPress(MainModel& model);
    // Remembers the choice, points the client at it, sets the login flag, refreshes the
    // analysis data (download, then unpack) and runs the connect sequence.
    bool btnLoginClick(MainModel& model, TTDXManager& client);

    // The analysis data refresh (RefreshAnalysisData by default); its failures are the
    // caller's to swallow.
    std::function<void(MainModel&)> LoginStep02;

private:
    std::filesystem::path m_folder;
};

// The analysis data refresh of a login: the archive downloaded from the data server
// ("正在下载分析数据..."), then whatever gpdata.zip the folder holds unpacked into it
// ("正在解压分析数据..."), the start dialog's bar following the unpacking.
void RefreshAnalysisData(MainModel& model, const std::filesystem::path& programFolder);

// The address the start dialog would log in to: the entry of connect.cfg that config.ini
// remembers (the first when it remembers none that exists), 127.0.0.1 without a list.
std::string DefaultServerAddress(const std::filesystem::path& programFolder);
// The server to use when none is named: DefaultServerAddress, or an error naming
// connect.cfg when it is there but lists no server that can be read.
Status ServerToUse(const std::filesystem::path& programFolder, std::string& address);

// The connect sequence: reconnects the client, asks for both markets' directories and
// waits, letting events run, until both are processed (true) or timeoutMs pass
// ("连接超时!!!...", false). The client's requests must be sent by a running timer.
bool LoginStep03(MainModel& model, TTDXManager& client, int timeoutMs = 10000);
