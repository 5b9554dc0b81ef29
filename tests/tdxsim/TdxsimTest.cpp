// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/BuildPaths.h"
#include "AnalysisArchive.h"
#include "FileIo.h"
#include "Gbk.h"
#include "GpData.h"
#include "QuoteProtocol.h"
#include "Responder.h"
#include "SampleData.h"
#include "Server.h"
#include "SocketIo.h"
#include "TableFile.h"
#include "WebServer.h"

namespace {

std::string codeOf(const TTDX_STOCKINFO& r) { return std::string(FixedText(r.Code, 6)); }

// Linear scan of the market's directory. Returns nullptr when no record has the code.
const TTDX_STOCKINFO* find(const SyntheticMarket& m, int market, const char* code) {
    for (const TTDX_STOCKINFO& r : m.directory(market))
        if (codeOf(r) == code) return &r;
    return nullptr;
}

}  // namespace

TEST(SyntheticMarket, DirectoriesLookLikeARealServers) {
    const SyntheticMarket m(1, 20261211);
    for (int market = 0; market < 2; ++market) {
        const auto& dir = m.directory(market);
        // More than 2000 records, and not a multiple of 1000, so the 1000-record batches of the
        // security list include a partial last one.
        EXPECT_GT(dir.size(), 2000u) << "needs several batches";
        EXPECT_NE(dir.size() % 1000, 0u);
        for (const TTDX_STOCKINFO& r : dir) {
            const std::string code = codeOf(r);
            ASSERT_EQ(code.size(), 6u);
            // Here 3 decimals marks a fund and a DayExtraFlag of 0 marks an index. Only the other
            // records must start with one of the listed three-digit prefixes, which strstr finds
            // in the space-separated string.
            const bool fund = r.Decimals == 3;
            const bool index = r.DayExtraFlag == 0;
            if (!fund && !index) {
                const char* const ranges = market == 0 ? "000 001 002 300" : "600 601 603 605 688";
                EXPECT_NE(std::strstr(ranges, code.substr(0, 3).c_str()), nullptr) << code;
            }
        }
    }
    struct Named {
        int market;
        const char* code;
        const char* name;
    } named[] = {{0, "000001", "深发展A"}, {0, "002155", "辰州矿业"}, {1, "600489", "中金黄金"},
                 {1, "600030", "中信证券"}, {1, "600111", "包钢稀土"}, {0, "000630", "铜陵有色"},
                 {1, "999999", "上证指数"}, {1, "000300", "沪深300"}, {0, "399006", "创业板指"}};
    for (const Named& n : named) {
        const TTDX_STOCKINFO* r = find(m, n.market, n.code);
        ASSERT_NE(r, nullptr) << n.code;
        // Names are GBK in an 8-byte field and are compared after conversion to UTF-8.
        EXPECT_EQ(gbk::toUtf8(FixedText(r->Name, 8)), n.name);
    }
    EXPECT_EQ(find(m, 1, "510010")->Decimals, 3);
}

TEST(SyntheticMarket, SameSeedAndDateSameMarket) {
    const SyntheticMarket a(7, 20261211), b(7, 20261211), c(8, 20261211);
    ASSERT_EQ(a.directory(0).size(), b.directory(0).size());
    // Directory records are 29 bytes each, so this compares the whole directories byte for byte.
    EXPECT_EQ(std::memcmp(a.directory(0).data(), b.directory(0).data(), a.directory(0).size() * 29), 0);
    const Responder ra(a), rb(b);
    const Frame request = Frame_INITMARKET(1, 1000);
    EXPECT_EQ(ra.reply(request), rb.reply(request));
    // A different seed must change at least this reply.
    EXPECT_NE(ra.reply(request), Responder(c).reply(request));
}

// A security's newest day line at a second of the day, without drawing its ten years.
DayBar lastDay(const SyntheticMarket& market, const Security& s, int second) {
    // Asks for the single bar at index n-1 instead of the full history.
    const std::size_t n = market.dayCount(s, second);
    return market.daysAt(s, second, n - 1, n).front();
}

TEST(SyntheticMarket, ConsecutiveDatesAreOneMarket) {
    // Thursday and Friday, Friday and the Monday after.
    for (const auto& [first, next] : {std::pair{20261210, 20261211}, {20261211, 20261214}}) {
        const SyntheticMarket a(3, first), b(3, next);
        const TextGrid dirA = StockDirectoryTable(a), dirB = StockDirectoryTable(b);
        ASSERT_EQ(dirA.rowCount(), dirB.rowCount());
        for (int r = 0; r < dirA.rowCount(); ++r) ASSERT_EQ(dirA.row(r), dirB.row(r)) << "the directory depends on the seed";
        EXPECT_EQ(b.historyDates().back(), static_cast<std::uint32_t>(first));
        int checked = 0;
        for (int m = 0; m < 2; ++m)
            for (std::size_t i = 0; i < a.securities(m).size(); i += 7) {  // every seventh security
                const Security& sa = a.securities(m)[i];
                const Security& sb = *b.find(m, sa.code);
                // The bar of a after the close and b's newest history bar, taken before the
                // auction, must agree. b's previous close must equal a's close as well.
                const DayBar today = lastDay(a, sa, Responder::kAfterClose);
                const DayBar history = lastDay(b, sb, session::kAuction - 1);
                ASSERT_EQ(today.date, static_cast<std::uint32_t>(first));
                ASSERT_EQ(history.date, today.date) << sa.code;
                ASSERT_EQ(sb.prevClose, today.close) << sa.code;
                ASSERT_EQ(history.close, today.close) << sa.code;
                ASSERT_EQ(history.open, today.open) << sa.code;
                // Index bars are checked only on date, open and close.
                if (sa.kind == SecurityKind::Index) continue;  // an index's older highs and volumes are estimates
                ASSERT_EQ(history.high, today.high) << sa.code;
                ASSERT_EQ(history.low, today.low) << sa.code;
                ASSERT_EQ(history.volume, today.volume) << sa.code;
                ASSERT_EQ(history.amount, today.amount) << sa.code;
                // The day's trades fit the day's bar.
                const std::vector<Trade> trades = b.tradesOn(sb, static_cast<std::uint32_t>(first));
                // The trades of the later model for the first date must number the same as the
                // trades of the earlier model.
                ASSERT_EQ(trades.size(), sa.trades.size()) << sa.code;
                ++checked;
            }
        // Taking every seventh security keeps the run short, yet more than 600 must pass every
        // check.
        EXPECT_GT(checked, 600);
    }
    // The history's closes: each a day's move of at most some 7 %, the same path for both dates.
    const SyntheticMarket a(3, 20261210), b(3, 20261211);
    const Security& s = *a.find(1, "600489");
    const std::vector<DayBar> days = a.daysAt(s, Responder::kAfterClose), later = b.daysAt(*b.find(1, "600489"), 0);
    // Each close may move at most 7.5 % from the one before it.
    for (std::size_t d = 1; d < days.size(); ++d) EXPECT_LE(std::abs(days[d].close - days[d - 1].close), days[d - 1].close * 0.075);
    // The later model's history is shifted by one day: a's bar d+1 has the close of b's bar d.
    for (std::size_t d = 0; d + 1 < days.size(); ++d) EXPECT_EQ(days[d + 1].close, later[d].close) << days[d + 1].date;
}

namespace {

// One GET over a fresh connection: the status line and the body.
std::pair<std::string, std::string> get(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect gives an empty status and body.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)socketio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    std::string all;
    char buffer[65536];
    // Reads until the server closes the connection, so the server has to close after replying for
    // this to return.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t end = all.find("\r\n\r\n");
    // The status is everything before the first CRLF. The body is everything after the blank line,
    // or empty when there is none.
    return {all.substr(0, all.find("\r\n")), end == std::string::npos ? "" : all.substr(end + 4)};
}

}  // namespace

TEST(AnalysisArchive, TheSameSeedAndDateGiveTheSameBytesAndTheFiveFiles) {
    const SyntheticMarket a(5, 20261211), b(5, 20261211);
    const std::string archive = BuildAnalysisArchive(a, 2);
    EXPECT_EQ(BuildAnalysisArchive(b, 2), archive);
    // Dates are listed newest first, three of them as asked.
    EXPECT_EQ(ArchiveDates(a, 3), (std::vector<std::uint32_t>{20261211, 20261210, 20261209}));

    QTemporaryDir folder;
    const UnpackReport report = UnpackArchive(archive, folder.path().toStdString());
    ASSERT_TRUE(report.status.isOk()) << report.status.message();
    EXPECT_EQ(report.extracted.size(), 5u);
    TextGrid ddx, qt;
    ASSERT_TRUE(readTableFile(std::filesystem::path(folder.path().toStdString()) / "hskddx.bin", ddx).isOk());
    ASSERT_TRUE(readTableFile(std::filesystem::path(folder.path().toStdString()) / "hskqt.bin", qt).isOk());
    // cell takes the column first. In row 0, columns 3 and 4 carry the newest date and the one
    // before it, and data rows start at row 2.
    EXPECT_EQ(ddx.cell(3, 0), "2026-12-11");
    EXPECT_EQ(ddx.cell(4, 0), "2026-12-10");
    EXPECT_GT(ddx.rowCount(), 4000) << "every replayed stock";
    EXPECT_EQ(qt.rowCount(), ddx.rowCount());
    // The newest day's DDX is that of the day's replay table.
    const TextGrid directory = StockDirectoryTable(a);
    const TextGrid replay = ReplayOfDay(a, directory, 20261211);
    std::map<std::string, std::string> replayed;
    // Column 43 of the replay table, keyed by the code in column 1, must equal the newest date's
    // DDX column.
    for (int r = 2; r < replay.rowCount(); ++r) replayed[std::string(replay.cell(1, r))] = replay.cell(43, r);
    for (int r = 2; r < ddx.rowCount(); ++r) ASSERT_EQ(ddx.cell(3, r), replayed[std::string(ddx.cell(1, r))]) << ddx.cell(1, r);
}

TEST(WebServer, ServesTheArchiveOnItsPathOnceBuiltAndEachFaultMode) {
    const std::string archive = MakeZipArchive({{"hskqt.bin", "qt"}});
    const struct {
        WebFault fault;
        const char* status;
        bool whole;  // the whole archive as the body
    } cases[] = {
        {WebFault::None, "HTTP/1.1 200 OK", true},          {WebFault::HtmlPage, "HTTP/1.1 200 OK", false},
        {WebFault::EmptyBody, "HTTP/1.1 200 OK", false},    {WebFault::CutBody, "HTTP/1.1 200 OK", false},
        {WebFault::ServerError, "HTTP/1.1 500 Internal Server Error", false},
    };
    for (const auto& c : cases) {
        WebServer web(c.fault);
        ASSERT_TRUE(web.listen("127.0.0.1", 0).isOk());
        std::thread serving([&] { web.run(); });
        // Before setArchive the archive path answers 503 in every fault mode.
        EXPECT_EQ(get(web.port(), WebServer::kArchivePath).first, "HTTP/1.1 503 Service Unavailable") << "not built yet";
        web.setArchive(archive);
        const auto [status, body] = get(web.port(), WebServer::kArchivePath);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body == archive, c.whole);
        // Outside CutBody the expectation is the body itself, so this check has effect only for
        // CutBody, whose body must be the first half of the archive.
        const std::string expected = c.fault == WebFault::CutBody ? archive.substr(0, archive.size() / 2) : body;
        EXPECT_EQ(body, expected);
        EXPECT_EQ(body.find("<html>") != std::string::npos, c.fault == WebFault::HtmlPage);
        EXPECT_EQ(body.empty(), c.fault == WebFault::EmptyBody);
        EXPECT_EQ(get(web.port(), "/tikvane/other.zip").first, "HTTP/1.1 404 Not Found");
        // stop ends run, which lets the serving thread be joined before web is destroyed.
        web.stop();
        serving.join();
    }
}

TEST(Responder, HeaderEchoesTheRequestAndCompressesLargeBodies) {
    const SyntheticMarket m(1, 20261211);
    const Responder r(m);
    const Frame request = Frame_INITMARKET(0, 0);
    const Bytes reply = r.reply(request);
    // A reply this large is deflated: the header flag is 0x1C instead of 0x0C, and bytes 14–15
    // give the inflated length, a 2-byte count plus 1000 records of 29 bytes.
    EXPECT_EQ(reply[4], 0x1C);
    EXPECT_EQ(Bytes(reply.begin() + 5, reply.begin() + 9), Bytes(request.begin() + 1, request.begin() + 5));
    EXPECT_EQ(reply[12] | (reply[13] << 8), static_cast<int>(reply.size() - 16));
    EXPECT_EQ(reply[14] | (reply[15] << 8), 2 + 1000 * 29);

    // A start of 60000 lies past every record, so the reply is just a zero count, sent
    // uncompressed: 16 header bytes plus 2 body bytes.
    const Bytes past = r.reply(Frame_INITMARKET(0, 60000));
    EXPECT_EQ(past, Responder::frame(Frame_INITMARKET(0, 60000), {0, 0}));
    EXPECT_EQ(past[4], 0x0C);
    EXPECT_EQ(past.size(), 18u);
}

TEST(SampleData, FilesBesideTheProgramMatchTheMarket) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess tdxsim;
    tdxsim.start(BuildPath(TDXSIM_PATH), {QStringLiteral("--write-sample"), folder.path()});
    // Waits up to 20 seconds for the sample files to be written.
    ASSERT_TRUE(tdxsim.waitForFinished(20000));
    ASSERT_EQ(tdxsim.exitCode(), 0) << tdxsim.readAllStandardError().toStdString();
    const std::filesystem::path dir = folder.path().toStdString();

    const SyntheticMarket m(1, 20261211);
    TextGrid band;
    ASSERT_TRUE(readTableFile(dir / "band.bin", band, TableReadMode::StopAtBlankRow).isOk());
    ASSERT_EQ(band.columnCount(), 8);
    ASSERT_EQ(band.rowCount(), static_cast<int>(m.securities(0).size() + m.securities(1).size()));
    std::map<std::string, int> rowOf;
    for (int row = 0; row < band.rowCount(); ++row) {
        ASSERT_TRUE(rowOf.emplace(band.cell(0, row), row).second) << "one row per code: " << band.cell(0, row);
        const QString name = QString::fromStdString(std::string(band.cell(1, row)));
        // QString::size counts UTF-16 units, one for each of these characters, so the initials
        // column must have exactly one byte per character of the name.
        EXPECT_EQ(static_cast<qsizetype>(band.cell(2, row).size()), name.size()) << "an initial per character: "
                                                                                  << band.cell(1, row);
    }
    struct Row {
        const char* code;
        const char* name;
        const char* initials;
        bool stock;
    } rows[] = {{"600489", "中金黄金", "ZJHJ", true}, {"000001", "深发展A", "SFZA", true},
                {"999999", "上证指数", "SZZS", false}, {"000300", "沪深300", "HS300", false},
                {"159901", "深基金0", "SJJ0", false}};
    for (const Row& r : rows) {
        ASSERT_TRUE(rowOf.count(r.code)) << r.code;
        const int row = rowOf[r.code];
        EXPECT_EQ(band.cell(1, row), r.name);
        EXPECT_EQ(band.cell(2, row), r.initials);
        // Only stocks carry a band value in column 3 and float shares in column 7. Indexes and
        // funds leave both empty.
        EXPECT_EQ(band.cell(3, row).empty(), !r.stock) << "band value of " << r.code;
        EXPECT_EQ(band.cell(7, row).empty(), !r.stock) << "float shares of " << r.code;
    }
    const Security* s = m.find(1, "600489");
    EXPECT_EQ(std::stod(std::string(band.cell(7, rowOf["600489"]))), s->floatShares);
    EXPECT_EQ(band.cell(5, rowOf["600489"]), "有色金属");

    std::string bytes;
    ASSERT_TRUE(fileio::readFile(dir / "config.ini", bytes).isOk());
    const std::string ini = gbk::toUtf8(bytes);
    // config.ini is GBK text with CRLF line ends and is compared after conversion to UTF-8.
    for (const char* line : {"[Tikvane]\r\n", "Code_1=002155\r\nName_1=辰州矿业\r\n", "Code_5=000630\r\nName_5=铜陵有色\r\n",
                             "[SeverID]\r\nID=26\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;

    ASSERT_TRUE(fileio::readFile(dir / "connect.cfg", bytes).isOk());
    std::string first = bytes.substr(0, bytes.find("\r\n"));
    // The first line of connect.cfg is stored with its bytes reversed, so it is reversed back
    // before decoding.
    std::reverse(first.begin(), first.end());
    EXPECT_EQ(gbk::toUtf8(first), "本机模拟行情:127.0.0.1");
}

TEST(SimClock, ParsesTimesAndRunsAsAsked) {
    struct Case {
        const char* text;
        std::optional<int> second;
    } cases[] = {
        {"14:30", 52200}, {"09:25:30", 33930}, {"00:00", 0}, {"23:59:59", 86399},
        {"24:00", std::nullopt}, {"9:30", std::nullopt}, {"14:60", std::nullopt}, {"14:30:", std::nullopt},
        {"14-30", std::nullopt}, {"", std::nullopt}, {"14:30:00:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SimClock::parseTime(c.text), c.second) << c.text;

    EXPECT_EQ(SimClock().secondOfDay(), Responder::kAfterClose);
    EXPECT_EQ(SimClock::at(52200).secondOfDay(), 52200);
    const int beijing = static_cast<int>((std::time(nullptr) + 8 * 3600) % 86400);
    // The live clock follows Beijing time, UTC+8. The modulo allows 2 seconds of drift, even
    // across midnight.
    EXPECT_LE((SimClock::live().secondOfDay() - beijing + 86400) % 86400, 2);
    const SimClock fast = SimClock::speed(1e9);
    EXPECT_GE(fast.secondOfDay(), session::kAuction);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // At a billion times real speed, 2 ms is enough to run past the close, and the clock must then
    // stay at kAfterClose.
    EXPECT_EQ(fast.secondOfDay(), Responder::kAfterClose) << "runs from 09:25 and stops after the close";
}
