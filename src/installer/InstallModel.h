// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Payload.h"
#include "Status.h"

// The installer's state and its copy, without windows: the wizard's pages and
// `install --unattended` drive the same model.

inline constexpr const char* kInstallerTitle = "Vexlora股票资金分析系统 V2.0.0.1  安装程序";
inline constexpr const char* kInstallerAppTitle = "Vexlora股票资金分析系统";
inline constexpr const char* kSiteUrl = "https://www.vexlora.example";
inline constexpr const char* kProgramGroup = "Vexlora";
inline constexpr const char* kInstallFolderName = "vexlora";
inline constexpr const char* kInstallLogName = "InsLog.log";
// The picture of the shortcuts and the menu, shipped in the install folder.
inline constexpr const char* kIconFile = "logo.svg";
// The class of the main program's windows (its desktop file name) and its search words.
inline constexpr const char* kWindowClass = "vexlora";
inline constexpr const char* kKeywords = "股票;资金流向;DDX;DMD;A股;stock;fund flow;";

// The default target folder: the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share), so that the programs can write beside themselves.
std::filesystem::path DefaultTargetFolder();

class InstallModel {
public:
    explicit InstallModel(PayloadSource payload) : m_payload(std::move(payload)) {}

    // What the copy tells the copying page: the bar, a line of the details box, a pause
    // that lets the window show it (nothing without windows).
    struct Progress {
        std::function<void(int)> bar = [](int) {};
        std::function<void(const std::string&)> detail = [](const std::string&) {};
        std::function<void(int ms)> pause = [](int) {};
    };

    void BuildPayloadTable() { payloadTable = ::BuildPayloadTable(); }

    // Writes the payload into edtPath/vexlora, makes the shortcuts of the chosen tasks and
    // the install log, which is saved as each file lands. An error stops it at the file
    // that failed (named in the details, with the system's reason); the files written before
    // stay, and the log lists them. Refused before anything is written: an empty edtPath (no
    // default folder and none picked), a path with a line break or that is not UTF-8, and an
    // install folder that belongs to another user.
    Status Copy(const Progress& progress);

    std::filesystem::path installFolder() const { return edtPath / kInstallFolderName; }

    // The folder picker starts at the default folder when it exists; after it the field
    // holds the chosen folder, or on a cancel the default one (empty when it does not exist).
    static std::filesystem::path PickerStart();
    static std::filesystem::path FieldAfterPicking(const std::filesystem::path& chosen);

    // What closing the finish page does: start the main program (empty: not), open the
    // web site, or, when neither was ticked, thank the user.
    struct FinishSteps {
        std::filesystem::path run;
        bool openSite = false;
        bool thank = false;
    };
    FinishSteps Finish() const;

    std::vector<std::string> payloadTable;
    std::filesystem::path edtPath = DefaultTargetFolder();
    bool desktopShortcut = true;      // 我的桌面
    bool quickLaunchShortcut = false;  // 快速启动栏
    bool runNow = false;               // 立刻运行
    bool openSite = true;              // 查阅官方网站最新信息

    // Learned during the copy.
    std::string mainProgramName;
    std::string companionProgramName;
    // The install log: every file written, then the shortcuts made.
    std::vector<std::filesystem::path> logList;

private:
    Status checkTarget() const;
    Status copyFiles(const Progress& progress);
    void makeShortcuts();
    std::vector<std::filesystem::path> earlierShortcuts() const;
    Status saveLog() const;

    PayloadSource m_payload;
    std::vector<std::filesystem::path> m_earlierShortcuts;
};
