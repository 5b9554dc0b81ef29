// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis data from tdxsim's web server through tikvane-cli update: the five files
// beside the program and the screening's twelve stocks of them, and every fault mode of
// the server leaving the old archive and files byte for byte.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <map>

#include "../support/HostileArchives.h"
#include "../support/HttpServer.h"
#include "../support/TdxsimProcess.h"
#include "AnalysisArchive.h"
#include "AnalysisData.h"
#include "FileIo.h"

namespace {

// One run of the command-line program: its exit code and both output streams in full.
struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(BuildPath(TIKVANE_CLI_PATH), args);
    // A run past 90 seconds answers -1 with "timed out" as its error text, so the exit-code checks
    // fail and print it.
    if (!p.waitForFinished(90000)) return {-1, "", "timed out"};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

CliRun update(TdxsimProcess& server, const QString& folder) {
    // Every update here passes the server's archive address and the test's folder, with no timeout
    // of its own.
    return cli({QStringLiteral("update"), QStringLiteral("--url"), server.archiveUrl(), QStringLiteral("--folder"), folder});
}

// The archive and the five files, as bytes.
std::map<std::string, std::string> analysisFiles(const std::filesystem::path& folder) {
    // out[name] makes an empty entry before each read and the read's result is ignored, so every
    // call gives the same six keys and a missing file compares as empty.
    std::map<std::string, std::string> out;
    for (const char* name : {"gpdata.zip", "hskhz.bin", "hskddx.bin", "hskdmd.bin", "hskfj.bin", "hskqt.bin"})
        (void)fileio::readFile(folder / name, out[name]);
    return out;
}

}  // namespace

TEST(AnalysisUpdateEndToEnd, TdxsimsArchiveGivesTheFiveFilesAndTheScreeningTwelveStocks) {
    QTemporaryDir folder;
    // The sample market is written first; port 0 leaves the web port to the server, read back
    // through webPort().
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess server({QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--analysis-days"),
                          QStringLiteral("5")});
    ASSERT_GT(server.webPort(), 0);
    // Updating before the server reports its archive ready would fail for a reason other than the
    // one tested.
    ASSERT_TRUE(server.waitForArchive());
    const CliRun updated = update(server, folder.path());
    ASSERT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_NE(updated.out.find("stored "), std::string::npos) << updated.out;
    for (const char* file : kAnalysisFiles) EXPECT_NE(updated.out.find(std::string("extracted ") + file), std::string::npos) << file;

    const CliRun screened = cli({QStringLiteral("screen"), QStringLiteral("--folder"), folder.path(), QStringLiteral("--tsv")});
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
    // The + 7 skips the heading's seven characters; every newline after it counts as an SG04 row,
    // so a later section would add to the twelve.
    const std::string sg04 = screened.out.substr(screened.out.find("# SG04\n") + 7);
    EXPECT_EQ(std::count(sg04.begin(), sg04.end(), '\n'), 12) << screened.out;
}

TEST(AnalysisUpdateEndToEnd, EveryFaultModeKeepsTheOldArchiveAndFilesByteForByte) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    {
        TdxsimProcess good({QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--analysis-days"),
                            QStringLiteral("1")});
        ASSERT_TRUE(good.waitForArchive());
        ASSERT_EQ(update(good, folder.path()).exitCode, 0);
    }
    const std::map<std::string, std::string> before = analysisFiles(root);
    // More than 1000 bytes shows a real archive was stored, so an unchanged comparison means
    // something.
    ASSERT_GT(before.at("gpdata.zip").size(), 1000u);
    for (const char* fault : {"--http-html", "--http-empty", "--http-stall", "--http-cut", "--http-500"}) {
        SCOPED_TRACE(fault);
        // Another seed: a download that got through would change every file.
        TdxsimProcess server({QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--analysis-days"),
                              QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("9"), QString::fromLatin1(fault)});
        ASSERT_TRUE(server.waitForArchive());
        const CliRun updated = update(server, folder.path());
        // Each fault needs exit code 1, "kept the old " on the error stream and all six files
        // equal to the snapshot.
        EXPECT_EQ(updated.exitCode, 1) << "the new archive was not stored";
        EXPECT_NE(updated.err.find("kept the old "), std::string::npos) << updated.err;
        EXPECT_EQ(analysisFiles(root), before);
    }
}

// A data server as an attacker would run it: each case ends within its time, in under
// 200 MB, with no program or setting changed and nothing written outside the folder or
// through a link; the cases that bring no sound archive keep the old one and say why in
// one line.
TEST(AnalysisUpdateEndToEnd, AHostileDataServerChangesNoProgramOrSetting) {
    // The program folder sits one level below the temporary folder, so outside.txt and elsewhere
    // lie beside it, where the "../" links point.
    QTemporaryDir parent;
    const std::filesystem::path top = parent.path().toStdString();
    const std::filesystem::path root = top / "program";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), QString::fromStdString(root.string())}));
    const auto write = [](const std::filesystem::path& p, const std::string& bytes) {
        ASSERT_TRUE(fileio::writeFileAtomically(p, bytes).isOk()) << p;
    };
    write(root / "tikvane", "the program");
    // A file with the program's name, executable by its owner: an archive entry of that name
    // landing would show as changed bytes.
    std::filesystem::permissions(root / "tikvane", std::filesystem::perms::owner_all);
    // A small sound archive is the current gpdata.zip and also the body of the drip and short-body
    // cases.
    const std::string good = MakeZipArchive({{"hskqt.bin", "old"}});
    write(root / "gpdata.zip", good);
    write(top / "outside.txt", "mine");
    std::filesystem::create_directories(top / "elsewhere");
    // Settings are read once, before any case, and compared after each one.
    const std::map<std::string, std::string> settings = [&] {
        std::map<std::string, std::string> out;
        for (const char* name : {"tikvane", "config.ini", "connect.cfg", "band.bin"}) (void)fileio::readFile(root / name, out[name]);
        return out;
    }();
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 20000; ++i) many.emplace_back("e" + std::to_string(i) + ".bin", "");
    // The first three archives carry a sound hskqt.bin among names that must not land, so they
    // exit 0; the rest bring nothing usable and must exit 1.
    const struct {
        const char* what;
        HttpServer::Response response;
        bool stored;
    } cases[] = {
        {"programs and settings",
         {.body = MakeZipArchive({{"tikvane", "#!/bin/sh\necho owned\n"}, {"config.ini", "[SeverID]\r\nID=0\r\n"},
                                  {"connect.cfg", "evil"}, {".profile", "x"}, {"hskqt.bin", "new"}})},
         true},
        {"planted links", {.body = MakeZipArchive({{"hskhz.bin", "through"}, {"data/000001.dat", "day"}})}, true},
        {"a garbage and a falsified stock directory",
         {.body = MakeZipArchive({{"band.bin", "garbage"}, {"./band.bin", settings.at("band.bin") + "x"}, {"hskqt.bin", "new"}})},
         true},
        {"a 900 MiB bomb", {.body = MakeZipOfZeros("hskqt.bin", 900LL << 20)}, false},
        {"an endless body", {.endless = true}, false},
        {"a drip of a byte every 1.5 s", {.body = good, .dripMs = 1500}, false},
        {"a body shorter than announced", {.body = good, .announced = good.size() + 1000}, false},
        {"20,000 entries", {.body = MakeZipArchive(many)}, false},
    };
    // Made before any case runs: an entry named hskhz.bin or under data/ that followed these links
    // would write into outside.txt or elsewhere.
    std::filesystem::create_symlink("../outside.txt", root / "hskhz.bin");
    std::filesystem::create_directory_symlink("../elsewhere", root / "data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpServer server(c.response);
        // Read again for each case, since a case that stores replaces the archive.
        std::string before;
        (void)fileio::readFile(root / "gpdata.zip", before);
        QElapsedTimer clock;
        clock.start();
        const CliRun updated = cli({QStringLiteral("update"), QStringLiteral("--url"), QString::fromStdString(server.url()),
                                    QStringLiteral("--folder"), QString::fromStdString(root.string()),
                                    QStringLiteral("--timeout"), QStringLiteral("5")});
        // Each run passes --timeout 5, yet must end within 70 seconds whatever the server does.
        EXPECT_LT(clock.elapsed(), 70000);
        EXPECT_EQ(updated.exitCode, c.stored ? 0 : 1) << updated.err;
        if (!c.stored) {
            std::string after;
            (void)fileio::readFile(root / "gpdata.zip", after);
            EXPECT_EQ(after, before) << "the old archive stays";
            // Searching from size() - 2 steps over the final newline, so the slice is the last
            // line; with one line rfind finds nothing and npos + 1 wraps to 0, taking it all.
            const std::string last = updated.err.substr(updated.err.rfind('\n', updated.err.size() - 2) + 1);
            EXPECT_TRUE(last.starts_with("tikvane-cli: kept the old ")) << updated.err;
        }
        for (const auto& [name, bytes] : settings) {
            std::string now;
            (void)fileio::readFile(root / name, now);
            EXPECT_EQ(now, bytes) << name;
        }
        std::string outside;
        (void)fileio::readFile(top / "outside.txt", outside);
        EXPECT_EQ(outside, "mine");
        // Nothing was created through the data link.
        EXPECT_TRUE(std::filesystem::is_empty(top / "elsewhere"));
        EXPECT_FALSE(std::filesystem::exists(root / ".profile"));
    }
    std::string hskqt;
    (void)fileio::readFile(root / "hskqt.bin", hskqt);
    EXPECT_EQ(hskqt, "new") << "the sound entry of the first archive landed";
#ifndef VEXLORA_SANITIZED
    // For RUSAGE_CHILDREN, Linux gives in ru_maxrss the peak resident size in kilobytes of the
    // largest child waited for, so 200 * 1024 bounds every child of the test at 200 MiB; skipped
    // when VEXLORA_SANITIZED is defined.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the most, in any case";
#endif
}
