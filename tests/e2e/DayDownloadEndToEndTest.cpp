// SPDX-License-Identifier: GPL-3.0-or-later
// The day-data download of the whole sample market from tdxsim: which stocks get a file,
// that the files hold tdxsim's day lines, the log and the bar at the end, the polling
// loop quiet meanwhile; and tikvane-cli days.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <set>

#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "DayDownloadModel.h"
#include "DayFile.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "Responder.h"
#include "StartModel.h"
#include "StockDirectory.h"
#include "SyntheticMarket.h"
#include "WatchListModel.h"

namespace {

// tdxsim's defaults, so the market drawn here is the one it serves.
constexpr std::uint64_t kSeed = 1;
constexpr int kDate = 20261211;

// Each test gets a new folder with the sample market written in it, while all share the one tdxsim
// process SharedTdxsim() returns.
struct DayDownload : ::testing::Test {
    QTemporaryDir folder;
    TdxsimProcess& server = SharedTdxsim();
    std::filesystem::path root() const { return folder.path().toStdString(); }

    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), folder.path()}));
    }
};

// Every record of a day file against the day lines tdxsim serves: the latest 100 without
// the oldest, which only gives the first record its previous close.
void expectDayFile(const std::filesystem::path& file, const Security& s, const std::vector<DayBar>& bars) {
    TDataFile f(file.string());
    // 99 records: the newest 100 day lines less the oldest.
    ASSERT_EQ(f.GetCount(), 99);
    // bars must hold at least 100 so that first - 1, record 0's previous close, lies inside it.
    const std::size_t first = bars.size() - 99;
    for (int i = 0; i < f.GetCount(); ++i) {
        const DayBar& b = bars[first + static_cast<std::size_t>(i)];
        const DayBar& before = bars[first + static_cast<std::size_t>(i) - 1];
        const DayRecord r = readDayRecord(f.GetRecord(i));
        // Dates are yyyymmdd numbers: 20261211 splits into 2026, 12 and 11 for DayNumber.
        const int y = static_cast<int>(b.date / 10000), m = static_cast<int>(b.date / 100 % 100);
        ASSERT_EQ(r.Date, DayNumber(y, m, static_cast<int>(b.date % 100))) << i;
        // tdxsim's prices are in hundredths, the file's in units.
        ASSERT_FLOAT_EQ(r.Open, static_cast<float>(b.open / 100.0)) << i;
        ASSERT_FLOAT_EQ(r.High, static_cast<float>(b.high / 100.0)) << i;
        ASSERT_FLOAT_EQ(r.Low, static_cast<float>(b.low / 100.0)) << i;
        ASSERT_FLOAT_EQ(r.Close, static_cast<float>(b.close / 100.0)) << i;
        ASSERT_FLOAT_EQ(r.PrevClose, static_cast<float>(before.close / 100.0)) << i;
        ASSERT_FLOAT_EQ(r.Volume, static_cast<float>(b.volume)) << i;
        // Amount may differ by a millionth of itself plus 1; the 0.0051 on the percentages allows
        // values rounded to hundredths.
        ASSERT_NEAR(r.Amount, b.amount, b.amount * 1e-6 + 1) << i;
        ASSERT_NEAR(r.ChangePct, (b.close - before.close) * 100.0 / before.close, 0.0051) << i;
        ASSERT_NEAR(r.Amplitude, (b.high - b.low) * 100.0 / b.low, 0.0051) << i;
        ASSERT_EQ(r.Reserved, 0u);
        ASSERT_FLOAT_EQ(r.FloatShares, static_cast<float>(std::round(s.floatShares)));
    }
}

}  // namespace

TEST_F(DayDownload, EveryStockWithDayLinesGetsTdxsimsHistory) {
    MainModel model;
    model.InitTables(140, [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
    TfrmStockModel directory(root());
    ASSERT_TRUE(directory.btnLoadClick(model.quote).isOk());
    RealTimeSession session(model);
    TTDXManager& client = session.client();
    client.Port = server.port();
    // Requests go out as soon as each reply is in; the window's 100 ms beat would make the
    // whole market take minutes.
    QTimer send;
    QObject::connect(&send, &QTimer::timeout, [&] { client.Run(); });
    send.start(1);
    ASSERT_TRUE(LoginStep03(model, client));
    model.LoginFlag = true;

    TfrmDataDLModel download(root(), directory.SGStock, directory.index, model.DayDownloadRunning);
    // Day replies go to the download model, and each handled reply is reported to it with whether
    // it was whole.
    client.OnDecodePacket_DAYS = [&](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo> days, int, int) {
        download.TDXDecodePacket_DAYS(info, days);
    };
    model.DayReplyHandled = [&](const TTDX_MSG& request, bool whole) { download.ReplyHandled(request, whole); };
    const TextGrid& table = directory.SGStock;
    std::set<std::string> expected, skipped;
    std::string lastRequested;
    // Rows are walked in table order: a row is requested if it has day lines and its code makes a
    // day request; lastRequested ends as the last such code, which the log's final line names.
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::string code(numbers::trim(table.cell(kDirectoryCodeColumn, row)));
        const bool requested = HasDayLines(table, row) && DayRequestOfCode(code);
        (requested ? expected : skipped).insert(code);
        if (requested) lastRequested = code;
    }
    ASSERT_GT(expected.size(), 4000u);
    ASSERT_TRUE(skipped.contains("999999") && skipped.contains("000300")) << "indices have no band value";

    // The click answers the number of requests queued, one per expected code.
    EXPECT_EQ(download.btnDownLDClick(client), static_cast<int>(expected.size()));
    // The polling loop stays quiet: what the client sends is day lines only.
    QTimer polling;
    bool onlyDays = true;
    // onlyDays turns false for good once any tick leaves a non-day message pending; ticks run
    // every 20 ms until the download finishes, for at most 600000 ms.
    QObject::connect(&polling, &QTimer::timeout, [&] {
        model.DPTimerTimer(client);
        for (const TTDX_MSG& m : client.PendingMsgs()) onlyDays = onlyDays && m.MsgType == CMD_DAYS;
    });
    polling.start(20);
    ASSERT_TRUE(pumpUntil([&] { return download.finished(); }, 600000));
    polling.stop();
    EXPECT_TRUE(onlyDays);

    EXPECT_EQ(download.ReplyCounter, static_cast<int>(expected.size()));
    // Progress is the rounded percent of all rows, so skipped rows keep it below 100.
    EXPECT_EQ(download.DLProgress, std::lround(expected.size() * 100.0 / table.rowCount()));
    EXPECT_LT(download.DLProgress, 100) << "the skipped rows count in the denominator";
    ASSERT_EQ(download.memLog.size(), 30u);
    EXPECT_TRUE(download.memLog.back().ends_with("-------------------------" + lastRequested));

    // File stems must equal the expected codes: no file for a skipped row and none missing.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(root() / "data"))
        files.insert(entry.path().stem().string());
    EXPECT_EQ(files, expected);

    // The same seed and date as tdxsim rebuild its market; markets 0 and 1 are both walked.
    const SyntheticMarket market(kSeed, kDate);
    int checked = 0;
    for (int m = 0; m < 2; ++m)
        for (const Security& s : market.securities(m)) {
            if (!expected.contains(s.code)) continue;
            SCOPED_TRACE(s.code);
            // The newest 100 day lines, as asked for (not the ten years the market has).
            const std::size_t days = market.dayCount(s, Responder::kAfterClose);
            // The range runs from days - 100 (or 0 with fewer) to days, so its first bar serves
            // only as record 0's previous close.
            expectDayFile(root() / "data" / (s.code + ".dat"), s,
                          market.daysAt(s, Responder::kAfterClose, days - std::min<std::size_t>(days, 100), days));
            ++checked;
        }
    // Every expected code was found in the rebuilt market and checked.
    EXPECT_EQ(checked, static_cast<int>(expected.size()));

    // Closed: the next tick polls again.
    download.btnCloseClick(client);
    // After closing, the next tick queues its polling requests again.
    model.DPTimerTimer(client);
    EXPECT_FALSE(client.PendingMsgs().empty());
}

TEST_F(DayDownload, TheCommandLineWritesTheGivenCodes) {
    QProcess cli;
    cli.start(BuildPath(TIKVANE_CLI_PATH),
              {QStringLiteral("days"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
               QString::number(server.port()), QStringLiteral("--folder"), folder.path(), QStringLiteral("600489"),
               QStringLiteral("000001"), QStringLiteral("300999"), QStringLiteral("123456")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // 123456 is refused before any request, leaving three; 300999 gets no day lines, so two files
    // are written.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("-------------------------600489  99 records")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("-------------------------000001  99 records")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("tikvane-cli: 3 requests, 2 replies with day lines: 2 files written")))
        << "300999 is unknown to tdxsim, which answers with no day lines";
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("123456 is no Shenzhen or Shanghai")));

    const SyntheticMarket market(kSeed, kDate);
    const Security* s = market.find(1, "600489");
    ASSERT_NE(s, nullptr);
    // The whole history is passed; expectDayFile reads only its newest 100.
    expectDayFile(root() / "data" / "600489.dat", *s, market.daysAt(*s, Responder::kAfterClose));
}
