// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "../support/ReplyFrames.h"
#include "PackedNumbers.h"
#include "QuoteProtocol.h"

namespace {

// Drops the 10-byte header. Every frame here is that header followed by the body, and the body
// length is written twice in it, at bytes 6-7 and at bytes 8-9, as the loop at the end of the
// first test checks.
Bytes bodyOf(const Frame& f) { return Bytes(f.begin() + 10, f.end()); }

// Owns everything DecodeReply reads or changes through a ReplyContext, and counts the callbacks so
// tests can see what was delivered. The lambdas capture this, so a Decoding must stay where it was
// built and never be copied or moved.
struct Decoding {
    MarketDirectories directories;
    // Kept between decode calls, so several directory replies add up. Setting an entry back to 0
    // makes the next INITMARKET reply rebuild that market from position 0.
    std::uint32_t stockCount[2] = {0, 0};
    TDXDecodeEvents events;
    std::vector<TTDX_MSG> queued;
    Bytes area = Bytes(kBodyCapacity);
    // The counts start at -1 so a test can tell a callback that never fired from one that reported
    // zero records.
    int initCount = -1, initEvents = 0, dealsEvents = 0, dealsCount = -1;
    std::string dayCode, dayName;

    Decoding() {
        events.OnDecodePacket_INITMARKET = [this](std::span<const TTDX_STOCKINFO> data, std::uint8_t, int count) {
            ++initEvents;
            initCount = count;
            // Each delivery callback also checks that the span's size equals the count argument it
            // is given.
            EXPECT_EQ(data.size(), static_cast<std::size_t>(count));
        };
        events.OnDecodePacket_DEALS = [this](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> d, int, int count) {
            ++dealsEvents;
            dealsCount = count;
            EXPECT_EQ(d.size(), static_cast<std::size_t>(count));
        };
        events.OnDecodePacket_DAYS = [this](TCallBackStockInfo& info, std::span<const TTDX_DAYInfo>, int, int) {
            // Code and Name are fixed-width fields, so FixedText with their widths of 6 and 8
            // turns them into strings the day test can compare.
            dayCode = std::string(FixedText(info.Code, 6));
            dayName = std::string(FixedText(info.Name, 8));
        };
    }
    // Copied from ctx.whole after each decode. It stays true until a decode reports a damaged or
    // partial body.
    bool whole = true;
    int decode(const Bytes& frame, const TTDX_MSG& cur) {
        // A new context is built for every call, so only the members (directories, stockCount,
        // area, queued) carry state across replies. Any follow-up request DecodeReply asks for is
        // appended to queued.
        ReplyContext ctx{directories, stockCount, events, [this](const TTDX_MSG& m) { queued.push_back(m); }, area};
        const int result = DecodeReply(frame, cur, ctx);
        whole = ctx.whole;
        return result;
    }
};

// Fields in order: command, code, market, start position, count. For example, the follow-up after
// a first full batch is the same message with start 1000.
const TTDX_MSG kInit0{CMD_INITMARKET, "", 0, 0, 0};

}  // namespace

TEST(RequestFrames, LayoutsAndLengths) {
    // The body is the command bytes, then market 1, then 2000 as a little-endian 16-bit value
    // (0x07D0 gives D0 07).
    EXPECT_EQ(bodyOf(Frame_INITMARKET(1, 2000)), (Bytes{0x50, 0x04, 0x01, 0x00, 0xD0, 0x07}));
    const Frame init = Frame_INITMARKET(0, 0);
    // The header ends with 6,0,6,0: the 6-byte body length, written twice.
    EXPECT_EQ(Bytes(init.begin(), init.begin() + 10), (Bytes{0x0C, 0x09, 0x18, 0x6D, 0x00, 0x01, 6, 0, 6, 0}));

    const Frame days = Frame_DAYS("999999SH", 1, 0, 100);
    EXPECT_EQ(days.size(), 10u + 18);
    // Only the six digits of "999999SH" are sent; the suffix is not. The last two bytes hold the
    // count of 100.
    EXPECT_EQ(bodyOf(days), (Bytes{0x2C, 0x05, 1, 0, '9', '9', '9', '9', '9', '9', 4, 0, 1, 0, 0, 0, 100, 0}));
    EXPECT_EQ(bodyOf(Frame_MINS("399001SZ", 0, 0)),
              (Bytes{0x1D, 0x05, 0, 0, '3', '9', '9', '0', '0', '1', 0, 0, 0, 0}));
    EXPECT_EQ(bodyOf(Frame_DEALS("0006", 0, 4000, 6000)),
              (Bytes{0xC5, 0x0F, 0, 0, '0', '0', '0', '6', 0, 0, 0xA0, 0x0F, 0x70, 0x17}));
    // For any request, both header length fields agree, and the frame size is 10 plus that length.
    for (const Frame& f : {Frame_INITMARKET(0, 0), days, Frame_DEALS("000001", 0, 0, 2000)}) {
        EXPECT_EQ(f[6], f[8]);
        EXPECT_EQ(f[7], f[9]);
        EXPECT_EQ(f.size(), 10u + (f[6] | (f[7] << 8)));
    }
}

TEST(RequestFrames, SnapshotSuffixesAndDroppedPieces) {
    MarketDirectories dirs;
    const Frame two = Frame_PK("600030SH,000630sz", dirs);
    // The body is 12 fixed bytes plus 7 bytes per code (one market byte and six digits). Two codes
    // give 12 + 14 = 26. The suffix sets the market and may be lower case: SH gives 1, sz gives 0.
    EXPECT_EQ(two[6], 12 + 14);
    EXPECT_EQ(bodyOf(two), (Bytes{0x3E, 0x05, 0x50, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, '6', '0', '0', '0', '3', '0', 0,
                                  '0', '0', '0', '6', '3', '0'}));
    // The five-digit piece and the empty piece after the comma are both dropped. The code count at
    // frame byte 20 (body byte 10) is then 0, and the body is just its 12 fixed bytes.
    const Frame none = Frame_PK("00001,", dirs);
    EXPECT_EQ(none.size(), 22u);
    EXPECT_EQ(none[6], 12);
    EXPECT_EQ(none[20], 0);

    const TTDX_STOCKINFO r = stockRecord(111);  // 600111 in Shanghai
    // Codes with no suffix take their market from the directories. 600111 is found in market 1.
    // 600112 is found nowhere, so its market byte, at body offset 12 + 7 = 19, holds 255.
    dirs.assign(1, 0, {&r, 1});
    const Frame looked = Frame_PK("600111,600112", dirs);
    EXPECT_EQ(looked[10 + 12], 1);
    EXPECT_EQ(looked[10 + 19], 255);
}

TEST(ReplyDecoding, DirectoryInBatchesOfAThousand) {
    Decoding d;
    // A full batch of 1000 fires no event. Instead it queues the same request moved on to start
    // 1000.
    EXPECT_EQ(d.decode(replyFrame(directoryBody(0, 1000), true), kInit0), 1104);
    ASSERT_EQ(d.queued.size(), 1u);
    EXPECT_EQ(d.queued[0], (TTDX_MSG{CMD_INITMARKET, "", 0, 1000, 0}));
    EXPECT_EQ(d.initEvents, 0);
    // The next batch has only 437 records, which ends the directory. One event reports the total
    // of 1000 + 437 = 1437.
    d.decode(replyFrame(directoryBody(1000, 437)), {CMD_INITMARKET, "", 0, 1000, 0});
    EXPECT_EQ(d.initEvents, 1);
    EXPECT_EQ(d.initCount, 1437);
    EXPECT_EQ(d.directories.FindMarket("601436", ""), 0);

    // A new initialisation rebuilds from position 0.
    d.stockCount[0] = 0;
    // After the reset, a reply with 3 records replaces the old 1437 rather than adding to them.
    d.decode(replyFrame(directoryBody(5, 3)), kInit0);
    EXPECT_EQ(d.directories.market(0).size(), 3u);
    EXPECT_EQ(d.initCount, 3);
}

TEST(ReplyDecoding, CountOnlyReplyCompletesTheDirectory) {
    // After a full batch, a last reply that holds only a zero count, or nothing at all, still ends
    // the directory at 1000 and returns -1.
    for (const Bytes& last : {Bytes{0, 0}, Bytes{}}) {
        Decoding d;
        d.decode(replyFrame(directoryBody(0, 1000)), kInit0);
        EXPECT_EQ(d.decode(replyFrame(last), {CMD_INITMARKET, "", 0, 1000, 0}), -1);
        EXPECT_EQ(d.initEvents, 1);
        EXPECT_EQ(d.initCount, 1000);
    }
    Decoding other;  // other commands keep the short-body rule
    // For DEALS, a two-byte body returns -1 and fires no event.
    EXPECT_EQ(other.decode(replyFrame({0, 0}), {CMD_DEALS, "000001", 0, 0, 2000}), -1);
    EXPECT_EQ(other.dealsEvents, 0);
}

TEST(ReplyDecoding, EmptyAndShortBodies) {
    Decoding d;
    // Three bytes are enough to count as an answer: the DEALS event fires with 0 trades.
    EXPECT_EQ(d.decode(replyFrame({0, 0, 0}), {CMD_DEALS, "000001", 0, 0, 2000}), 4037);
    EXPECT_EQ(d.dealsEvents, 1);
    EXPECT_EQ(d.dealsCount, 0);

    EXPECT_TRUE(d.whole) << "an empty answer is a whole one";

    // Count 3 but one whole trade: damaged, and no tick of it is delivered (a sum of part
    // of a reply would be wrong).
    Bytes body{3, 0, 0x3A, 0x02, 0x81, 0x10, 0x05, 0x01, 0x00, 0x00, 0x3B, 0x02};
    d.decode(replyFrame(body), {CMD_DEALS, "000001", 0, 0, 2000});
    EXPECT_FALSE(d.whole);
    EXPECT_EQ(d.dealsEvents, 1);

    // Flag clear: copied, not inflated, even when the two lengths differ.
    Bytes frame = replyFrame({1, 0, 0x3A, 0x02, 0x81, 0x10, 0x05, 0x01, 0x00, 0x00});
    // dealsCount of 1 shows the raw body was read as it stands.
    frame[14] = 0x20;  // claims 32 unpacked bytes
    d.decode(frame, {CMD_DEALS, "000001", 0, 0, 2000});
    EXPECT_TRUE(d.whole);
    EXPECT_EQ(d.dealsCount, 1);

    // A corrupt compressed body decodes nothing but still answers the command.
    Bytes bad = replyFrame(directoryBody(0, 10), true);
    // Flips one byte of the compressed reply. The return value matches the undamaged case, but no
    // directory event fires and whole is false.
    bad[20] ^= 0xFF;
    const int before = d.initEvents;
    EXPECT_EQ(d.decode(bad, kInit0), 1104);
    EXPECT_EQ(d.initEvents, before);
    EXPECT_FALSE(d.whole);
}

TEST(ReplyDecoding, DayReplyNamesTheStockFromTheDirectory) {
    Decoding d;
    TTDX_STOCKINFO index{};
    std::memcpy(index.Code, "999999", 6);
    std::memcpy(index.Name, "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", 8);
    // The reply body is empty, so the code and name the callback sees come from this directory
    // record for market 1. The name bytes are compared raw, with no conversion.
    d.directories.assign(1, 0, {&index, 1});
    d.decode(replyFrame({0, 0, 0}), {CMD_DAYS, "999999SH", 1, 0, 100});
    EXPECT_EQ(d.dayCode, "999999");
    EXPECT_EQ(d.dayName, "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD");
    // The decoder records the requested code and market as the current day stock.
    EXPECT_EQ(d.directories.CurDayCode, "999999");
    EXPECT_EQ(d.directories.CurDayMarket, 1);
}

TEST(RequestFrames, HistoryTicksAndMinutesOfADate) {
    const Frame ticks = Frame_HISTORY_DEALS("000001SZ", 0, 20261211, 2000, 2000);
    // History requests use header bytes different from those of the live requests above.
    EXPECT_EQ(Bytes(ticks.begin(), ticks.begin() + 10), (Bytes{0x0C, 0x01, 0x30, 0x01, 0x00, 0x01, 18, 0, 18, 0}));
    // After the command come the date 20261211 as a 4-byte little-endian value (0x0135295B), the
    // market as 16 bits, the six digits, then start 2000 and count 2000.
    EXPECT_EQ(bodyOf(ticks), (Bytes{0xB5, 0x0F, 0x5B, 0x29, 0x35, 0x01, 0, 0, '0', '0', '0', '0', '0', '1', 0xD0, 0x07,
                                    0xD0, 0x07}));
    const Frame minutes = Frame_HISTORY_MINS("600489SH", 1, 20160104);
    EXPECT_EQ(Bytes(minutes.begin(), minutes.begin() + 10), (Bytes{0x0C, 0x01, 0x30, 0x00, 0x01, 0x01, 13, 0, 13, 0}));
    // Here the market is a single byte, so the body is 13 bytes long.
    EXPECT_EQ(bodyOf(minutes), (Bytes{0xB4, 0x0F, 0x68, 0x9E, 0x33, 0x01, 1, '6', '0', '0', '4', '8', '9'}));
}

// A past day's ticks and minutes from hand-built bodies: the count, four bytes, then the
// records, prices as running deltas in 0.01 yuan.
TEST(ReplyDecoding, HistoryTicksAndMinutes) {
    struct Tick {
        int minute, priceStep, volume, side;
    };
    // Builds a body from a 16-bit count, four filler bytes, and then per trade: the minute as 16
    // bits, the packed price step, volume and side, and a packed 0. The count is a separate
    // argument, so a body can claim more trades than it holds.
    const auto ticksBody = [](const std::vector<Tick>& ticks, int count) {
        Bytes b;
        putU16(b, static_cast<unsigned>(count));
        b.insert(b.end(), {0, 0, 0, 0});
        for (const Tick& t : ticks) {
            putU16(b, static_cast<unsigned>(t.minute));
            AppendPacked(b, t.priceStep);
            AppendPacked(b, t.volume);
            AppendPacked(b, t.side);
            AppendPacked(b, 0);
        }
        return b;
    };
    std::vector<Tick> many;
    // Builds 2000 trades, 20 per minute from minute 570. The price starts at 1025 and then steps
    // +3, -3 in turn. Decoded prices are in 0.001 yuan, so they go 10250, 10280, 10250.
    for (int i = 0; i < 2000; ++i) many.push_back({570 + i / 20, i == 0 ? 1025 : (i % 2 ? 3 : -3), 1 + i % 500, i % 3});
    const struct {
        const char* what;
        Bytes body;
        bool whole;
        std::vector<std::int32_t> prices;  // of the first trades, 0.001 yuan
        std::size_t count;
    } cases[] = {
        {"empty", ticksBody({}, 0), true, {}, 0},
        {"count only", Bytes{0, 0}, false, {}, 0},
        {"one trade", ticksBody({{570, 1025, 300, 1}}, 1), true, {10250}, 1},
        {"negative deltas", ticksBody({{570, 1025, 1, 0}, {571, -25, 2, 1}, {571, -1000, 3, 2}}, 3), true, {10250, 10000, 0}, 3},
        {"2,000 trades", ticksBody(many, 2000), true, {10250, 10280, 10250}, 2000},
        {"fewer than counted", ticksBody({{570, 1025, 1, 0}}, 2), false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Decoding d;
        std::vector<TTDX_DEALInfo> got;
        std::uint32_t date = 0;
        d.events.OnDecodePacket_HISTORY_DEALS = [&](TCallBackStockInfo&, std::span<const TTDX_DEALInfo> data, std::uint32_t day,
                                                    int) {
            got.assign(data.begin(), data.end());
            date = day;
        };
        TTDX_MSG request{CMD_HISTORY_DEALS, "000001SZ", 0, 0, 2000};
        request.Date = 20261211;
        // Only bodies with more than 100 trades are sent compressed, so the 2000-trade case also
        // goes through decompression.
        d.decode(replyFrame(c.body, c.count > 100), request);
        EXPECT_EQ(got.size(), c.count);
        if (c.count > 0) {
            EXPECT_TRUE(d.whole);
            EXPECT_EQ(date, 20261211u);
            for (std::size_t i = 0; i < c.prices.size(); ++i) EXPECT_EQ(+got[i].Price, c.prices[i]) << i;
            EXPECT_EQ(+got[0].Time, 570);
            EXPECT_EQ(+got.back().Num, 0) << "history ticks carry no order count";
            // Side is i % 3 of the last trade: 1999 % 3 = 1 for the large case, and 2 for the
            // three-trade case.
            EXPECT_EQ(+got.back().Side, c.count == 2000 ? 1999 % 3 : c.count == 3 ? 2 : 1);
        } else if (c.body.size() > 2) {
            EXPECT_EQ(d.whole, c.whole);
        }
    }

    // Minutes: price delta, a number of no use, volume; an index's volume in hundreds.
    Bytes minutes;
    // Each minute holds a price delta, a packed 7 that the decoder skips, and the volume.
    putU16(minutes, 3);
    minutes.insert(minutes.end(), {0, 0, 0, 0});
    for (const auto& [step, volume] : {std::pair{1025, 300}, {-5, 100}, {10, 0}}) {
        AppendPacked(minutes, step);
        AppendPacked(minutes, 7);
        AppendPacked(minutes, volume);
    }
    for (const char* code : {"600489SH", "999999SH"}) {
        Decoding d;
        std::vector<TTDX_MIN> got;
        d.events.OnDecodePacket_HISTORY_MINS = [&](TCallBackStockInfo&, std::span<const TTDX_MIN> data, std::uint32_t) {
            got.assign(data.begin(), data.end());
        };
        TTDX_MSG request{CMD_HISTORY_MINS, code, 1, 0, 0};
        request.Date = 20160104;
        d.decode(replyFrame(minutes), request);
        ASSERT_EQ(got.size(), 3u) << code;
        // Prices add up from 1025: 1025 - 5 = 1020 gives 10.20, and 1020 + 10 = 1030 gives 10.30.
        EXPECT_FLOAT_EQ(got[1].Price, 10.20f);
        EXPECT_FLOAT_EQ(got[2].Price, 10.30f);
        const bool index = code[0] == '9';
        // A code starting with 9 is an index here, and its volume of 300 is reported as 30000.
        EXPECT_EQ(+got[0].Volume, index ? 30000 : 300);
        EXPECT_FLOAT_EQ(got[1].AvgPrice, static_cast<float>((10.25 * 300 + 10.20 * 100) / 400)) << "volume-weighted";
    }
}
