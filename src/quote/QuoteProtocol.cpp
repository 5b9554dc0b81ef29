// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuoteProtocol.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// Indexed by market number: 0 is "SZ", 1 is "SH".
const char* const MarketSuffix[2] = {"SZ", "SH"};

namespace {

// A snapshot request's 16-bit body length holds at most this many entries.
constexpr std::size_t kMaxSnapshotEntries = (0xFFFF - 12) / 7;

// Builds a request as 0x0C, five constant bytes, then the body length written twice, then fields
// little-endian. The bodyLength given must equal the bytes appended afterwards: Frame_INITMARKET's
// 6 is u16 command, u16 market, u16 start.
class FrameWriter {
public:
    FrameWriter(std::initializer_list<std::uint8_t> constants, std::size_t bodyLength) {
        m_frame.push_back(0x0C);
        for (std::uint8_t c : constants) m_frame.push_back(c);
        // Only the low 16 bits are written; Frame_PK caps its entries so 12 + 7 × entries stays
        // within 0xFFFF.
        u16(static_cast<std::uint16_t>(bodyLength));
        u16(static_cast<std::uint16_t>(bodyLength));
    }
    FrameWriter& u8(std::uint8_t v) {
        m_frame.push_back(v);
        return *this;
    }
    // Low byte first: u16(0x1234) writes 0x34 then 0x12; bits above 16 are dropped.
    FrameWriter& u16(std::uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Low half first, each half again low byte first.
    FrameWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // char[6]: the first six characters, zero-padded.
    FrameWriter& code6(std::string_view code) {
        // A longer code is cut to six characters; a shorter one is padded with zero bytes.
        for (std::size_t i = 0; i < 6; ++i) u8(i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0);
        return *this;
    }
    // Moves the frame out, so each writer yields one frame.
    Frame take() { return std::move(m_frame); }

private:
    Frame m_frame;
};

// Little-endian; the caller keeps at + 1 inside the span.
std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Folds only ASCII a–z; every other byte must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

TCallBackStockInfo stockInfo(std::string_view code6, std::uint32_t market, const MarketDirectories& directories) {
    // Zero-initialised, so a short code or name leaves zero padding; a full six-byte code or
    // eight-byte name has no terminator.
    TCallBackStockInfo info{};
    if (!code6.empty()) std::memcpy(info.Code, code6.data(), std::min<std::size_t>(code6.size(), 6));
    const std::string_view name = directories.StockNameGbk(code6, static_cast<int>(market));
    if (!name.empty()) std::memcpy(info.Name, name.data(), std::min<std::size_t>(name.size(), 8));
    info.Market = static_cast<std::int16_t>(market);
    return info;
}

// Books one directory batch; true when the market's directory is complete.
void bookDirectoryBatch(std::span<const std::uint8_t> records, std::size_t n, std::uint32_t m, ReplyContext& ctx) {
    // The batch takes the smaller of the reply's count and the whole records the bytes hold, so a
    // short body books fewer records than its count claims.
    std::vector<TTDX_STOCKINFO> batch(std::min(n, records.size() / sizeof(TTDX_STOCKINFO)));
    if (!batch.empty()) std::memcpy(batch.data(), records.data(), batch.size() * sizeof(TTDX_STOCKINFO));
    // Batches are placed at the market's running count, so they must arrive in order.
    ctx.directories.assign(static_cast<int>(m), ctx.StockCount[m], batch);
    ctx.StockCount[m] += static_cast<std::uint32_t>(batch.size());
    // A full batch of 1000 asks for the next one from the new count (after two full batches, start
    // 2000). A shorter or empty batch completes the directory and reports the total count.
    if (batch.size() == kDirectoryBatch) {
        if (ctx.addMsg) ctx.addMsg(TTDX_MSG{CMD_INITMARKET, "", m, ctx.StockCount[m], 0});
    } else if (ctx.events.OnDecodePacket_INITMARKET) {
        ctx.events.OnDecodePacket_INITMARKET(ctx.directories.market(static_cast<int>(m)), static_cast<std::uint8_t>(m),
                                             static_cast<int>(ctx.StockCount[m]));
    }
}

}  // namespace

// True for exactly the seven CMD_ values.
bool IsKnownCommand(std::uint32_t command) {
    switch (command) {
        case CMD_INITMARKET:
        case CMD_MINS:
        case CMD_DAYS:
        case CMD_PKDAT:
        case CMD_DEALS:
        case CMD_HISTORY_MINS:
        case CMD_HISTORY_DEALS:
            return true;
        default:
            return false;
    }
}

FrameRead ReadReplyFrame(const ReadExactlyFn& read, std::uint8_t (&header)[kReplyHeaderSize],
                         std::span<std::uint8_t> body, std::size_t& length) {
    // length stays 0 on every result but Complete.
    length = 0;
    if (!read(header, kReplyHeaderSize)) return FrameRead::Ended;
    std::uint32_t magic = 0;
    // The magic is compared in host byte order; the length at offset 12 is read little-endian.
    std::memcpy(&magic, header, 4);
    if (magic != kReplyMagic) return FrameRead::WrongMagic;
    const std::size_t size = u16At(header, 12);
    // A body longer than the buffer is reported as Ended without being read.
    if (size > body.size() || !read(body.data(), size)) return FrameRead::Ended;
    length = size;
    return FrameRead::Complete;
}

Frame Frame_INITMARKET(std::uint32_t market, std::uint32_t start) {
    return FrameWriter({0x09, 0x18, 0x6D, 0x00, 0x01}, 6).u16(CMD_INITMARKET).u16(market).u16(start).take();
}

Frame Frame_MINS(std::string_view code, std::uint32_t market, std::uint32_t day) {
    // Body of 14: command 2, market 1, zero 1, code 6, day 4.
    return FrameWriter({0x1B, 0x08, 0x00, 0x01, 0x01}, 14)
        .u16(CMD_MINS).u8(static_cast<std::uint8_t>(market)).u8(0).code6(code).u32(day).take();
}

Frame Frame_DAYS(std::string_view code, std::uint32_t market, std::uint32_t start, std::uint32_t count) {
    // Body of 18: command 2, market 1, zero 1, code 6, then 4, 1, start and count at 2 each.
    return FrameWriter({0x01, 0x08, 0x64, 0x01, 0x01}, 18)
        .u16(CMD_DAYS).u8(static_cast<std::uint8_t>(market)).u8(0).code6(code)
        .u16(4).u16(1).u16(start).u16(count).take();
}

Frame Frame_DEALS(std::string_view code, std::uint32_t market, std::uint32_t start, std::uint32_t count) {
    // Body of 14: command 2, market 1, zero 1, code 6, start 2, count 2.
    return FrameWriter({0x06, 0x08, 0x00, 0x01, 0x01}, 14)
        .u16(CMD_DEALS).u8(static_cast<std::uint8_t>(market)).u8(0).code6(code).u16(start).u16(count).take();
}

Frame Frame_HISTORY_DEALS(std::string_view code, std::uint32_t market, std::uint32_t date, std::uint32_t start,
                          std::uint32_t count) {
    // Body of 18: command 2, date 4, market 2 (16-bit here), code 6, start 2, count 2.
    return FrameWriter({0x01, 0x30, 0x01, 0x00, 0x01}, 18)
        .u16(CMD_HISTORY_DEALS).u32(date).u16(market).code6(code).u16(start).u16(count).take();
}

Frame Frame_HISTORY_MINS(std::string_view code, std::uint32_t market, std::uint32_t date) {
    // Body of 13: command 2, date 4, market 1, code 6.
    return FrameWriter({0x01, 0x30, 0x00, 0x01, 0x01}, 13)
        .u16(CMD_HISTORY_MINS).u32(date).u8(static_cast<std::uint8_t>(market)).code6(code).take();
}

Frame Frame_PK(std::string_view codes, const MarketDirectories& directories) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t comma = codes.find(',', from);
        // With no comma left, npos as the length takes the rest of the string.
        const std::string_view piece = codes.substr(from, comma == std::string_view::npos ? comma : comma - from);
        // Example: "600000SH,1,000001" keeps "600000SH" and "000001" and drops "1"; entries past
        // kMaxSnapshotEntries are dropped too.
        if (piece.size() >= 6 && pieces.size() < kMaxSnapshotEntries) pieces.push_back(piece);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // The 12 fixed body bytes are command 2, 80 as u16 2, u32 0 (4), u16 0 (2) and the entry count
    // 2; each entry adds market 1 and code 6.
    FrameWriter w({0x05, 0x04, 0x0A, 0x00, 0x02}, 12 + 7 * pieces.size());
    w.u16(CMD_PKDAT).u16(80).u32(0).u16(0).u16(static_cast<std::uint32_t>(pieces.size()));
    for (std::string_view piece : pieces) {
        // The suffix is whatever follows the six-character code, possibly empty or longer than
        // two.
        const std::string_view code = piece.substr(0, 6), suffix = piece.substr(6);
        // A suffix other than SZ/SH, in any case, falls back to the directory lookup, whose result
        // is written as one byte.
        int market = equalsIgnoringCase(suffix, MarketSuffix[0])   ? 0
                     : equalsIgnoringCase(suffix, MarketSuffix[1]) ? 1
                                                                   : directories.FindMarket(code, suffix);
        w.u8(static_cast<std::uint8_t>(market)).code6(code);
    }
    return w.take();
}

bool HoldsRecords(std::span<const std::uint8_t> frame, std::uint32_t command) {
    // A header with no body holds nothing.
    if (frame.size() <= kReplyHeaderSize) return false;
    // Compression flag (bit 0x10 of header byte 4): assumed to hold records without inflating.
    if (frame[4] & 0x10) return true;
    // The count sits at body offset 0, or offset 2 for snapshots; a body too short to hold it
    // counts as empty.
    const std::size_t countAt = kReplyHeaderSize + (command == CMD_PKDAT ? 2 : 0);
    return frame.size() >= countAt + 2 && u16At(frame, countAt) > 0;
}

int DecodeReply(std::span<const std::uint8_t> frame, const TTDX_MSG& cur, ReplyContext& ctx) {
    if (frame.size() < kReplyHeaderSize) return -1;
    // P is the wire (possibly compressed) length, U the unpacked length.
    const std::size_t P = u16At(frame, 12), U = u16At(frame, 14);
    const bool compressed = frame[4] & 0x10;
    // The wire span is clipped to the bytes actually present after the header.
    const std::span<const std::uint8_t> wire = frame.subspan(kReplyHeaderSize, std::min(P, frame.size() - kReplyHeaderSize));

    // Unpack into the body area; a failed inflate leaves nothing to decode.
    std::size_t length = 0;
    bool unpacked = true;
    if (compressed) {
        // Output room is the smaller of U and the body area; zlib fails when the data would not
        // fit, and that counts as not unpacked.
        uLongf room = std::min(U, ctx.body.size());
        unpacked = ::uncompress(ctx.body.data(), &room, wire.data(), static_cast<uLong>(wire.size())) == Z_OK;
        length = unpacked ? room : 0;
    } else {
        // Uncompressed, the smallest of the wire bytes, U and the area is copied.
        length = std::min({wire.size(), U, ctx.body.size()});
        if (length > 0) std::memcpy(ctx.body.data(), wire.data(), length);
    }
    const std::span<const std::uint8_t> body(ctx.body.data(), length);
    const std::uint32_t m = cur.Market;

    // Here ctx.whole is left as the caller set it. Example: a market of exactly 2000 records gets
    // a count-0 reply to the continuation at 2000, which books an empty batch and reports 2000.
    if (U <= 2) {
        // Real servers answer the continuation past a market's last record with only a
        // count of 0: that completes the directory like a short batch does.
        const bool emptyBatch = unpacked && (length == 0 || (length >= 2 && u16At(body, 0) == 0));
        // m <= 1 keeps the StockCount index in range.
        if (cur.MsgType == CMD_INITMARKET && m <= 1 && emptyBatch) bookDirectoryBatch({}, 0, m, ctx);
        return -1;
    }
    const int result = static_cast<int>(cur.MsgType);
    ctx.whole = unpacked;
    // A failed inflate returns the command with whole false and raises no event.
    if (!unpacked) return result;

    // Codes shorter than six characters give a shorter view.
    const std::string_view code6 = std::string_view(cur.Code).substr(0, 6);
    const std::size_t countAt = cur.MsgType == CMD_PKDAT ? 2 : 0;
    if (body.size() < countAt + 2) {
        ctx.whole = false;
        return result;
    }
    const int n = u16At(body, countAt);
    const auto s = static_cast<int>(cur.Start);

    switch (cur.MsgType) {
        case CMD_INITMARKET:
            if (m <= 1) bookDirectoryBatch(body.subspan(2), static_cast<std::size_t>(n), m, ctx);
            break;
        case CMD_MINS: {
            // Minute records start at offset 4; the cursor start is clamped to the body size, so a
            // short body decodes from its end.
            BodyCursor cursor{body, 4 <= body.size() ? 4u : body.size()};
            const auto mins = DecodeMinutes(cursor, n, ctx.directories.StockDecimals(code6, static_cast<int>(m)), code6,
                                            static_cast<int>(m));
            TCallBackStockInfo info = stockInfo(code6, m, ctx.directories);
            // Minutes are delivered even when fewer than n decode, with the decoded count.
            ctx.whole = static_cast<int>(mins.size()) == n;
            if (ctx.events.OnDecodePacket_MINS) ctx.events.OnDecodePacket_MINS(info, mins, s, static_cast<int>(mins.size()));
            break;
        }
        case CMD_DAYS: {
            // The day's market and code are recorded before the days are decoded, whether or not
            // the reply proves whole.
            ctx.directories.CurDayMarket = static_cast<int>(m);
            ctx.directories.CurDayCode = std::string(code6);
            BodyCursor cursor{body, 2};
            const auto days = DecodeDays(cursor, n, ctx.directories.HasDayExtra());
            TCallBackStockInfo info = stockInfo(code6, m, ctx.directories);
            ctx.whole = static_cast<int>(days.size()) == n;
            if (ctx.whole && ctx.events.OnDecodePacket_DAYS)
                ctx.events.OnDecodePacket_DAYS(info, days, s, static_cast<int>(days.size()));
            break;
        }
        case CMD_PKDAT: {
            std::vector<TTDX_PKDAT> snapshots;
            // The reservation is capped at 1024, however large the reply's count.
            snapshots.reserve(static_cast<std::size_t>(std::min(n, 1024)));
            BodyCursor cursor{body, 4 <= body.size() ? 4u : body.size()};
            for (int i = 0; i < n; ++i) {
                TTDX_PKDAT r;
                // Decoding stops at the first entry that fails; the entries before it are
                // delivered.
                if (!DecodeSnapshotEntry(cursor, ctx.directories, r)) break;
                snapshots.push_back(r);
            }
            ctx.whole = static_cast<int>(snapshots.size()) == n;
            if (ctx.events.OnDecodePacket_PKDAT) ctx.events.OnDecodePacket_PKDAT(snapshots, static_cast<int>(snapshots.size()));
            break;
        }
        case CMD_DEALS: {
            BodyCursor cursor{body, 2};
            const auto deals = DecodeDeals(cursor, n);
            TCallBackStockInfo info = stockInfo(code6, m, ctx.directories);
            ctx.whole = static_cast<int>(deals.size()) == n;
            if (ctx.whole && ctx.events.OnDecodePacket_DEALS)
                ctx.events.OnDecodePacket_DEALS(info, deals, s, static_cast<int>(deals.size()));
            break;
        }
        // The history replies hold four more bytes after the count; like the day's ticks,
        // history ticks are delivered whole or not at all.
        case CMD_HISTORY_DEALS: {
            // Records start at 6, after the count and four more bytes; a body shorter than 6
            // decodes from its end and is never whole.
            BodyCursor cursor{body, std::min<std::size_t>(6, body.size())};
            const auto deals = DecodeHistoryDeals(cursor, n);
            TCallBackStockInfo info = stockInfo(code6, m, ctx.directories);
            ctx.whole = body.size() >= 6 && static_cast<int>(deals.size()) == n;
            if (ctx.whole && ctx.events.OnDecodePacket_HISTORY_DEALS)
                ctx.events.OnDecodePacket_HISTORY_DEALS(info, deals, cur.Date, s);
            break;
        }
        case CMD_HISTORY_MINS: {
            // Same layout as the history ticks: count, four bytes, then records from offset 6.
            BodyCursor cursor{body, std::min<std::size_t>(6, body.size())};
            const auto mins = DecodeHistoryMinutes(cursor, n, ctx.directories.StockDecimals(code6, static_cast<int>(m)),
                                                   code6, static_cast<int>(m));
            TCallBackStockInfo info = stockInfo(code6, m, ctx.directories);
            ctx.whole = body.size() >= 6 && static_cast<int>(mins.size()) == n;
            if (ctx.whole && ctx.events.OnDecodePacket_HISTORY_MINS) ctx.events.OnDecodePacket_HISTORY_MINS(info, mins, cur.Date);
            break;
        }
        // Any other command decodes nothing and returns its MsgType with whole still true.
        default:
            break;
    }
    return result;
}
