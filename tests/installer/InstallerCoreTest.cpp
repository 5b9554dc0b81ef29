// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "FileIo.h"
#include "InstallModel.h"
#include "Shortcuts.h"
#include "TemporaryHome.h"
#include "Uninstall.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(fileio::readFile(path, bytes).isOk()) << path;
    return bytes;
}

// A home of its own: the XDG folders under a temporary folder, with a desktop folder.
class InstallerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = UseTemporaryHome(root);
        payload = fs::path(root.path().toStdString()) / "payload";
        fs::create_directories(payload);
        // Small stand-ins for the files; the programs start as programs do.
        for (const std::string& entry : BuildPayloadTable()) {
            const std::string name = entry.substr(entry.rfind(' ') + 1);
            const bool program = name.find('.') == std::string::npos;
            ASSERT_TRUE(fileio::writeFileAtomically(payload / name, (program ? "\x7f" "ELF " : "") + name).isOk());
        }
        target = fs::path(root.path().toStdString()) / "target";
    }
    fs::path applications() const { return home / ".local/share/applications"; }
    fs::path folder() const { return target / "vexlora"; }

    // Installs, and returns the details lines.
    std::vector<std::string> install(InstallModel& model) {
        model.BuildPayloadTable();
        model.edtPath = target;
        std::vector<std::string> details;
        InstallModel::Progress progress;
        progress.detail = [&](const std::string& line) { details.push_back(line); };
        progress.bar = [&](int value) { bars.push_back(value); };
        status = model.Copy(progress);
        return details;
    }

    QTemporaryDir root;
    fs::path home, payload, target;
    std::vector<int> bars;
    Status status = Status::ok();
};

}  // namespace

TEST(PayloadTable, EveryNameSurvivesTheRemovalOfTheWordsAroundIt) {
    const std::vector<std::string> table = BuildPayloadTable();
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table[0], "SPD_00 vexlora band.bin");
    EXPECT_EQ(table[10], "SPD_10 vexlora tikvane-cli");
    for (std::size_t n = 0; n < table.size(); ++n) {
        const std::string resource = PayloadResourceName(static_cast<int>(n));
        const std::string name = PayloadFileName(table[n], resource);
        EXPECT_EQ(table[n], resource + " vexlora " + name);
        EXPECT_EQ(name.find("vexlora"), std::string::npos);
        EXPECT_EQ(name.find("SPD_"), std::string::npos);
    }
    // The rule itself: every occurrence goes, blanks around are trimmed.
    EXPECT_EQ(PayloadFileName("SPD_03 vexlora  a vexlora b.txt ", "SPD_03"), "a  b.txt");
}

TEST(DesktopEntries, ExecQuotesReservedCharactersAndEscapesTheValue) {
    const struct {
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{"/opt/v/tikvane"}, "/opt/v/tikvane"},
        {{"/home/a b/tdxsim", "--clock", "live"}, "\"/home/a b/tdxsim\" --clock live"},
        {{"/x/\"q\"/p"}, "\"/x/\\\\\"q\\\\\"/p\""},
        {{"/x/$HOME/p"}, "\"/x/\\\\$HOME/p\""},
        {{"/x/back\\slash"}, "\"/x/back\\\\\\\\slash\""},
        {{"/x/100%/p"}, "/x/100%%/p"},
        {{"/x/", ""}, "/x/ \"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopExecLine(c.words), c.line) << c.words[0];
    EXPECT_EQ(DesktopStringValue("a\\b\nc\td"), "a\\\\b\\nc\\td");
}

TEST_F(InstallerFixture, ShortcutsGoWhereTheDesktopKeepsThemAndNowhereWithoutADesktop) {
    const fs::path program = target / "vexlora" / "tikvane";
    const fs::path link = CreateShortcut({program, {}, false, "说明"}, "资金分析系统", "Vexlora", ShortcutLocation::Programs);
    EXPECT_EQ(link, applications() / "Vexlora" / "资金分析系统.desktop");
    const std::string text = readAll(link);
    EXPECT_NE(text.find("Name=资金分析系统\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=" + program.string() + "\n"), std::string::npos);
    EXPECT_NE(text.find("Path=" + program.parent_path().string() + "\n"), std::string::npos);
    EXPECT_TRUE((fs::status(link).permissions() & fs::perms::owner_exec) != fs::perms::none);

    const ShortcutTarget plain{program, {}, false, ""};
    EXPECT_EQ(CreateShortcut(plain, "", "", ShortcutLocation::Desktop), home / "Desktop" / "tikvane.desktop");
    EXPECT_EQ(CreateShortcut(plain, "Vexlora", "", ShortcutLocation::QuickLaunch), applications() / "Vexlora.desktop");
    EXPECT_EQ(CreateShortcut(plain, "自启", "", ShortcutLocation::Startup), home / ".config/autostart/自启.desktop");

    fs::remove_all(home / "Desktop");
    EXPECT_TRUE(CreateShortcut(plain, "Vexlora", "", ShortcutLocation::Desktop).empty());
    // A group that cannot be a folder.
    ASSERT_TRUE(fileio::writeFileAtomically(applications() / "Taken", "x").isOk());
    EXPECT_TRUE(CreateShortcut(plain, "Vexlora", "Taken", ShortcutLocation::Programs).empty());
}

TEST_F(InstallerFixture, TheCopyWritesEveryFileInTableOrderThenTheShortcutsAndTheLog) {
    InstallModel model(FolderPayload(payload));
    model.desktopShortcut = true;
    model.quickLaunchShortcut = true;
    const std::vector<std::string> details = install(model);
    ASSERT_TRUE(status.isOk()) << status.message();
    EXPECT_EQ(model.mainProgramName, "tikvane");
    EXPECT_EQ(model.companionProgramName, "borvix");

    std::vector<fs::path> expected;
    for (const std::string& entry : model.payloadTable) {
        const fs::path file = folder() / entry.substr(entry.rfind(' ') + 1);
        EXPECT_EQ(readAll(file), readAll(payload / file.filename()));
        const bool program = file.extension().empty();
        EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_exec) != fs::perms::none, program) << file;
        expected.push_back(file);
    }
    std::vector<std::string> lines;
    for (const fs::path& p : expected) lines.push_back(p.string());
    EXPECT_EQ(details, lines);
    for (const char* link : {"Vexlora/资金分析系统.desktop", "Vexlora/窗口精灵.desktop", "Vexlora/行情模拟服务器.desktop"})
        expected.push_back(applications() / link);
    expected.push_back(home / "Desktop" / "Vexlora.desktop");
    expected.push_back(applications() / "Vexlora.desktop");
    EXPECT_EQ(model.logList, expected);
    std::string log;
    for (const fs::path& p : expected) log += p.string() + "\n";
    EXPECT_EQ(readAll(folder() / "InsLog.log"), log);
    // Not logged: the uninstaller's shortcut and the bookmark of the web site.
    EXPECT_NE(readAll(applications() / "Vexlora/卸载程序.desktop").find("/uninstall"), std::string::npos);
    EXPECT_NE(readAll(applications() / "Vexlora/Vexlora.desktop").find("Type=Link\n"), std::string::npos);
    // The bar: 10, then 100 and 30 once for the folder and once per file, 100 at the end.
    ASSERT_EQ(bars.size(), 1 + 2 * (1 + model.payloadTable.size()) + 1);
    EXPECT_EQ(bars.front(), 10);
    EXPECT_EQ(bars.back(), 100);
}

TEST_F(InstallerFixture, AReinstallKeepsChangedSettingsAndReplacesEverythingElse) {
    InstallModel first(FolderPayload(payload));
    install(first);
    ASSERT_TRUE(status.isOk());

    ASSERT_TRUE(fileio::writeFileAtomically(folder() / "config.ini", "[Tikvane]\r\nCode_1=000001\r\n").isOk());
    ASSERT_TRUE(fileio::writeFileAtomically(folder() / "band.bin", "damaged").isOk());
    InstallModel again(FolderPayload(payload));
    again.desktopShortcut = false;
    const std::vector<std::string> details = install(again);
    ASSERT_TRUE(status.isOk());
    EXPECT_EQ(readAll(folder() / "config.ini"), "[Tikvane]\r\nCode_1=000001\r\n");
    EXPECT_EQ(readAll(folder() / "band.bin"), "band.bin");
    EXPECT_EQ(std::ranges::count_if(details, [](const std::string& l) { return l.find("保留原有设置") != std::string::npos; }),
              1);
    // Neither desktop nor quick launch: the files and the program group; the desktop
    // shortcut of the first installation stays listed at the end of the log.
    EXPECT_EQ(again.logList.size(), again.payloadTable.size() + 3);
    const std::string log = readAll(folder() / "InsLog.log");
    EXPECT_TRUE(log.ends_with("\n" + (home / "Desktop" / "Vexlora.desktop").string() + "\n")) << log;
    EXPECT_EQ(again.logList[1], folder() / "config.ini") << "still listed";
}

TEST_F(InstallerFixture, AFileThatCannotBeWrittenStopsTheCopyAndNamesTheError) {
    fs::create_directories(folder() / "help.html" / "inside");  // a folder where a file goes
    InstallModel model(FolderPayload(payload));
    const std::vector<std::string> details = install(model);
    ASSERT_FALSE(status.isOk());
    EXPECT_NE(status.message().find("help.html"), std::string::npos) << status.message();
    EXPECT_EQ(details.back(), status.message());
    EXPECT_EQ(readAll(folder() / "connect.cfg"), "connect.cfg") << "files written before stay";
    EXPECT_FALSE(fs::exists(folder() / "hskddx.bin"));
    EXPECT_FALSE(fs::exists(applications() / "Vexlora")) << "no shortcuts after a failed copy";
    EXPECT_EQ(readAll(folder() / "InsLog.log"),
              (folder() / "band.bin").string() + "\n" + (folder() / "config.ini").string() + "\n" +
                  (folder() / "connect.cfg").string() + "\n");

    // A payload without one of its files.
    fs::remove(payload / "tdxsim");
    fs::remove_all(folder() / "help.html");
    InstallModel short_(FolderPayload(payload));
    install(short_);
    EXPECT_NE(status.message().find("SPD_12"), std::string::npos) << status.message();
}

TEST_F(InstallerFixture, UninstallRemovesWhatTheLogListsAndKeepsTheUsersData) {
    InstallModel model(FolderPayload(payload));
    install(model);
    ASSERT_TRUE(status.isOk());
    const std::string shipped = readAll(payload / "config.ini");
    fs::create_directories(folder() / "data");
    fs::create_directories(folder() / "zijin");
    ASSERT_TRUE(fileio::writeFileAtomically(folder() / "data" / "000001.dat", "day").isOk());
    ASSERT_TRUE(fileio::writeFileAtomically(folder() / "config.ini", "[Tikvane]\r\nCode_1=000001\r\n").isOk());
    // A log line pointing elsewhere is not followed.
    const fs::path outside = fs::path(root.path().toStdString()) / "precious.txt";
    ASSERT_TRUE(fileio::writeFileAtomically(outside, "mine").isOk());
    ASSERT_TRUE(fileio::writeFileAtomically(folder() / "InsLog.log",
                                            readAll(folder() / "InsLog.log") + outside.string() + "\nrelative\n")
                    .isOk());

    const UninstallReport report = Uninstall(folder(), false, shipped);
    ASSERT_TRUE(report.status.isOk());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(folder() / "tikvane"));
    EXPECT_FALSE(fs::exists(folder() / "InsLog.log"));
    EXPECT_FALSE(fs::exists(applications() / "Vexlora")) << "the group, its uninstaller entry and bookmark go";
    EXPECT_FALSE(fs::exists(home / "Desktop" / "Vexlora.desktop"));
    EXPECT_TRUE(fs::exists(folder() / "data" / "000001.dat"));
    EXPECT_TRUE(fs::exists(folder() / "zijin"));
    EXPECT_EQ(readAll(folder() / "config.ini"), "[Tikvane]\r\nCode_1=000001\r\n");
    EXPECT_EQ(std::ranges::count_if(report.kept, [&](const std::string& l) { return l.starts_with(outside.string()); }), 1);

    // Once more, the user's data too: nothing of the folder is left.
    install(model);
    ASSERT_TRUE(Uninstall(folder(), true, shipped).status.isOk());
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_FALSE(Uninstall(folder(), true, shipped).status.isOk()) << "no install log";
}

TEST_F(InstallerFixture, ThePickerFallsBackToTheDefaultFolderOnlyWhenItExists) {
    const fs::path fallback = home / ".local/share";
    EXPECT_TRUE(InstallModel::PickerStart().empty());
    EXPECT_TRUE(InstallModel::FieldAfterPicking({}).empty());
    EXPECT_EQ(InstallModel::FieldAfterPicking("/srv/apps"), fs::path("/srv/apps"));
    fs::create_directories(fallback);
    EXPECT_EQ(InstallModel::PickerStart(), fallback);
    EXPECT_EQ(InstallModel::FieldAfterPicking({}), fallback);

    InstallModel model(FolderPayload(payload));
    model.edtPath.clear();
    std::vector<std::string> details;
    InstallModel::Progress progress;
    progress.detail = [&](const std::string& line) { details.push_back(line); };
    EXPECT_FALSE(model.Copy(progress).isOk());
    EXPECT_EQ(details, std::vector<std::string>{"没有指定目标文件夹"});
}

TEST(InstallerFinish, RunsOpensOrThanks) {
    const struct {
        bool run, site;
        bool started, opened, thanked;
    } cases[] = {{false, false, false, false, true},
                 {true, false, true, false, false},
                 {false, true, false, true, false},
                 {true, true, true, true, false}};
    for (const auto& c : cases) {
        InstallModel model(FolderPayload("/nowhere"));
        model.edtPath = "/opt/t";
        model.mainProgramName = "tikvane";
        model.runNow = c.run;
        model.openSite = c.site;
        const InstallModel::FinishSteps steps = model.Finish();
        EXPECT_EQ(steps.run, c.started ? fs::path("/opt/t/vexlora/tikvane") : fs::path()) << c.run << c.site;
        EXPECT_EQ(steps.openSite, c.opened);
        EXPECT_EQ(steps.thank, c.thanked);
    }
}
