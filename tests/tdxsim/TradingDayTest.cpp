// SPDX-License-Identifier: GPL-3.0-or-later
// The synthetic trading day, and what the client's decoders read from tdxsim's replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "PackedNumbers.h"
#include "QuoteProtocol.h"
#include "ReplyRecords.h"
#include "Responder.h"
#include "TradingDay.h"

namespace {

// One market is built on first use and shared by every test in this document, so all of them read
// the same securities, trades and history; 20261211 is its trading day, the date the day-line
// tests expect as today's.
const SyntheticMarket& market() {
    static const SyntheticMarket m(1, 20261211);
    return m;
}

// A missing code throws with the code as its message, so a wrong code fails the test where it is
// used instead of dereferencing null.
const Security& security(int m, const char* code) {
    const Security* s = market().find(m, code);
    if (!s) throw std::runtime_error(code);
    return *s;
}

// Seconds since midnight, the clock every query here takes: at(10, 17) = 36000 + 1020 = 37020.
int at(int h, int m) { return h * 3600 + m * 60; }

// The auction is a single second; both continuous sessions include their first and last second.
bool inSession(int second) {
    return second == session::kAuction || (second >= session::kMorningOpen && second <= session::kMorningClose) ||
           (second >= session::kAfternoonOpen && second <= session::kClose);
}

// The order class the client gives a trade: 0 small .. 3 super-large, from float amounts.
int orderClass(const Trade& t) {
    // Volume is in lots of 100 shares and price in hundredths of a yuan (price * 10 / 1000 = price
    // / 100), so a trade of 50 lots at 1234 is 5000 * 12.34 = 61700 yuan. Float arithmetic is used
    // on purpose so a trade near a boundary falls on the same side as on the client.
    const float amount = static_cast<float>(t.volume * 100) * static_cast<float>(t.price * 10 / 1000.0);
    // Thresholds are inclusive: 61700 gives class 0, exactly 100000 is still class 0, and 100000.5
    // is class 1.
    return amount <= 100000.0f ? 0 : amount <= 500000.0f ? 1 : amount <= 1000000.0f ? 2 : 3;
}

// Decodes tdxsim's replies with the client's own decoder, as the client would.
struct ClientDecoder {
    // Filled from the market's own directories in the constructor, so Frame_PK can encode codes
    // and the decoder can resolve them as the client would.
    MarketDirectories directories;
    std::uint32_t counts[2] = {0, 0};
    TDXDecodeEvents events;
    // One body buffer of kBodyCapacity, reused by every decode.
    std::vector<std::uint8_t> body = std::vector<std::uint8_t>(kBodyCapacity);
    std::vector<TTDX_PKDAT> snapshots;
    std::vector<TTDX_MIN> minutes;
    std::vector<TTDX_DAYInfo> days;
    std::vector<TTDX_DEALInfo> deals;

    // Each event callback replaces one result vector with the records it receives; the accessors
    // below clear that vector first, so a reply that raises no event yields an empty result
    // instead of the previous one.
    ClientDecoder() {
        directories.assign(0, 0, market().directory(0));
        directories.assign(1, 0, market().directory(1));
        events.OnDecodePacket_PKDAT = [this](std::span<const TTDX_PKDAT> d, int) { snapshots.assign(d.begin(), d.end()); };
        events.OnDecodePacket_MINS = [this](TCallBackStockInfo&, std::span<const TTDX_MIN> d, int, int) {
            minutes.assign(d.begin(), d.end());
        };
        events.OnDecodePacket_DAYS = [this](TCallBackStockInfo&, std::span<const TTDX_DAYInfo> d, int, int) {
            days.assign(d.begin(), d.end());
        };
        events.OnDecodePacket_DEALS = [this](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, int, int) {
            deals.assign(d.begin(), d.end());
        };
    }
    // A fresh Responder over the shared market answers the request as at the given second, and the
    // client's DecodeReply turns the reply into the events wired up in the constructor.
    void decode(const Frame& request, const TTDX_MSG& msg, int second) {
        const Bytes reply = Responder(market()).reply(request, second);
        ReplyContext context{directories, counts, events, [](const TTDX_MSG&) {}, body};
        DecodeReply(reply, msg, context);
    }
    // Codes are comma-separated with a market suffix, as in "600489SH,000630SZ". The returned
    // reference is a member that the next call of the same kind overwrites, so copy it to keep it.
    const std::vector<TTDX_PKDAT>& snapshot(const std::string& codes, int second) {
        snapshots.clear();
        decode(Frame_PK(codes, directories), {CMD_PKDAT, codes, 0, 0, 0}, second);
        return snapshots;
    }
    // Asks for today's minute lines with a start of 0.
    const std::vector<TTDX_MIN>& minuteLines(const Security& s, int second) {
        minutes.clear();
        decode(Frame_MINS(s.code, s.market, 0), {CMD_MINS, s.code, static_cast<std::uint32_t>(s.market), 0, 0},
               second);
        return minutes;
    }
    // Start counts back from the newest day line and count caps how many come back; see
    // DayLinesCountBackFromToday for worked windows.
    const std::vector<TTDX_DAYInfo>& dayLines(const Security& s, std::uint32_t start, std::uint32_t count, int second) {
        days.clear();
        decode(Frame_DAYS(s.code, s.market, start, count),
               {CMD_DAYS, s.code, static_cast<std::uint32_t>(s.market), start, count}, second);
        return days;
    }
    // Start counts back from the newest trade in the same way; see
    // TickWindowsCountBackFromTheNewest.
    const std::vector<TTDX_DEALInfo>& ticks(const Security& s, std::uint32_t start, std::uint32_t count, int second) {
        deals.clear();
        decode(Frame_DEALS(s.code, s.market, start, count),
               {CMD_DEALS, s.code, static_cast<std::uint32_t>(s.market), start, count}, second);
        return deals;
    }
};

}  // namespace

// Checks every non-index security's trades: they run from the auction second to the close, stay
// sorted, lie within the price limits of the previous close, and are counted by order class and
// side across both markets.
TEST(TradingDay, TradesStayInsideTheSessionsAndTheLimits) {
    int classes[4] = {0, 0, 0, 0};
    int sides[3] = {0, 0, 0};
    for (int m = 0; m < 2; ++m) {
        for (const Security& s : market().securities(m)) {
            if (s.kind == SecurityKind::Index) {
                EXPECT_TRUE(s.trades.empty());
                continue;
            }
            // Indices carry no trades of their own; every other security must have at least one,
            // or the front and back checks below would read an empty vector.
            ASSERT_FALSE(s.trades.empty()) << s.code;
            EXPECT_EQ(s.trades.front().second, session::kAuction) << s.code;
            EXPECT_EQ(s.trades.back().second, session::kClose) << s.code;
            int ownClasses[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < s.trades.size(); ++i) {
                const Trade& t = s.trades[i];
                ASSERT_TRUE(inSession(t.second)) << s.code << ' ' << t.second;
                // The i == 0 test comes first, so the first trade never reads index -1.
                ASSERT_TRUE(i == 0 || s.trades[i - 1].second <= t.second) << s.code;
                ASSERT_GE(t.price, lowerLimit(s.prevClose)) << s.code;
                ASSERT_LE(t.price, upperLimit(s.prevClose)) << s.code;
                ASSERT_GE(t.volume, 1);
                // Only an upper bound is checked here; side also indexes sides[3] just below.
                ASSERT_LE(t.side, 2);
                ++ownClasses[orderClass(t)];
                ++sides[t.side];
            }
            for (int c = 0; c < 4; ++c) classes[c] += ownClasses[c];
            // Liquid securities must be busy enough to hit all four order classes. The codes named
            // at the end are the ones the reply tests below rely on.
            if (s.liquid) {
                EXPECT_GE(s.trades.size(), 5000u) << s.code;
                for (int c = 0; c < 4; ++c) EXPECT_GT(ownClasses[c], 0) << s.code << " class " << c;
            }
        }
    }
    for (int c = 0; c < 4; ++c) EXPECT_GT(classes[c], 10000) << "class " << c;
    for (int k = 0; k < 3; ++k) EXPECT_GT(sides[k], 10000) << "side " << k;
    for (const char* code : {"000001", "002155", "000630"}) EXPECT_TRUE(security(0, code).liquid);
    for (const char* code : {"600489", "600030", "600111"}) EXPECT_TRUE(security(1, code).liquid);
}

// Recomputes the running totals by hand up to 10:17 and compares them with stateAt. Side 1 counts
// as inner and side 0 as outer; side 2 goes to neither.
TEST(TradingDay, StateAddsUpTheTradesSoFar) {
    const Security& s = security(1, "600030");
    const int second = at(10, 17);
    const TapeState st = market().stateAt(s, second);
    std::int64_t volume = 0, inner = 0, outer = 0;
    std::int32_t high = 0, low = INT32_MAX;
    std::size_t n = 0;
    for (const Trade& t : s.trades) {
        // The break relies on the trades being sorted by second, which the test above checks.
        if (t.second > second) break;
        ++n;
        volume += t.volume;
        inner += t.side == 1 ? t.volume : 0;
        outer += t.side == 0 ? t.volume : 0;
        high = std::max(high, t.price);
        low = std::min(low, t.price);
    }
    EXPECT_EQ(st.count, n);
    EXPECT_EQ(st.volume, volume);
    EXPECT_EQ(st.inner, inner);
    EXPECT_EQ(st.outer, outer);
    EXPECT_EQ(st.high, high);
    EXPECT_EQ(st.low, low);
    EXPECT_EQ(st.open, s.trades.front().price);
    // At 09:24 nothing has traded yet, for a stock and for the composite index alike.
    EXPECT_FALSE(market().stateAt(s, at(9, 24)).traded());
    EXPECT_FALSE(market().stateAt(security(1, "999999"), at(9, 24)).traded());
}

// For each index: a full day of checkpoints, a volume, more than 50 rising plus falling
// constituents, a high and low that bracket the open and the last price, and a close within 10% of
// the previous close.
TEST(TradingDay, IndicesFollowTheirConstituents) {
    for (const auto& [m, code] : {std::pair{1, "999999"}, {1, "000300"}, {0, "399001"}, {0, "399005"}, {0, "399006"}}) {
        const Security& index = security(m, code);
        ASSERT_EQ(index.checkpoints.size(), 241u) << code;
        const TapeState close = market().stateAt(index, Responder::kAfterClose);
        EXPECT_GT(close.volume, 0) << code;
        EXPECT_GT(close.up + close.down, 50) << code;
        EXPECT_LE(close.low, std::min(close.open, close.last)) << code;
        EXPECT_GE(close.high, std::max(close.open, close.last)) << code;
        EXPECT_NEAR(close.last, index.prevClose, index.prevClose * 0.1) << code;
    }
    // The composite holds every Shanghai stock: its volume is theirs.
    std::int64_t shanghai = 0;
    // Stocks only: other kinds listed in Shanghai are not part of the composite's volume. The
    // clock is 10:59:59.
    for (const Security& s : market().securities(1))
        if (s.kind == SecurityKind::Stock) shanghai += market().stateAt(s, at(11, 0) - 1).volume;
    EXPECT_EQ(market().stateAt(security(1, "999999"), at(11, 0) - 1).volume, shanghai);
}

// The history's last date is the day before today, and every bar is consistent. At 09:00 only the
// history is returned; from 09:30, once trading has started, today's bar is appended.
TEST(TradingDay, HistoryIsHalfAYearOfWeekdaysEndingAtThePreviousClose) {
    const auto& dates = market().historyDates();
    ASSERT_GE(dates.size(), 120u);
    EXPECT_EQ(dates.back(), 20261210u);
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    for (const auto& [m, code] : {std::pair{1, "600489"}, {1, "999999"}, {0, "159901"}}) {
        const Security& s = security(m, code);
        const auto days = market().daysAt(s, at(9, 0));
        ASSERT_EQ(days.size(), dates.size()) << code;
        EXPECT_EQ(days.back().close, s.prevClose) << code;
        for (const DayBar& b : days) {
            ASSERT_LE(b.low, std::min(b.open, b.close)) << code << ' ' << b.date;
            ASSERT_GE(b.high, std::max(b.open, b.close)) << code << ' ' << b.date;
            ASSERT_GT(b.low, 0);
        }
        // One more bar than the history once the security has traded today.
        EXPECT_EQ(market().daysAt(s, at(9, 30)).size(), dates.size() + 1) << "today, once traded";
    }
    struct Case {
        int date, count;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {20261214, 3, {20261209, 20261210, 20261211}},  // a Monday: the Friday before is the last day
        {20260101, 2, {20251230, 20251231}},
        {20240301, 2, {20240228, 20240229}},            // leap day
    };
    // tradingDaysBefore excludes the given date, skips weekends and returns the dates oldest
    // first: from Monday 20261214, Sunday and Saturday are skipped, leaving Friday 11, Thursday 10
    // and Wednesday 9.
    for (const Case& c : cases) EXPECT_EQ(tradingDaysBefore(c.date, c.count), c.expected) << c.date;
}

// At 14:30 a snapshot must match stateAt field by field. Prices go from hundredths to float yuan;
// the amount is compared unscaled.
TEST(Replies, SnapshotsAgreeWithTheTrades) {
    ClientDecoder client;
    const int second = at(14, 30);
    const auto& pk = client.snapshot("600489SH,000630SZ,159901SZ,999999SH,123456SZ", second);
    // 123456SZ is not in the directory, so four of the five codes come back.
    ASSERT_EQ(pk.size(), 4u) << "an unknown code is left out";
    for (const TTDX_PKDAT& r : pk) {
        // Each record is matched to its security by its market and its six-character code, so the
        // order of the reply does not matter.
        const Security& s = security(r.Market, std::string(FixedText(r.Code, 6)).c_str());
        const TapeState st = market().stateAt(s, second);
        const double unit = 100.0;
        EXPECT_FLOAT_EQ(r.Price, static_cast<float>(st.last / unit)) << s.code;
        EXPECT_FLOAT_EQ(r.PrevClose, static_cast<float>(s.prevClose / unit)) << s.code;
        EXPECT_FLOAT_EQ(r.Open, static_cast<float>(st.open / unit)) << s.code;
        EXPECT_FLOAT_EQ(r.High, static_cast<float>(st.high / unit)) << s.code;
        EXPECT_FLOAT_EQ(r.Low, static_cast<float>(st.low / unit)) << s.code;
        EXPECT_EQ(+r.Volume, st.volume) << s.code;
        EXPECT_FLOAT_EQ(r.Amount, static_cast<float>(st.amount)) << s.code;
        EXPECT_EQ(+r.InnerVolume, st.inner) << s.code;
        EXPECT_EQ(+r.OuterVolume, st.outer) << s.code;
        EXPECT_LT(+r.TailByte, 0x40);
        if (s.kind == SecurityKind::Index) {
            for (int k = 0; k < 5; ++k) EXPECT_TRUE(r.BidPrice[k] == 0 && r.AskPrice[k] == 0) << "no book";
            continue;
        }
        // Neutral trades, those of side 2, may make up at most a tenth of the volume.
        EXPECT_LE(+r.Volume, +r.InnerVolume + r.OuterVolume + r.Volume / 10) << "few neutral trades";
        EXPECT_LT(+r.BidPrice[0], +r.AskPrice[0]) << s.code;
        // Both sides of the book move strictly away from the middle: bids descend and asks ascend.
        // Volumes are checked on levels 1 to 4.
        for (int k = 1; k < 5; ++k) {
            EXPECT_LT(+r.BidPrice[k], +r.BidPrice[k - 1]) << s.code;
            EXPECT_GT(+r.AskPrice[k], +r.AskPrice[k - 1]) << s.code;
            EXPECT_GT(+r.BidVolume[k], 0);
            EXPECT_GT(+r.AskVolume[k], 0);
        }
        // The last price sits on one side of the spread, that of the last trade's side.
        EXPECT_TRUE(r.Price == r.BidPrice[0] || r.Price == r.AskPrice[0]) << s.code;
    }
    // Before the opening call only the previous close is known, and a reply holds 80 at most.
    const auto& early = client.snapshot("600489SH", at(9, 0));
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(+early[0].Price, 0.0f);
    EXPECT_EQ(+early[0].High, 0.0f);
    EXPECT_GT(+early[0].PrevClose, 0.0f);
    // Each entry is 9 characters (6 digits, "SH" and a comma), so the string stops growing at 900
    // characters, about 100 codes. That is more than kMaxSnapshots, so the reply must be cut to
    // that many.
    std::string many;
    for (const Security& s : market().securities(1))
        if (many.size() < 100 * 9) many += s.code + "SH,";
    EXPECT_EQ(client.snapshot(many, second).size(), Responder::kMaxSnapshots);
}

// The minute lines reach to the minute the clock is in: at 09:59:59 the first 30, nothing
// before the opening call, all 240 after the close.
TEST(Replies, MinuteLinesHoldTheMinutesBegunSoFar) {
    // At 09:59:59 three securities must each have 30 minute lines: a stock, 159902 and an index.
    ClientDecoder client;
    const int second = at(10, 0) - 1;
    for (const Security* s : {&security(0, "002155"), &security(0, "159902"), &security(0, "399001")}) {
        const auto& mins = client.minuteLines(*s, second);
        ASSERT_EQ(mins.size(), 30u) << s->code;
        const TapeState st = market().stateAt(*s, second);
        const bool index = s->kind == SecurityKind::Index;
        std::int64_t volume = 0;
        for (const TTDX_MIN& m : mins) volume += m.Volume;
        if (index) {
            // The tolerance allows each of the 30 minutes to be off by up to 100, because index
            // volumes are rounded to hundreds.
            EXPECT_NEAR(static_cast<double>(volume), st.volume, 100.0 * 30) << "sent in hundreds";
        } else {
            EXPECT_EQ(volume, st.volume) << s->code;
            // Amount / volume is yuan per lot, and dividing by 100 gives the average price per
            // share that the last minute line must carry.
            EXPECT_NEAR(mins[29].AvgPrice, st.amount / st.volume / 100.0, 0.0002) << s->code;
        }
    }
    const Security& stock = security(0, "002155");
    const struct {
        int second;
        std::size_t minutes;
    } clock[] = {{at(9, 0), 0}, {at(9, 25), 1}, {at(10, 0), 31}, {at(12, 0), 120}, {at(14, 30), 211}, {at(15, 30), 240}};
    for (const auto& c : clock) EXPECT_EQ(client.minuteLines(stock, c.second).size(), c.minutes) << c.second;
}

// With start 0, the window ends at today's bar, which is built from the trades so far at 14:30.
// Index 98, one before it, is the previous day closing at prevClose.
TEST(Replies, DayLinesCountBackFromToday) {
    ClientDecoder client;
    const int second = at(14, 30);
    const Security& s = security(1, "600111");
    const TapeState st = market().stateAt(s, second);
    const auto& days = client.dayLines(s, 0, 100, second);
    ASSERT_EQ(days.size(), 100u);
    EXPECT_EQ(+days.back().Date, 20261211u);
    EXPECT_FLOAT_EQ(days.back().Close, static_cast<float>(st.last / 100.0));
    EXPECT_EQ(+days.back().Volume, st.volume);
    EXPECT_FLOAT_EQ(days[98].Close, static_cast<float>(s.prevClose / 100.0));
    // Copied, because the later dayLines calls overwrite the vector the reference would point to.
    const std::vector<TTDX_DAYInfo> yesterday = client.dayLines(s, 1, 5, second);
    ASSERT_EQ(yesterday.size(), 5u);
    EXPECT_EQ(+yesterday.back().Date, 20261210u);
    // Asking for 2000 gives the reply cap of 800.
    EXPECT_EQ(client.dayLines(s, 0, 2000, second).size(), 800u) << "800 at most in a reply";
    // Ten years back: the oldest window ends at the first day of the history.
    const std::size_t all = market().historyDates().size() + 1;
    const auto& oldest = client.dayLines(s, static_cast<std::uint32_t>(all - 5), 100, second);
    ASSERT_EQ(oldest.size(), 5u);
    EXPECT_EQ(+oldest.front().Date, market().historyDates().front());
    EXPECT_LT(market().historyDates().front(), 20170101u);
    // Index lines carry the rising and falling counts the directory flags them for.
    const auto& index = client.dayLines(security(0, "399006"), 0, 3, second);
    ASSERT_EQ(index.size(), 3u);
    // ExtraA and ExtraB are the index-only fields; their sum being positive means the counts are
    // filled in.
    EXPECT_GT(+index.back().ExtraA + index.back().ExtraB, 0);
}

// Three windows counted back from the newest trade, (4000, 6000), (2000, 4000) and (0, 2000), each
// return 2000 trades. Concatenated oldest window first, they give the last 6000 trades in order.
TEST(Replies, TickWindowsCountBackFromTheNewest) {
    ClientDecoder client;
    const int second = at(14, 30);
    const Security& s = security(1, "600489");
    const auto done = market().tradesUntil(s, second);
    ASSERT_GT(done.size(), 6000u);
    std::vector<TTDX_DEALInfo> latest;
    for (const auto& [start, count] : {std::pair{4000u, 6000u}, {2000u, 4000u}, {0u, 2000u}}) {
        const auto& part = client.ticks(s, start, count, second);
        ASSERT_EQ(part.size(), 2000u);
        latest.insert(latest.end(), part.begin(), part.end());
    }
    for (std::size_t i = 0; i < latest.size(); ++i) {
        const Trade& t = done[done.size() - 6000 + i];
        // Ticks carry the minute of the day (second / 60) and the price times 10.
        ASSERT_EQ(+latest[i].Time, t.second / 60) << i;
        ASSERT_EQ(+latest[i].Price, t.price * 10) << i;
        ASSERT_EQ(+latest[i].Volume, t.volume) << i;
        ASSERT_EQ(+latest[i].Num, t.num) << i;
        ASSERT_EQ(+latest[i].Side, t.side) << i;
    }
    // Before the auction there are no trades; a window starting 5 from the oldest trade holds only
    // those 5; an index has none at all.
    EXPECT_EQ(client.ticks(s, 0, 10, at(9, 24)).size(), 0u);
    EXPECT_EQ(client.ticks(s, static_cast<std::uint32_t>(done.size()) - 5, 2000, second).size(), 5u);
    EXPECT_EQ(client.ticks(security(1, "999999"), 0, 2000, second).size(), 0u) << "an index has no trades";
}

TEST(Replies, ToolsForTheRealServersAreAnswered) {
    const Responder r(market());
    // The frame is 0x0C, five filler bytes, then the body length written twice as low byte
    // followed by zero, which fits bodies under 256 bytes only, then the body.
    const auto frameFor = [](Bytes body) {
        Bytes f{0x0C, 0x01, 0x02, 0x03, 0x04, 0x05};
        for (int k = 0; k < 2; ++k) f.insert(f.end(), {static_cast<std::uint8_t>(body.size()), 0});
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    // The reply header's bytes 14 and 15 hold a 16-bit little-endian length.
    const auto unpackedLength = [](const Bytes& reply) { return reply[14] | (reply[15] << 8); };
    EXPECT_GE(unpackedLength(r.reply(frameFor({0x0d, 0x00, 0x01}))), 1);
    EXPECT_GT(unpackedLength(r.reply(frameFor({0xdb, 0x0f, 0x01}))), 2);
    // A command the responder does not handle gets a frame with a two-byte zero body, not silence.
    EXPECT_EQ(r.reply(frameFor({0x34, 0x12})), Responder::frame(frameFor({0x34, 0x12}), {0, 0}));

    // 1325: the day request with ten more bytes, its volumes as float32.
    const Security& s = security(1, "600489");
    // Code length and the code, then four 16-bit little-endian words with period first, then zero
    // padding to 28 bytes. Periods 4 and 9 are answered with day lines and 5 is not.
    const auto dayRequest = [&](std::uint16_t period) {
        Bytes body{0x2d, 0x05, 1, 0};
        body.insert(body.end(), s.code.begin(), s.code.end());
        for (const std::uint16_t w : {period, std::uint16_t{1}, std::uint16_t{0}, std::uint16_t{2}})
            body.insert(body.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
        body.resize(28, 0);
        return frameFor(body);
    };
    for (const std::uint16_t period : {4, 9}) {
        const Bytes reply = r.reply(dayRequest(period));
        ASSERT_EQ(reply[4], 0x0C) << "short enough to go plain";
        // The body follows the 16-byte header, and its leading 16-bit count must be 2.
        const std::span<const std::uint8_t> body(reply.data() + 16, reply.size() - 16);
        ASSERT_EQ(body[0], 2);
        std::size_t pos = 2 + 4;  // the count, then the first record's date
        double ignored;
        // The four packed prices vary in width; BufToDouble returns the bytes each one takes, so
        // pos walks past them to the float32 volume.
        for (int k = 0; k < 4; ++k) pos += BufToDouble(ignored, body.data() + pos, body.size() - pos);
        float volume;
        std::memcpy(&volume, body.data() + pos, 4);
        // The first record's volume is that of the last history day, the bar just before today's.
        EXPECT_EQ(volume, static_cast<float>(market().daysAt(s, Responder::kAfterClose)[market().historyDates().size() - 1].volume));
    }
    EXPECT_EQ(r.reply(dayRequest(5)), Responder::frame(dayRequest(5), {0, 0})) << "only day lines";
}

// Any day's trades, today's and those of a day ten years back alike, add up to the day line
// the server gives for that day, to the lot and to the yuan; fitting them to it spreads
// the change over the day instead of piling it on a few trades.
TEST(SyntheticMarket_, EveryDaysTradesAddUpToItsDayLine) {
    // Samples every 37th security of each market, skips indices, and checks the first, middle,
    // previous and today's day. For each, the trades of that day, summed by barOfTrades, must
    // reproduce the day line exactly.
    const SyntheticMarket& m = market();
    const std::size_t all = m.historyDates().size() + 1;
    int checked = 0;
    double largestShare = 0;
    for (int market = 0; market < 2; ++market)
        for (std::size_t i = 0; i < m.securities(market).size(); i += 37) {
            const Security& s = m.securities(market)[i];
            if (s.kind == SecurityKind::Index) continue;
            // all - 1 is today, whose trades come from the market's own date; every other day's
            // trades come from the history date at that index.
            for (const std::size_t day : {std::size_t{0}, all / 2, all - 2, all - 1}) {
                const DayBar line = m.daysAt(s, Responder::kAfterClose, day, day + 1).at(0);
                const std::vector<Trade> trades = day == all - 1 ? m.tradesOn(s, static_cast<std::uint32_t>(m.date()))
                                                                  : m.tradesOn(s, m.historyDates()[day]);
                const DayBar sum = barOfTrades(line.date, trades);
                ASSERT_EQ(std::tie(sum.open, sum.high, sum.low, sum.close, sum.volume),
                          std::tie(line.open, line.high, line.low, line.close, line.volume))
                    << s.code << " " << line.date;
                ASSERT_EQ(sum.amount, line.amount) << s.code << " " << line.date;
                // Only liquid stocks are held to the one-fiftieth bound, since a thin stock's day
                // may consist of a few trades.
                if (s.liquid)
                    for (const Trade& t : trades) largestShare = std::max(largestShare, double(t.volume) / double(sum.volume));
                ++checked;
            }
        }
    // Guards against a sampling that skips nearly everything and passes vacuously.
    EXPECT_GT(checked, 400);
    EXPECT_LT(largestShare, 0.02) << "no trade of a busy stock holds a fiftieth of its day";
}
