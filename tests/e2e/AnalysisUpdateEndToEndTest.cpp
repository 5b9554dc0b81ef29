// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis data from tdxsim's web server through tikvane-cli update: the five files
// beside the program and the screening's twelve stocks of them, and every fault mode of
// the server leaving the old archive and files byte for byte.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <map>

#include "../support/TdxsimProcess.h"
#include "AnalysisData.h"
#include "FileIo.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TIKVANE_CLI_PATH), args);
    if (!p.waitForFinished(60000)) return {-1, "", "timed out"};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

CliRun update(TdxsimProcess& server, const QString& folder) {
    return cli({QStringLiteral("update"), QStringLiteral("--url"), server.archiveUrl(), QStringLiteral("--folder"), folder});
}

// The archive and the five files, as bytes.
std::map<std::string, std::string> analysisFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const char* name : {"gpdata.zip", "hskhz.bin", "hskddx.bin", "hskdmd.bin", "hskfj.bin", "hskqt.bin"})
        (void)fileio::readFile(folder / name, out[name]);
    return out;
}

}  // namespace

TEST(AnalysisUpdateEndToEnd, TdxsimsArchiveGivesTheFiveFilesAndTheScreeningTwelveStocks) {
    QTemporaryDir folder;
    ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    TdxsimProcess server({QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--analysis-days"),
                          QStringLiteral("5")});
    ASSERT_GT(server.webPort(), 0);
    ASSERT_TRUE(server.waitForArchive());
    const CliRun updated = update(server, folder.path());
    ASSERT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_NE(updated.out.find("stored "), std::string::npos) << updated.out;
    for (const char* file : kAnalysisFiles) EXPECT_NE(updated.out.find(std::string("extracted ") + file), std::string::npos) << file;

    const CliRun screened = cli({QStringLiteral("screen"), QStringLiteral("--folder"), folder.path(), QStringLiteral("--tsv")});
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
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
    ASSERT_GT(before.at("gpdata.zip").size(), 1000u);
    for (const char* fault : {"--http-html", "--http-empty", "--http-stall", "--http-cut", "--http-500"}) {
        SCOPED_TRACE(fault);
        // Another seed: a download that got through would change every file.
        TdxsimProcess server({QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--analysis-days"),
                              QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("9"), QString::fromLatin1(fault)});
        ASSERT_TRUE(server.waitForArchive());
        const CliRun updated = update(server, folder.path());
        EXPECT_EQ(updated.exitCode, 0) << updated.err;
        EXPECT_NE(updated.out.find("kept the old "), std::string::npos) << updated.out;
        EXPECT_EQ(analysisFiles(root), before);
    }
}
