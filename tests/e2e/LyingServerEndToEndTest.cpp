// SPDX-License-Identifier: GPL-3.0-or-later
// tikvane-cli days and replay --save through a server that lies: false counts, cut and tiny
// bodies, replies sent twice or one behind, frames nobody asked for. No day file and no
// saved replay is lost or replaced by a worse one, and a command that kept something
// exits 1 saying what. One tdxsim serves every case.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

#include "../support/DamagingProxy.h"
#include "../support/TdxsimProcess.h"
#include "FileIo.h"
#include "QuoteProtocol.h"
#include "TableFile.h"
#include "TextGrid.h"

namespace {

namespace fs = std::filesystem;
using Damage = DamagingProxy::Damage;

const char* const kCodes[] = {"600489", "000630", "600030"};
QStringList codes() {
    QStringList out;
    for (const char* code : kCodes) out << QString::fromLatin1(code);
    return out;
}

struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun cli(QStringList args) {
    QProcess p;
    p.start(BuildPath(TIKVANE_CLI_PATH), args);
    if (!p.waitForFinished(120000)) return {-1, "", "timed out"};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) (void)fileio::readFile(entry.path(), out[entry.path().filename()]);
    return out;
}

std::string lastLine(const std::string& text) {
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

class LyingServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new TdxsimProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_GT(server->port(), 0);
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
        // The three stocks only, so a replay is short.
        TextGrid band(0, 0);
        ASSERT_TRUE(readTableFile(root() / "band.bin", band).isOk());
        std::vector<TextGrid::Row> rows;
        for (int r = 0; r < band.rowCount(); ++r)
            for (const char* code : kCodes)
                if (band.cell(0, r) == code) rows.push_back(band.row(r));
        ASSERT_EQ(rows.size(), 3u);
        const int columns = band.columnCount();
        band.replaceCells(columns, std::move(rows));
        ASSERT_TRUE(writeTableFile(band, root() / "band.bin").isOk());
    }
    fs::path root() const { return folder.path().toStdString(); }
    QStringList common(int port) const {
        return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                QStringLiteral("--folder"), folder.path()};
    }

    static TdxsimProcess* server;
    QTemporaryDir folder;
};

TdxsimProcess* LyingServer::server = nullptr;

}  // namespace

TEST_F(LyingServer, DayFilesAreNeverLostOrReplacedByWorse) {
    const CliRun clean = cli(QStringList{QStringLiteral("days")} + common(server->port()) +
                             codes());
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::map<std::string, std::string> good = filesOf(root() / "data");
    ASSERT_EQ(good.size(), 3u);
    for (const auto& [name, bytes] : good) ASSERT_EQ(bytes.size(), 99u * 52) << name;

    for (const Damage damage : {Damage::FalseCount, Damage::TinyBody, Damage::CutBody, Damage::Twice, Damage::OneBehind,
                                Damage::FrameFirst, Damage::FrameAfter}) {
        SCOPED_TRACE(static_cast<int>(damage));
        DamagingProxy proxy(server->port(), CMD_DAYS, damage);
        const CliRun run = cli(QStringList{QStringLiteral("days")} + common(proxy.port()) +
                               codes());
        EXPECT_EQ(filesOf(root() / "data"), good) << "every file whole and the stock's own";
        // A stray frame of the same command cannot be told from a reply: taken for one, it
        // shifts the later replies onto the wrong stocks, and the day files' own closes
        // catch that. Whether it is taken depends on when it lands, so either way is sound.
        if (run.exitCode != 0) {
            EXPECT_EQ(run.exitCode, 1);
            const std::string said = lastLine(run.err);
            EXPECT_TRUE(said.starts_with("tikvane-cli: kept the day files of ") || said.find("stopped answering") != std::string::npos)
                << run.err;
        }
        if (damage == Damage::FalseCount || damage == Damage::TinyBody || damage == Damage::CutBody) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find("kept the day files of 3 stocks"), std::string::npos) << run.err;
        }
    }
}

TEST_F(LyingServer, ASavedReplayIsNeverReplacedByAPartialOne) {
    const CliRun clean = cli(QStringList{QStringLiteral("replay"), QStringLiteral("--save")} + common(server->port()));
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::map<std::string, std::string> saved = filesOf(root() / "zijin");
    ASSERT_EQ(saved.size(), 2u);

    for (const Damage damage : {Damage::FalseCount, Damage::CutBody, Damage::Twice}) {
        SCOPED_TRACE(static_cast<int>(damage));
        DamagingProxy proxy(server->port(), CMD_DEALS, damage);
        const CliRun run = cli(QStringList{QStringLiteral("replay"), QStringLiteral("--save")} + common(proxy.port()));
        EXPECT_EQ(run.exitCode, 1);
        const std::string said = lastLine(run.err);
        EXPECT_NE(said.find("stocks were not replayed whole"), std::string::npos) << run.err;
        EXPECT_NE(said.find("nothing was saved"), std::string::npos) << run.err;
        EXPECT_EQ(filesOf(root() / "zijin"), saved);
    }
}

// A damaged program folder: a band.bin cut, garbage, empty, a folder or random bytes, a
// settings file of megabytes. Each command stops with one line naming the file, and no day
// file or saved replay is lost.
TEST_F(LyingServer, DamagedFilesStopTheCommandsAndLoseNothing) {
    ASSERT_EQ(cli(QStringList{QStringLiteral("days")} + common(server->port()) + codes()).exitCode, 0);
    ASSERT_EQ(cli(QStringList{QStringLiteral("replay"), QStringLiteral("--save")} + common(server->port())).exitCode, 0);
    const std::map<std::string, std::string> days = filesOf(root() / "data"), saved = filesOf(root() / "zijin");
    std::string band;
    ASSERT_TRUE(fileio::readFile(root() / "band.bin", band).isOk());
    std::string random(4 << 20, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    const struct {
        const char* file;
        std::string bytes;  // "" with folder: a folder in its place
        bool folder;
    } cases[] = {
        {"band.bin", band.substr(0, band.size() / 2), false},
        {"band.bin", "not a table at all", false},
        {"band.bin", "", false},
        {"band.bin", "", true},
        {"band.bin", random, false},
        {"config.ini", std::string(2 << 20, '\n'), false},
        {"connect.cfg", std::string(2 << 20, '\n'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.folder ? " as a folder" : " of " + std::to_string(c.bytes.size()) + " bytes"));
        std::string original;
        ASSERT_TRUE(fileio::readFile(root() / c.file, original).isOk());
        fs::remove(root() / c.file);
        if (c.folder) fs::create_directory(root() / c.file);
        else ASSERT_TRUE(fileio::writeFileAtomically(root() / c.file, c.bytes).isOk());
        for (const QStringList& command : {QStringList{QStringLiteral("days")} + common(server->port()) + codes(),
                                           QStringList{QStringLiteral("replay"), QStringLiteral("--save")} + common(server->port())}) {
            const CliRun run = cli(command);
            EXPECT_EQ(run.exitCode, 1) << command.first().toStdString();
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
        }
        EXPECT_EQ(filesOf(root() / "data"), days);
        EXPECT_EQ(filesOf(root() / "zijin"), saved);
        fs::remove_all(root() / c.file);
        ASSERT_TRUE(fileio::writeFileAtomically(root() / c.file, original).isOk());
    }
}
