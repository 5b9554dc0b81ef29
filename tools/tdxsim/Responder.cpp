// SPDX-License-Identifier: GPL-3.0-or-later
#include "Responder.h"

#include <zlib.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

#include "Gbk.h"
#include "PackedNumbers.h"
#include "QuoteProtocol.h"
#include "TradingDay.h"

namespace {

// Bodies of 128 bytes or fewer are always sent raw. Larger ones are sent compressed only if zlib
// makes them smaller.
constexpr std::size_t kCompressAbove = 128;
// Commands that only clients written for the real servers send.
constexpr std::uint16_t kSessionSetup = 0x000d;
constexpr std::uint16_t kServerInfo = 0x0fdb;
constexpr std::uint16_t kDaysFloatVolume = 0x052d;
constexpr std::uint16_t kSecurityCount = 0x044e;
constexpr std::uint16_t kInfoCategories = 0x02cf;
constexpr std::uint16_t kInfoContent = 0x02d0;
constexpr std::uint16_t kExRights = 0x000f;
constexpr std::uint16_t kFinance = 0x0010;
constexpr std::uint16_t kBlockMeta = 0x02c5;
constexpr std::uint16_t kBlockPiece = 0x06b9;

// Little-endian: 0x1234 goes out as 34 12. Only the low 16 bits of the size_t are kept.
void putU16(Bytes& b, std::size_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Little-endian, lowest byte first.
void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The value is narrowed to float, and its IEEE bit pattern is written as a little-endian u32.
void putFloat(Bytes& b, double v) {
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(b, bits);
}

// The packed number: six value bits and the sign in the first byte, seven value bits
// in each following one, bit 7 saying that another byte follows.
void putPacked(Bytes& b, std::int64_t v) { AppendPacked(b, v); }

std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
    // A field that runs past the end of the buffer reads as 0, so short requests see zero fields
    // instead of failing.
    return at + 1 < b.size() ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    // The low half comes first. Each half that lies past the end reads as 0.
    return static_cast<std::uint32_t>(u16At(b, at)) | (static_cast<std::uint32_t>(u16At(b, at + 2)) << 16);
}

std::string_view codeAt(std::span<const std::uint8_t> b, std::size_t at) {
    // At most six bytes, ending at the first zero or at the end of the buffer. An offset past the
    // end gives an empty code.
    if (at >= b.size()) return {};
    const auto* p = reinterpret_cast<const char*>(b.data() + at);
    const std::size_t room = std::min<std::size_t>(6, b.size() - at);
    return {p, static_cast<std::size_t>(std::find(p, p + room, '\0') - p)};
}

// A zero-padded text field of at most `size` bytes.
std::string_view textAt(std::span<const std::uint8_t> b, std::size_t at, std::size_t size) {
    if (at >= b.size()) return {};
    const auto* p = reinterpret_cast<const char*>(b.data() + at);
    const std::size_t room = std::min(size, b.size() - at);
    return {p, static_cast<std::size_t>(std::find(p, p + room, '\0') - p)};
}

void putText(Bytes& b, std::string_view text, std::size_t size) {
    // Exactly `size` bytes are always written. Text is cut to size - 1 bytes and the rest is
    // zero-filled, so "000001" in 7 bytes is the six digits and one zero. `size` must be at least
    // 1.
    const std::size_t n = std::min(text.size(), size - 1);  // always ends with a zero
    b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    b.insert(b.end(), size - n, 0);
}

void putSecurity(Bytes& b, int market, std::string_view code) {
    // Seven bytes in all: the market byte and six code bytes, with shorter codes zero-padded.
    b.push_back(static_cast<std::uint8_t>(market));
    putText(b, code, 7);
    b.pop_back();  // six characters, no zero
}

// Prices go on the wire in units of 1/D yuan: 0.01 for two decimals, 0.001 for three.
std::int64_t wireUnits(const Security& s, std::int32_t price) { return s.decimals == 3 ? price * 10LL : price; }

// The window (start, count) counted back from the newest of n items, oldest first.
std::pair<std::size_t, std::size_t> newestWindow(std::size_t n, std::size_t start, std::size_t count,
                                                 std::size_t most) {
    // `start` counts back from the newest item. The result is a begin and end index pair, oldest
    // first. Example: n 100, start 10, count 30 gives end 90, take 30, so items [60, 90). A start
    // at or past n gives an empty window.
    const std::size_t end = n - std::min(start, n);
    const std::size_t take = std::min({count, most, end});
    return {end - take, end};
}

// The five best bids and asks around the last price, none past the day's limits.
struct Book {
    // A zero price marks an empty level.
    std::int32_t bid[5] = {}, ask[5] = {};
    std::int32_t bidVolume[5] = {}, askVolume[5] = {};
};

Book bookAt(const Security& s, const TapeState& st, int tradeSide) {
    Book book;
    // Before the first trade the book stays all zero.
    if (!st.traded()) return book;
    // Seeded from the code and the trade count, so the same moment always gets the same volumes
    // and each new trade draws new ones.
    SplitMix64 r(static_cast<std::uint64_t>(std::stoi(s.code)) * 7919 + st.count);
    // After an active buy (side 0) the last price counts as the best ask, so bids start one tick
    // lower. Example: last 1000 after a buy gives bids 999..995 and asks 1000..1004. After any
    // other side it gives bids 1000..996 and asks 1001..1005.
    const std::int32_t bid1 = tradeSide == 0 ? st.last - 1 : st.last;
    const std::int32_t up = upperLimit(s.prevClose), down = lowerLimit(s.prevClose);
    const std::int32_t lots = s.liquid ? 1500 : 300;
    for (int k = 0; k < 5; ++k) {
        const std::int32_t bid = bid1 - k, ask = bid1 + 1 + k;
        // Levels past the day's limits, or at or below zero, stay empty. Volumes run from 1 to
        // `lots` lots.
        if (bid >= down && bid > 0) book.bid[k] = bid, book.bidVolume[k] = 1 + static_cast<std::int32_t>(r.below(lots));
        if (ask <= up) book.ask[k] = ask, book.askVolume[k] = 1 + static_cast<std::int32_t>(r.below(lots));
    }
    return book;
}

}  // namespace

Bytes Responder::frame(std::span<const std::uint8_t> request, const Bytes& body) {
    Bytes wire = body;
    bool compressed = false;
    if (body.size() > kCompressAbove) {
        // compressBound gives the worst-case output size. A zlib failure or a result that is not
        // smaller leaves the raw body in place.
        uLongf size = compressBound(static_cast<uLong>(body.size()));
        Bytes packed(size);
        if (compress2(packed.data(), &size, body.data(), static_cast<uLong>(body.size()), Z_BEST_SPEED) == Z_OK &&
            size < body.size()) {
            packed.resize(size);
            wire = std::move(packed);
            compressed = true;
        }
    }
    // The fifth byte tells the client how to read the body: 0x1C when it is zlib-compressed, 0x0C
    // when it is raw.
    Bytes f{0xB1, 0xCB, 0x74, 0x00, static_cast<std::uint8_t>(compressed ? 0x1C : 0x0C)};
    // Request bytes 1 to 4 are copied into the reply. Bytes the request lacks are sent as zero.
    for (std::size_t i = 1; i <= 4; ++i) f.push_back(i < request.size() ? request[i] : 0);
    f.insert(f.end(), {0, 0, 0});
    // The length on the wire and then the length after inflating; the two are equal when the body
    // is sent raw.
    putU16(f, wire.size());
    putU16(f, body.size());
    f.insert(f.end(), wire.begin(), wire.end());
    return f;
}

Bytes Responder::directory(int market, std::size_t start) const {
    const auto& dir = m_market.directory(market);
    // A start past the end clamps, so the reply has a count of 0. Otherwise up to kDirectoryBatch
    // TTDX_STOCKINFO records are copied byte for byte.
    const std::size_t from = std::min(start, dir.size());
    const std::size_t n = std::min(kDirectoryBatch, dir.size() - from);
    Bytes body;
    putU16(body, n);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(dir.data() + from);
    body.insert(body.end(), bytes, bytes + n * sizeof(TTDX_STOCKINFO));
    return body;
}

Bytes Responder::snapshots(std::span<const std::uint8_t> body, int second) const {
    // The request count is at offset 10, and the 7-byte entries (market, code) start at offset 12.
    const std::size_t asked = u16At(body, 10);
    // Bytes 2 and 3 are filled in at the end with the number of securities actually answered.
    Bytes out{0, 0, 0, 0};
    std::size_t n = 0;
    // The server's clock as HHMMSS followed by two digits of hundredths.
    const int hhmmss = second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60;
    // Example: second 34200 (09:30:00) gives 93000 and then 9300000. The value is never below
    // 10000.
    const std::int64_t serverTime = std::max<std::int64_t>(10000, hhmmss * 100LL);
    // The loop stops at the asked count, at kMaxSnapshots answered, or at an entry that would run
    // past the body. Skipped unknown codes do not count toward the cap.
    for (std::size_t i = 0; i < asked && n < kMaxSnapshots && 12 + 7 * i + 7 <= body.size(); ++i) {
        const std::size_t at = 12 + 7 * i;
        const Security* s = lookup(body[at], codeAt(body, at + 1));
        if (!s) continue;  // unknown securities are left out of the answer
        ++n;
        const TapeState st = m_market.stateAt(*s, second);
        const auto trades = m_market.tradesUntil(*s, second);
        // Before any trade, side 2 is passed, which puts bid1 at the last price.
        const Book book = s->kind == SecurityKind::Index ? Book{} : bookAt(*s, st, trades.empty() ? 2 : trades.back().side);
        const std::int64_t price = wireUnits(*s, st.last);
        // Every price after the first is sent as a difference from the last price. A zero (no
        // value) is sent as -price, so a client that adds the last price back gets 0. Example:
        // last 1000, open 0 gives -1000.
        const auto relative = [&](std::int32_t v) { putPacked(out, v ? wireUnits(*s, v) - price : -price); };
        // The request's own 7 bytes are echoed, so a reply to market 1 code 000001 carries that
        // code even though lookup served the 999999 security.
        out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + 7));
        putU16(out, 0);  // head word
        putPacked(out, price);
        putPacked(out, wireUnits(*s, s->prevClose) - price);
        relative(st.open);
        relative(st.high);
        relative(st.low);
        putPacked(out, serverTime);
        putPacked(out, 0);
        putPacked(out, st.volume);
        putPacked(out, st.lastVolume);
        putFloat(out, st.amount);
        putPacked(out, st.inner);
        putPacked(out, st.outer);
        putPacked(out, 0);
        putPacked(out, 0);
        // Five levels, each sent as bid, ask, bid volume, ask volume.
        for (int k = 0; k < 5; ++k) {
            if (s->kind == SecurityKind::Index) {
                // An index has no book; these slots read as plain numbers for it.
                for (int v = 0; v < 4; ++v) putPacked(out, 0);
                continue;
            }
            relative(book.bid[k]);
            relative(book.ask[k]);
            putPacked(out, book.bidVolume[k]);
            putPacked(out, book.askVolume[k]);
        }
        putU16(out, 0);        // tail word
        out.push_back(0x00);   // tail byte, always below 0x40 on the real servers
        for (int k = 0; k < 3; ++k) putPacked(out, 0);
        putU16(out, 0);  // change ratio
        putU16(out, 0);  // tail word 2
    }
    // Patches in the count of answered securities.
    out[2] = static_cast<std::uint8_t>(n & 0xFF);
    out[3] = static_cast<std::uint8_t>(n >> 8);
    return out;
}

Bytes Responder::minutes(const Security& s, int second) const {
    const auto bars = m_market.minutesAt(s, second);
    const bool index = s.kind == SecurityKind::Index;
    // The minutes the clock has begun, as a real server answers during the day: none
    // before the opening call, the first one from it on, all 240 after the close.
    const std::size_t started = second < session::kAuction ? 0 : static_cast<std::size_t>(session::minuteOf(second)) + 1;
    Bytes body;
    putU16(body, started);
    putU16(body, 0);
    std::int64_t price = 0, average = 0;
    for (std::size_t i = 0; i < started; ++i) {
        const std::int64_t p = wireUnits(s, bars[i].price);
        // The average goes in hundredths of the price unit, counted from the first price.
        const auto a = static_cast<std::int64_t>(wireUnits(s, 1) * bars[i].averagePrice * 100.0 + 0.5);
        // The price goes as a difference from the previous minute's price, starting from 0.
        putPacked(body, p - price);
        // The first average is relative to its own price times 100; later ones are relative to the
        // previous average.
        putPacked(body, a - (i == 0 ? p * 100 : average));
        // Index volumes are sent divided by 100, stock and fund volumes as they are.
        putPacked(body, index ? bars[i].volume / 100 : bars[i].volume);
        price = p;
        average = a;
    }
    return body;
}

Bytes Responder::days(const Security& s, std::size_t start, std::size_t count, bool floatVolume,
                      int second) const {
    // The newest bar counts as start 0. The window is capped at kMaxDays and comes out oldest
    // first.
    const auto [from, to] = newestWindow(m_market.dayCount(s, second), start, count, kMaxDays);
    const std::vector<DayBar> window = m_market.daysAt(s, second, from, to);
    Bytes body;
    putU16(body, window.size());
    std::int64_t close = 0;  // day prices go in 0.001 yuan, each open from the close before
    for (const DayBar& b : window) {
        // Day prices go in 0.001 yuan, ten times the stored 0.01 yuan.
        const std::int64_t open = b.open * 10LL;
        putU32(body, b.date);
        putPacked(body, open - close);
        // The close, high and low go as differences from the same day's open.
        putPacked(body, b.close * 10LL - open);
        putPacked(body, b.high * 10LL - open);
        putPacked(body, b.low * 10LL - open);
        // Command kDaysFloatVolume asks for the volume as a float; CMD_DAYS asks for a packed
        // integer.
        if (floatVolume) putFloat(body, static_cast<double>(b.volume));
        else putPacked(body, b.volume);
        putFloat(body, b.amount);
        if (s.kind == SecurityKind::Index) {  // the directory flags index lines as carrying two words
            putU16(body, b.up);
            putU16(body, b.down);
        }
        close = b.close * 10LL;
    }
    return body;
}

Bytes Responder::trades(const Security& s, std::size_t start, std::size_t count, int second) const {
    const auto done = m_market.tradesUntil(s, second);
    // Only trades done by `second` are counted. The window is counted back from the newest and
    // capped at kMaxTrades.
    const auto [from, to] = newestWindow(done.size(), start, count, kMaxTrades);
    Bytes body;
    putU16(body, to - from);
    std::int64_t price = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Trade& t = done[i];
        // Time has minute resolution only; the price is a difference from the previous trade in
        // the window.
        putU16(body, static_cast<std::size_t>(t.second / 60));
        putPacked(body, t.price - price);
        putPacked(body, t.volume);
        putPacked(body, t.num);
        putU16(body, t.side);
        price = t.price;
    }
    return body;
}

Bytes Responder::historyTrades(const Security& s, std::uint32_t date, std::size_t start, std::size_t count,
                               int second) const {
    const std::vector<Trade> done = m_market.tradesOfDate(s, date, second);
    const auto [from, to] = newestWindow(done.size(), start, count, kMaxTrades);
    Bytes body;
    putU16(body, to - from);
    // Four zero bytes follow the count in this reply's layout.
    putU32(body, 0);
    std::int64_t price = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Trade& t = done[i];
        putU16(body, static_cast<std::size_t>(t.second / 60));
        putPacked(body, t.price - price);
        putPacked(body, t.volume);
        // The side goes packed here, followed by a zero, unlike the u16 side of trades().
        putPacked(body, t.side);
        putPacked(body, 0);
        price = t.price;
    }
    return body;
}

Bytes Responder::historyMinutes(const Security& s, std::uint32_t date, int second) const {
    Bytes body;
    const bool today = date == static_cast<std::uint32_t>(m_market.date());
    // A past day's minutes of a stock or fund; today's of any security, as far as begun.
    if (!m_market.tradedOn(date) || (!today && s.kind == SecurityKind::Index)) {
        putU16(body, 0);
        putU32(body, 0);
        return body;
    }
    const auto bars = m_market.minutesOfDate(s, date, second);
    // Today is limited to the minutes already begun, the same way minutes() limits it. A past day
    // sends every bar.
    const std::size_t n = today ? (second < session::kAuction ? 0 : static_cast<std::size_t>(session::minuteOf(second)) + 1)
                                : bars.size();
    const bool index = s.kind == SecurityKind::Index;
    putU16(body, n);
    putU32(body, 0);
    std::int64_t price = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = wireUnits(s, bars[i].price);
        putPacked(body, p - price);
        // The average slot is always zero in this reply.
        putPacked(body, 0);
        putPacked(body, index ? bars[i].volume / 100 : bars[i].volume);
        price = p;
    }
    return body;
}

const Security* Responder::lookup(int market, std::string_view code) const {
    // Market 1 code 000001 is served by the security stored as 999999. Market 0's 000001 is looked
    // up as it is.
    if (market == 1 && code == "000001") return m_market.find(1, "999999");
    return m_market.find(market, code);
}

Bytes Responder::infoCategories(const Security& s) const {
    const CompanyData::InfoFile file = m_company.infoFile(s);
    Bytes body;
    // Each entry is 156 bytes: a 64-byte name, the 80-byte file name, the offset and the length.
    putU16(body, file.categories.size());
    for (const CompanyData::Category& c : file.categories) {
        putText(body, c.name, 64);
        putText(body, file.name, 80);
        putU32(body, c.offset);
        putU32(body, c.length);
    }
    return body;
}

Bytes Responder::infoContent(const Security& s, std::string_view file, std::size_t offset, std::size_t length) const {
    const CompanyData::InfoFile info = m_company.infoFile(s);
    // A file name that does not match, for example anything other than "000001.txt" for 000001,
    // reads as empty text and sends a piece of length 0.
    const std::string_view text = file == info.name ? std::string_view(info.text) : std::string_view();
    const std::size_t from = std::min(offset, text.size());
    // The piece is clamped to kMaxFilePiece and to what remains of the text after the offset.
    const std::size_t n = std::min({length, kMaxFilePiece, text.size() - from});
    Bytes body;
    putU16(body, s.market);
    putText(body, s.code, 7);
    body.pop_back();
    putU16(body, 0);
    putU16(body, n);
    body.insert(body.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                text.begin() + static_cast<std::ptrdiff_t>(from + n));
    return body;
}

Bytes Responder::exRights(const Security& s) const {
    const std::vector<CompanyData::ExRights> records = m_company.exRights(s);
    // A non-stock gives an empty body, which reply() turns into a count of 0.
    if (!CompanyData::hasCompany(s)) return {};
    Bytes body;
    putU16(body, 1);
    putSecurity(body, s.market, s.code);
    putU16(body, records.size());
    for (const CompanyData::ExRights& x : records) {
        // Each record is 29 bytes: the 7-byte security, a zero, the date, the category and four
        // floats.
        putSecurity(body, s.market, s.code);
        body.push_back(0);
        putU32(body, x.date);
        body.push_back(x.category);
        for (const float v : x.values) putFloat(body, v);
    }
    return body;
}

Bytes Responder::finance(const Security& s) const {
    if (!CompanyData::hasCompany(s)) return {};
    const CompanyData::Finance f = m_company.finance(s);
    Bytes body;
    // One security per reply, then its fields in the order the header's Finance lists them.
    putU16(body, 1);
    putSecurity(body, s.market, s.code);
    putFloat(body, f.floatShares);
    putU16(body, f.province);
    putU16(body, f.industry);
    putU32(body, f.updated);
    putU32(body, f.listed);
    for (const float v : f.figures) putFloat(body, v);
    return body;
}

// The size, a zero, the MD5 of the file as 32 hex digits, a zero.
Bytes Responder::blockMeta(std::string_view file) const {
    const std::string* content = m_company.blockFile(file);
    // An unknown file name gives an empty body, sent as a count of 0.
    if (!content) return {};
    Bytes body;
    putU32(body, static_cast<std::uint32_t>(content->size()));
    body.push_back(0);
    const QByteArray md5 = QCryptographicHash::hash(QByteArrayView(content->data(), static_cast<qsizetype>(content->size())),
                                                    QCryptographicHash::Md5).toHex();
    body.insert(body.end(), md5.begin(), md5.end());
    body.push_back(0);
    return body;
}

// The piece's length (u32), then the piece: at most kMaxFilePiece bytes from the offset.
Bytes Responder::blockPiece(std::string_view file, std::size_t offset, std::size_t length) const {
    const std::string* content = m_company.blockFile(file);
    // An unknown file reads as empty, so the piece length is 0.
    const std::string_view text = content ? std::string_view(*content) : std::string_view();
    // An offset past the end clamps to the end and sends an empty piece.
    const std::size_t from = std::min(offset, text.size());
    const std::size_t n = std::min({length, kMaxFilePiece, text.size() - from});
    Bytes body;
    putU32(body, static_cast<std::uint32_t>(n));
    body.insert(body.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                text.begin() + static_cast<std::ptrdiff_t>(from + n));
    return body;
}

Bytes Responder::reply(std::span<const std::uint8_t> request, int second) const {
    // The first 10 request bytes are the header. A request of 10 bytes or fewer has an empty body,
    // so the command reads as 0.
    const std::span<const std::uint8_t> body = request.size() > 10 ? request.subspan(10) : request.subspan(0, 0);
    const std::uint16_t command = u16At(body, 0);
    // Only commands with the market at byte 2 and the code at byte 4 use `s`. The history, rights
    // and finance commands parse their own positions.
    const Security* s = body.size() >= 10 ? lookup(body[2], codeAt(body, 4)) : nullptr;
    Bytes answer;
    switch (command) {
        case CMD_INITMARKET: {
            const int market = u16At(body, 2);
            // Only markets 0 and 1 are answered. The start record is the u16 at offset 4.
            if (market <= 1) answer = directory(market, u16At(body, 4));
            break;
        }
        case CMD_PKDAT:
            answer = snapshots(body, second);
            break;
        case CMD_MINS:
            if (s) answer = minutes(*s, second);
            break;
        case CMD_DAYS:
        case kDaysFloatVolume: {
            const std::uint16_t period = u16At(body, 10);
            if (s && (period == 4 || period == 9))  // 4 and 9 both ask for day lines
                answer = days(*s, u16At(body, 14), u16At(body, 16), command == kDaysFloatVolume, second);
            break;
        }
        case CMD_DEALS:
            // Indices get no trade list, so the reply is a count of 0.
            if (s && s->kind != SecurityKind::Index) answer = trades(*s, u16At(body, 10), u16At(body, 12), second);
            break;
        // date (u32), market (u16), code, start, count
        case CMD_HISTORY_DEALS:
            if (const Security* h = body.size() >= 18 ? lookup(u16At(body, 6), codeAt(body, 8)) : nullptr)
                answer = historyTrades(*h, u32At(body, 2), u16At(body, 14), u16At(body, 16), second);
            break;
        // date (u32), market (u8), code
        case CMD_HISTORY_MINS:
            if (const Security* h = body.size() >= 13 ? lookup(body[6], codeAt(body, 7)) : nullptr)
                answer = historyMinutes(*h, u32At(body, 2), second);
            break;
        case kSecurityCount:
            // The directory size of market 0 or 1 as a u16; any other market gets the empty
            // answer.
            if (body.size() >= 4 && u16At(body, 2) <= 1) putU16(answer, m_market.directory(u16At(body, 2)).size());
            break;
        // market (u16), code, 4 bytes
        case kInfoCategories:
            if (s) answer = infoCategories(*s);
            break;
        // market (u16), code, 2 bytes, file name (80), offset (u32), length (u32), 4 bytes
        case kInfoContent:
            // 100 bytes are needed: the file name at 12..91, the offset at 92 and the length at
            // 96.
            if (s && body.size() >= 100) answer = infoContent(*s, textAt(body, 12, 80), u32At(body, 92), u32At(body, 96));
            break;
        // securities (u16, 1), market (u8), code
        case kExRights:
        case kFinance:
            if (const Security* c = body.size() >= 11 ? lookup(body[4], codeAt(body, 5)) : nullptr)
                answer = command == kExRights ? exRights(*c) : finance(*c);
            break;
        // file name (40)
        case kBlockMeta:
            answer = blockMeta(textAt(body, 2, 40));
            break;
        // offset (u32), length (u32), file name (100)
        case kBlockPiece:
            // The file name starts at 10 and reads as empty when the body ends there.
            if (body.size() >= 11) answer = blockPiece(textAt(body, 10, 100), u32At(body, 2), u32At(body, 6));
            break;
        case kSessionSetup:
            answer = {1};
            break;
        case kServerInfo: {
            answer = {1, 0};
            const std::string name = gbk::fromUtf8("tdxsim 模拟行情");
            answer.insert(answer.end(), name.begin(), name.end());
            // The name field is padded, or cut, to 64 bytes after the two leading bytes, so the
            // date always starts at byte 66.
            answer.resize(2 + 64, 0);
            putU32(answer, static_cast<std::uint32_t>(m_market.date()));
            break;
        }
        default:
            break;
    }
    // A reply is never empty: two zero bytes read as a count of 0.
    if (answer.empty()) answer = {0, 0};  // nothing to tell: a count of 0
    return frame(request, answer);
}
