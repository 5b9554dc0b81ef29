// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FileIo.h"
#include "InstallModel.h"
#include "Shortcuts.h"
#include "TemporaryHome.h"
#include "Uninstall.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file through fileio::readFile; a failed read only records a non-fatal
// expectation naming the path and still returns whatever was read, often nothing, so the calling
// test carries on and fails on its own comparison.
std::string readAll(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(fileio::readFile(path, bytes).isOk()) << path;
    return bytes;
}

// A home of its own: the XDG folders under a temporary folder, with a desktop folder.
class InstallerFixture : public ::testing::Test {
protected:
    // UseTemporaryHome points the home at the temporary folder and returns it, and applications()
    // and the shortcut checks build on it. The payload files are then made from the table, so each
    // entry must end in a file name after its last space: "SPD_12 vexlora tikvane-cli" gives
    // "tikvane-cli".
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = UseTemporaryHome(root);
        payload = fs::path(root.path().toStdString()) / "payload";
        fs::create_directories(payload);
        // Small stand-ins for the files; the programs start as programs do.
        for (const std::string& entry : BuildPayloadTable()) {
            const std::string name = entry.substr(entry.rfind(' ') + 1);
            // A name without a dot counts as a program. Later tests rely on this: installed
            // extensionless files must carry the execute bit and the others must not.
            const bool program = name.find('.') == std::string::npos;
            // The literal is split after "\x7f" because a hex escape takes every hex digit that
            // follows, and "E" is one. Each file's content ends with its own name, which is why
            // tests can expect "band.bin" inside band.bin.
            ASSERT_TRUE(fileio::writeFileAtomically(payload / name, (program ? "\x7f" "ELF " : "") + name).isOk());
        }
        // Left uncreated on purpose, since the install tests expect Copy to make it and the
        // vexlora folder below it.
        target = fs::path(root.path().toStdString()) / "target";
    }
    // The per-user applications folder under the temporary home, where program-group and
    // quick-launch entries land.
    fs::path applications() const { return home / ".local/share/applications"; }
    // Copy installs into a "vexlora" folder below edtPath, never into edtPath itself.
    fs::path folder() const { return target / "vexlora"; }

    // Installs, and returns the details lines.
    std::vector<std::string> install(InstallModel& model) {
        // BuildPayloadTable runs before Copy because the tests read payloadTable afterwards to
        // know what should have been written.
        model.BuildPayloadTable();
        model.edtPath = target;
        std::vector<std::string> details;
        InstallModel::Progress progress;
        progress.detail = [&](const std::string& line) { details.push_back(line); };
        // bars is a fixture member and is never cleared, so two installs in one test append to the
        // same list.
        progress.bar = [&](int value) { bars.push_back(value); };
        // The result goes into the fixture's status rather than being returned, and each call
        // overwrites it.
        status = model.Copy(progress);
        return details;
    }

    QTemporaryDir root;
    fs::path home, payload, target;
    std::vector<int> bars;
    Status status = Status::ok();
};

}  // namespace

// Each table entry is the resource name, the word "vexlora" and the file name. PayloadFileName
// strips both words wherever they occur and trims the ends: "SPD_03 vexlora  a vexlora b.txt "
// becomes "   a  b.txt " after removal, then "a  b.txt" after trimming, keeping the inner double
// blank.
TEST(PayloadTable, EveryNameSurvivesTheRemovalOfTheWordsAroundIt) {
    const std::vector<std::string> table = BuildPayloadTable();
    ASSERT_EQ(table.size(), 15u);
    EXPECT_EQ(table[0], "SPD_00 vexlora uninstall") << "first, so a half-way installation can be undone";
    EXPECT_EQ(table[12], "SPD_12 vexlora tikvane-cli");
    for (std::size_t n = 0; n < table.size(); ++n) {
        // PayloadResourceName(n) has to give the prefix of entry n, for example "SPD_12" for index
        // 12, because the next lines rebuild the whole entry from it.
        const std::string resource = PayloadResourceName(static_cast<int>(n));
        const std::string name = PayloadFileName(table[n], resource);
        EXPECT_EQ(table[n], resource + " vexlora " + name);
        EXPECT_EQ(name.find("vexlora"), std::string::npos);
        EXPECT_EQ(name.find("SPD_"), std::string::npos);
    }
    // The rule itself: every occurrence goes, blanks around are trimmed.
    EXPECT_EQ(PayloadFileName("SPD_03 vexlora  a vexlora b.txt ", "SPD_03"), "a  b.txt");
}

// A word holding a blank, double quote, dollar or backslash is wrapped in double quotes, and those
// three characters are backslash-escaped inside the quotes. The whole line is then escaped again
// as a desktop string, which doubles every backslash. For example, back\slash becomes
// "back\\slash" after quoting and "back\\\\slash" once escaped. A percent sign is doubled without
// quoting, and an empty word becomes "".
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
    for (const auto& c : cases) {
        // This is a round trip: DesktopEntryProgram must undo both escaping layers and give back
        // exactly the first word as a path.
        EXPECT_EQ(DesktopExecLine(c.words), c.line) << c.words[0];
        // The uninstaller reads the program back out of the entry.
        EXPECT_EQ(DesktopEntryProgram("[Desktop Entry]\nName=x\nExec=" + c.line + "\n"), fs::path(c.words[0]));
    }
    // Backslash, newline and tab become the two-character sequences \\, \n and \t.
    EXPECT_EQ(DesktopStringValue("a\\b\nc\td"), "a\\\\b\\nc\\td");
    // An entry with no Exec key, such as a Link, yields an empty path.
    EXPECT_EQ(DesktopEntryProgram("[Desktop Entry]\nType=Link\nURL=x\n"), fs::path());
    // Only the [Desktop Entry] group counts. An Exec under a [Desktop Action] group is ignored, so
    // an action's program is never taken for the entry's.
    EXPECT_EQ(DesktopEntryProgram("[Desktop Entry]\n[Desktop Action a]\nExec=/bin/rm\n"), fs::path());
}

// CreateShortcut returns the path it wrote, or an empty path when it wrote nothing. The name
// becomes both the file name and Name=, Exec= holds the program, and Path= holds its folder. The
// file gets the owner execute bit.
TEST_F(InstallerFixture, ShortcutsGoWhereTheDesktopKeepsThemAndNowhereWithoutADesktop) {
    const fs::path program = target / "vexlora" / "tikvane";
    const fs::path link = CreateShortcut({.program = program, .comment = "说明"}, "资金分析系统", "Vexlora", ShortcutLocation::Programs);
    EXPECT_EQ(link, applications() / "Vexlora" / "资金分析系统.desktop");
    const std::string text = readAll(link);
    EXPECT_NE(text.find("Name=资金分析系统\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=" + program.string() + "\n"), std::string::npos);
    EXPECT_NE(text.find("Path=" + program.parent_path().string() + "\n"), std::string::npos);
    EXPECT_TRUE((fs::status(link).permissions() & fs::perms::owner_exec) != fs::perms::none);

    const ShortcutTarget plain{.program = program};
    // An empty name falls back to the program's file name. QuickLaunch puts the entry straight
    // into applications without a group, and Startup puts it in the autostart folder.
    EXPECT_EQ(CreateShortcut(plain, "", "", ShortcutLocation::Desktop), home / "Desktop" / "tikvane.desktop");
    EXPECT_EQ(CreateShortcut(plain, "Vexlora", "", ShortcutLocation::QuickLaunch), applications() / "Vexlora.desktop");
    EXPECT_EQ(CreateShortcut(plain, "自启", "", ShortcutLocation::Startup), home / ".config/autostart/自启.desktop");

    // Once the desktop folder is gone, no shortcut is made there and the folder is not created
    // again.
    fs::remove_all(home / "Desktop");
    EXPECT_TRUE(CreateShortcut(plain, "Vexlora", "", ShortcutLocation::Desktop).empty());
    // A group that cannot be a folder.
    ASSERT_TRUE(fileio::writeFileAtomically(applications() / "Taken", "x").isOk());
    // A regular file already holding the group's name blocks the group folder, so the call gives
    // an empty path instead of writing elsewhere.
    EXPECT_TRUE(CreateShortcut(plain, "Vexlora", "Taken", ShortcutLocation::Programs).empty());
}

TEST_F(InstallerFixture, TheCopyWritesEveryFileInTableOrderThenTheShortcutsAndTheLog) {
    InstallModel model(FolderPayload(payload));
    model.desktopShortcut = true;
    model.quickLaunchShortcut = true;
    const std::vector<std::string> details = install(model);
    ASSERT_TRUE(status.isOk()) << status.message();
    // After the copy the model names tikvane as the main program and borvix as the companion; the
    // finish step and the window test depend on the main name.
    EXPECT_EQ(model.mainProgramName, "tikvane");
    EXPECT_EQ(model.companionProgramName, "borvix");

    std::vector<fs::path> expected;
    // Every installed file matches its payload byte for byte, and only extensionless files gain
    // execute for others.
    for (const std::string& entry : model.payloadTable) {
        const fs::path file = folder() / entry.substr(entry.rfind(' ') + 1);
        EXPECT_EQ(readAll(file), readAll(payload / file.filename()));
        const bool program = file.extension().empty();
        EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_exec) != fs::perms::none, program) << file;
        expected.push_back(file);
    }
    std::vector<std::string> lines;
    for (const fs::path& p : expected) lines.push_back(p.string());
    // On success the detail lines are exactly the installed paths in table order, one per file and
    // nothing else.
    EXPECT_EQ(details, lines);
    // logList keeps a fixed order: the files, then the three program-group entries, then the
    // desktop and the quick-launch shortcut. InsLog.log repeats it with every line ending in a
    // newline.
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
    // This bookmark entry has Type=Link, so it has no Exec for the uninstaller to read back.
    EXPECT_NE(readAll(applications() / "Vexlora/Vexlora.desktop").find("Type=Link\n"), std::string::npos);
    // The group is a submenu of its own: its entries carry the icon and no categories, its
    // menu file lists them; the loose entries keep their categories.
    const std::string entry = readAll(applications() / "Vexlora/资金分析系统.desktop");
    // Group entries point Icon= at the logo.svg inside the install folder by its absolute path.
    // The menu file names each entry by its id "<group>-<name>.desktop" rather than by its path.
    EXPECT_NE(entry.find("Icon=" + (folder() / "logo.svg").string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("StartupWMClass=vexlora\n"), std::string::npos);
    EXPECT_EQ(entry.find("Categories="), std::string::npos);
    EXPECT_NE(readAll(home / ".config/menus/applications-merged/vexlora-Vexlora.menu")
                  .find("<Filename>Vexlora-资金分析系统.desktop</Filename>"),
              std::string::npos);
    EXPECT_NE(readAll(home / ".local/share/desktop-directories/vexlora-Vexlora.directory").find("Type=Directory\n"),
              std::string::npos);
    EXPECT_NE(readAll(home / "Desktop/Vexlora.desktop").find("Categories=Office;Finance;\n"), std::string::npos);
    // The bar: 10, then 100 and 30 once for the folder and once per file, 100 at the end.
    ASSERT_EQ(bars.size(), 1 + 2 * (1 + model.payloadTable.size()) + 1);
    EXPECT_EQ(bars.front(), 10);
    EXPECT_EQ(bars.back(), 100);
}

// The first install leaves desktopShortcut at its default, which writes a desktop shortcut. The
// second turns it off, which this test needs for the log tail checked below.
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
    // config.ini now differs from what was shipped, so the reinstall keeps it. band.bin was only
    // damaged, and it is replaced by the payload's bytes.
    EXPECT_EQ(readAll(folder() / "config.ini"), "[Tikvane]\r\nCode_1=000001\r\n");
    EXPECT_EQ(readAll(folder() / "band.bin"), "band.bin");
    // Exactly one detail line reports the kept settings, however many files are copied.
    EXPECT_EQ(std::ranges::count_if(details, [](const std::string& l) { return l.find("保留原有设置") != std::string::npos; }),
              1);
    // Neither desktop nor quick launch: the files and the program group; the desktop
    // shortcut of the first installation stays listed at the end of the log.
    EXPECT_EQ(again.logList.size(), again.payloadTable.size() + 3);
    const std::string log = readAll(folder() / "InsLog.log");
    // The new log adds entries of the old log that this run did not produce. Here that is the
    // first run's desktop shortcut, so a later uninstall still removes it.
    EXPECT_TRUE(log.ends_with("\n" + (home / "Desktop" / "Vexlora.desktop").string() + "\n")) << log;
    // Index 2 is config.ini's place in the table. A kept file stays in the list so an uninstall
    // still reaches it.
    EXPECT_EQ(again.logList[2], folder() / "config.ini") << "still listed";
}

TEST_F(InstallerFixture, AFileThatCannotBeWrittenStopsTheCopyAndNamesTheError) {
    // A non-empty folder in place of help.html makes writing that file fail part-way through the
    // table.
    fs::create_directories(folder() / "help.html" / "inside");  // a folder where a file goes
    InstallModel model(FolderPayload(payload));
    const std::vector<std::string> details = install(model);
    ASSERT_FALSE(status.isOk());
    EXPECT_NE(status.message().find("help.html"), std::string::npos) << status.message();
    // The error is both the returned status and the last detail line, so the wizard's log shows
    // it.
    EXPECT_EQ(details.back(), status.message());
    EXPECT_EQ(readAll(folder() / "connect.cfg"), "connect.cfg") << "files written before stay";
    EXPECT_FALSE(fs::exists(folder() / "hskddx.bin"));
    EXPECT_FALSE(fs::exists(applications() / "Vexlora")) << "no shortcuts after a failed copy";
    // The log is written even after a failure. It holds exactly the files copied before help.html,
    // which lets the uninstaller undo a half-finished copy, and the failed file itself is not
    // listed.
    EXPECT_EQ(readAll(folder() / "InsLog.log"), (folder() / "uninstall").string() + "\n" +
                                                    (folder() / "band.bin").string() + "\n" +
                                                    (folder() / "config.ini").string() + "\n" +
                                                    (folder() / "connect.cfg").string() + "\n");

    // A payload without one of its files.
    fs::remove(payload / "tdxsim");
    // The blocking folder is removed so the second copy gets past help.html and fails only on the
    // missing tdxsim.
    fs::remove_all(folder() / "help.html");
    InstallModel short_(FolderPayload(payload));
    install(short_);
    // A missing payload file is reported by its resource name. SPD_14 is the last entry of the
    // table.
    EXPECT_NE(status.message().find("SPD_14"), std::string::npos) << status.message();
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

    // The third argument is the content of the shipped config.ini. A config.ini that differs from
    // it counts as the user's and stays, while false leaves the user's folders and data in place.
    const UninstallReport report = Uninstall(folder(), false, shipped);
    ASSERT_TRUE(report.status.isOk());
    // The absolute path outside the folder is left alone and reported once in report.kept. The
    // later "relative" line is added only to show that such lines are tolerated.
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
    // A second install followed by an uninstall with true removes the data folders too, so nothing
    // of the install folder is left.
    ASSERT_TRUE(Uninstall(folder(), true, shipped).status.isOk());
    EXPECT_FALSE(fs::exists(folder()));
    // Without InsLog.log there is nothing to go by, so the call fails.
    EXPECT_FALSE(Uninstall(folder(), true, shipped).status.isOk()) << "no install log";
}

TEST_F(InstallerFixture, ThePickerFallsBackToTheDefaultFolderOnlyWhenItExists) {
    const fs::path fallback = home / ".local/share";
    // PickerStart offers ~/.local/share only once that folder exists. FieldAfterPicking keeps a
    // picked path and turns an empty pick into that same folder, or into nothing while it is
    // missing.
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
    // An empty edtPath makes Copy fail at once with a single detail line, before anything is
    // written.
    EXPECT_FALSE(model.Copy(progress).isOk());
    EXPECT_EQ(details, std::vector<std::string>{"没有指定目标文件夹"});
}

// Each row gives runNow and openSite, then the expected run path, site opening and thanks. Thanks
// appear only when neither box is set. The run path is edtPath/vexlora/mainProgramName.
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

namespace {

// Creates the parent folders, writes the text and returns the path, so the call can sit inside a
// list of expected survivors.
fs::path plant(const fs::path& path, const std::string& text = "mine") {
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(fileio::writeFileAtomically(path, text).isOk()) << path;
    return path;
}

// Ends every added line with a newline. This assumes the log already ends with one, as the install
// log does.
std::string appendLines(const std::string& log, const std::vector<std::string>& lines) {
    std::string out = log;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace

// Each case installs afresh, plants other people's files around the installation and adds
// hostile lines to the log: uninstalling, the user's data included, touches none of them.
TEST_F(InstallerFixture, AHostileLogDeletesNothingOutsideTheInstallation) {
    // 7919 is odd, so any 256 consecutive values of i give every byte value once. The garbage
    // therefore holds NULs and newlines, and it splits into several log lines.
    const fs::path victim = fs::path(root.path().toStdString()) / "victim";
    const std::string shipped = readAll(payload / "config.ini");
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const struct {
        const char* what;
        std::function<std::vector<std::string>()> lines;
    } cases[] = {
        {"a NUL before .desktop", [&] { return std::vector<std::string>{(victim / "secret.txt").string() + '\0' + ".desktop"}; }},
        {"a path through a link in the folder",
         [&] {
             // The lambdas run inside the loop, after the fresh install, so the link lands in that
             // copy's folder. remove_all removes the link on the next round without following it.
             fs::create_directory_symlink(victim, folder() / "link");
             return std::vector<std::string>{(folder() / "link" / "secret.txt").string()};
         }},
        {"a .. component", [&] { return std::vector<std::string>{(folder() / ".." / ".." / "victim" / "secret.txt").string()}; }},
        {"an absolute path elsewhere", [&] { return std::vector<std::string>{(victim / "secret.txt").string()}; }},
        {"a relative path", [&] { return std::vector<std::string>{"../../victim/secret.txt"}; }},
        {"a desktop entry anywhere", [&] { return std::vector<std::string>{(victim / "launcher.desktop").string()}; }},
        {"another program's launcher", [&] { return std::vector<std::string>{(applications() / "other.desktop").string()}; }},
        {"an entry of a foreign Vexlora folder",
         [&] { return std::vector<std::string>{(victim / "Vexlora" / "x.desktop").string()}; }},
        {"a very long line", [&] { return std::vector<std::string>{"/" + std::string(100000, 'a')}; }},
        {"binary garbage", [&] { return std::vector<std::string>{garbage, garbage.substr(100)}; }},
    };
    // Each round starts from a fresh install. The victims are planted only afterwards, and three
    // of them reuse names the real program group holds, so the uninstaller has to judge entries by
    // where they are and what they point at, not by their names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        InstallModel model(FolderPayload(payload));
        install(model);
        ASSERT_TRUE(status.isOk()) << status.message();
        const std::vector<fs::path> victims{
            plant(victim / "secret.txt"),
            plant(victim / "launcher.desktop", "[Desktop Entry]\nExec=/usr/bin/other\n"),
            plant(applications() / "other.desktop", "[Desktop Entry]\nType=Application\nName=o\nExec=/usr/bin/other\n"),
            plant(victim / "Vexlora" / "x.desktop"),
            plant(victim / "Vexlora" / "卸载程序.desktop"),
            plant(victim / "Vexlora" / "Vexlora.desktop"),
        };
        ASSERT_TRUE(fileio::writeFileAtomically(folder() / "InsLog.log",
                                                appendLines(readAll(folder() / "InsLog.log"), c.lines()))
                        .isOk());
        // The true flag removes user data too, the widest removal, and even then every planted
        // file must survive.
        const UninstallReport report = Uninstall(folder(), true, shipped);
        ASSERT_TRUE(report.status.isOk()) << report.status.message();
        for (const fs::path& v : victims) EXPECT_TRUE(fs::exists(v)) << v;
        EXPECT_FALSE(fs::exists(folder() / "tikvane"));
        // Kept lines are reported cleaned and shortened: no NUL, and under 1000 bytes even for the
        // 100000-character line.
        for (const std::string& line : report.kept) {
            EXPECT_EQ(line.find('\0'), std::string::npos);
            EXPECT_LT(line.size(), 1000u);
        }
    }
}

// Each refused call must leave everything in place. The checks cover a folder with only an empty
// log, a folder reached through a link, a folder whose main program is a link to someone else's
// file, and an empty path.
TEST_F(InstallerFixture, AFolderThatIsNoInstallationIsRefusedWithNothingRemoved) {
    const fs::path scratch = fs::path(root.path().toStdString());
    // A home with a log of nothing: --purge would have taken its data folder.
    const fs::path data = plant(home / "data" / "notes.txt");
    plant(home / "InsLog.log", "");
    EXPECT_FALSE(Uninstall(home, true, "").status.isOk());
    // The install folder a link to a home whose log lists the home's files.
    const fs::path bashrc = plant(scratch / "other" / ".bashrc");
    plant(scratch / "other" / "InsLog.log", bashrc.string() + "\n" + (scratch / "other" / "tikvane").string() + "\n");
    fs::create_directory_symlink(scratch / "other", scratch / "linked");
    // The real folder's log lists .bashrc and a tikvane that does not exist yet, and reaching it
    // through a link is refused by itself.
    const UninstallReport linked = Uninstall(scratch / "linked", true, "");
    EXPECT_FALSE(linked.status.isOk());
    EXPECT_NE(linked.status.message().find("不是 Vexlora 的安装文件夹"), std::string::npos) << linked.status.message();
    // Its main program a link to somebody's file.
    fs::create_symlink(bashrc, scratch / "other" / "tikvane");
    EXPECT_FALSE(Uninstall(scratch / "other", true, "").status.isOk());
    EXPECT_FALSE(Uninstall("", true, "").status.isOk());
    EXPECT_TRUE(fs::exists(data));
    EXPECT_TRUE(fs::exists(bashrc));
}

// This is run both ways, installing through the link and removing through the real path, then the
// reverse. Paths in the log and entries must be matched after the link is resolved, or files would
// be left behind.
TEST_F(InstallerFixture, UninstallFollowsTheFolderThroughALinkEitherWay) {
    const fs::path alias = fs::path(root.path().toStdString()) / "alias";
    fs::create_directories(target);
    fs::create_directory_symlink(target, alias);
    const std::string shipped = readAll(payload / "config.ini");
    for (const bool installedThroughLink : {false, true}) {
        SCOPED_TRACE(installedThroughLink);
        InstallModel model(FolderPayload(payload));
        model.BuildPayloadTable();
        model.edtPath = installedThroughLink ? alias : target;
        // Copy({}) passes a Progress whose callbacks are empty, which Copy must tolerate.
        ASSERT_TRUE(model.Copy({}).isOk());
        const UninstallReport report = Uninstall((installedThroughLink ? target : alias) / "vexlora", false, shipped);
        ASSERT_TRUE(report.status.isOk()) << report.status.message();
        // The streamed front() runs only when the expectation fails, that is, only when kept is
        // not empty.
        EXPECT_TRUE(report.kept.empty()) << report.kept.front();
        EXPECT_FALSE(fs::exists(folder())) << "everything went, the log last";
        EXPECT_FALSE(fs::exists(applications() / "Vexlora"));
        EXPECT_FALSE(fs::exists(home / "Desktop" / "Vexlora.desktop"));
    }
}

// Both copies use the same program group. The second install, with a quick-launch shortcut,
// rewrote the shared entries, so they no longer belong to the first copy and must survive its
// removal.
TEST_F(InstallerFixture, UninstallingAnOldCopyKeepsTheNewCopysShortcuts) {
    const fs::path second = fs::path(root.path().toStdString()) / "second";
    InstallModel first(FolderPayload(payload));
    install(first);
    InstallModel other(FolderPayload(payload));
    other.BuildPayloadTable();
    other.edtPath = second;
    other.quickLaunchShortcut = true;
    ASSERT_TRUE(other.Copy({}).isOk());

    const std::string shipped = readAll(payload / "config.ini");
    ASSERT_TRUE(Uninstall(folder(), false, shipped).status.isOk());
    EXPECT_FALSE(fs::exists(folder()));
    for (const char* entry : {"Vexlora/资金分析系统.desktop", "Vexlora/卸载程序.desktop", "Vexlora/Vexlora.desktop",
                              "Vexlora.desktop"})
        EXPECT_TRUE(fs::exists(applications() / entry)) << entry;
    EXPECT_TRUE(fs::exists(home / "Desktop" / "Vexlora.desktop"));
    EXPECT_TRUE(fs::exists(home / ".config/menus/applications-merged/vexlora-Vexlora.menu"));

    // Only removing the copy the entries belong to takes away the group, the quick-launch and
    // desktop entries, the menu file and the directory file.
    ASSERT_TRUE(Uninstall(second / "vexlora", false, shipped).status.isOk());
    EXPECT_FALSE(fs::exists(applications() / "Vexlora"));
    EXPECT_FALSE(fs::exists(applications() / "Vexlora.desktop"));
    EXPECT_FALSE(fs::exists(home / "Desktop" / "Vexlora.desktop"));
    EXPECT_FALSE(fs::exists(home / ".config/menus/applications-merged/vexlora-Vexlora.menu"));
    EXPECT_FALSE(fs::exists(home / ".local/share/desktop-directories/vexlora-Vexlora.directory"));
}

TEST_F(InstallerFixture, AnInterruptedCopyCanBeUndoneAndAFailedRemovalKeepsTheLog) {
    // Without tikvane in the payload the copy stops there, so the log ends with logo.svg, the file
    // written just before it.
    fs::remove(payload / "tikvane");
    InstallModel model(FolderPayload(payload));
    install(model);
    ASSERT_FALSE(status.isOk());
    const std::string log = readAll(folder() / "InsLog.log");
    EXPECT_TRUE(log.starts_with((folder() / "uninstall").string() + "\n")) << log;
    EXPECT_TRUE(log.ends_with((folder() / "logo.svg").string() + "\n")) << log;
    const std::string shipped = readAll(payload / "config.ini");
    // The partial log is enough to undo the interrupted copy completely.
    ASSERT_TRUE(Uninstall(folder(), false, shipped).status.isOk());
    EXPECT_FALSE(fs::exists(folder()));

    // A listed file that cannot go: the log stays and names only it.
    plant(payload / "tikvane", "\x7f" "ELF tikvane");
    install(model);
    ASSERT_TRUE(status.isOk());
    // A non-empty folder in place of a listed file makes its removal fail. The status stays ok,
    // and the log is rewritten to list only what could not go.
    fs::remove(folder() / "help.html");
    plant(folder() / "help.html" / "inside.txt");
    const UninstallReport report = Uninstall(folder(), false, shipped);
    ASSERT_TRUE(report.status.isOk());
    EXPECT_EQ(readAll(folder() / "InsLog.log"), (folder() / "help.html").string() + "\n");
    EXPECT_FALSE(fs::exists(folder() / "tikvane"));
}

TEST_F(InstallerFixture, TheCopyRefusesTargetsItCannotLogAndNeverWritesThroughPlantedLinks) {
    // One path holds a newline, the other bytes that are not valid UTF-8. The log is line-based,
    // so both are refused before anything is created, and the message itself stays on one line.
    for (const char* bad : {"/tmp/a\nb", "/tmp/\xff\xfe"}) {
        InstallModel model(FolderPayload(payload));
        model.BuildPayloadTable();
        model.edtPath = bad;
        const Status refused = model.Copy({});
        EXPECT_FALSE(refused.isOk());
        EXPECT_EQ(refused.message().find('\n'), std::string::npos) << refused.message();
        EXPECT_FALSE(fs::exists(fs::path(bad) / "vexlora"));
    }

    // Links someone planted in the folder: replaced by the files, their targets untouched.
    const fs::path victim = plant(fs::path(root.path().toStdString()) / "victim" / "file", "mine");
    const fs::path nowhere = fs::path(root.path().toStdString()) / "victim2" / "x";
    fs::create_directories(folder());
    // Both links are replaced by the payload files rather than written through. One points at an
    // existing file, the other is dangling, and its target's folder must not be created.
    fs::create_symlink(victim, folder() / "band.bin");
    fs::create_symlink(nowhere, folder() / "tikvane");
    InstallModel model(FolderPayload(payload));
    install(model);
    ASSERT_TRUE(status.isOk()) << status.message();
    EXPECT_EQ(readAll(victim), "mine");
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_FALSE(fs::is_symlink(folder() / "band.bin"));
    EXPECT_EQ(readAll(folder() / "band.bin"), "band.bin");

    // A folder another user made is not installed into (only root can make one here).
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const fs::path foreign = fs::path(root.path().toStdString()) / "shared";
    fs::create_directories(foreign / "vexlora");
    // The folder is given to a different user, and Copy must refuse it by name and leave it empty.
    ASSERT_EQ(::chown((foreign / "vexlora").c_str(), 65534, 65534), 0);
    InstallModel shared(FolderPayload(payload));
    shared.BuildPayloadTable();
    shared.edtPath = foreign;
    const Status refused = shared.Copy({});
    EXPECT_NE(refused.message().find("另一个用户"), std::string::npos) << refused.message();
    EXPECT_TRUE(fs::is_empty(foreign / "vexlora"));
}
