// SPDX-License-Identifier: GPL-3.0-or-later
// Every request a quote client sends, as raw frames to the tdxsim program, and each reply
// decoded here from its bytes: what a client written against the real servers gets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <QCryptographicHash>

#include <cstring>
#include <memory>
#include <string>

#include "../support/TdxsimProcess.h"
#include "Gbk.h"
#include "PackedNumbers.h"
#include "SocketIo.h"
#include "SyntheticMarket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A request body, written field by field, little-endian.
struct Body {
    Bytes b;
    Body& u8(std::uint8_t v) { return b.push_back(v), *this; }
    // Low byte first: u16(0x052d) appends 0x2d and then 0x05, and every return of *this lets a
    // whole request be written as one chain of calls.
    Body& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    // The low half goes first, so u32(0x01020304) appends 04 03 02 01.
    Body& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Body& text(std::string_view t, std::size_t size) {  // zero-padded
        // Always writes exactly size bytes. A shorter t is padded with zeros and a longer one is
        // cut, so code("000001") fills all six bytes and writes no terminator.
        for (std::size_t i = 0; i < size; ++i) u8(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
        return *this;
    }
    Body& code(std::string_view c) { return text(c, 6); }
};

// A reply body and a reader over it that never reads past its end (a short body reads 0).
struct Reply {
    Bytes b;
    std::size_t at = 0;
    // Reads n bytes little-endian and always moves at by n, even past the end of the body. Each
    // missing byte counts as 0, so a body of just 01 read with uint(2) gives 1, and reading past
    // the end gives 0 instead of failing.
    std::uint32_t uint(std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i, ++at) v |= at < b.size() ? std::uint32_t{b[at]} << (8 * i) : 0;
        return v;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(uint(2)); }
    std::uint32_t u32() { return uint(4); }
    // The four bytes are taken as the bit pattern of an IEEE float, copied with memcpy instead of
    // read through a cast pointer.
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // BufToDouble's return is taken as the number of bytes it used. When it uses none, at moves
    // forward by the whole body length, so it lands at or past the end and every later read gives
    // 0. The value is truncated toward zero on the cast.
    std::int64_t packed() {
        double v = 0;
        const int used = at < b.size() ? BufToDouble(v, b.data() + at, b.size() - at) : 0;
        at += used ? used : b.size();
        return static_cast<std::int64_t>(v);
    }
    // Always consumes size bytes. A character is kept only while no zero byte and no missing byte
    // has come before it, so the bytes 'A' 'B' 0 'C' with size 4 give "AB".
    std::string text(std::size_t size) {  // up to the first zero
        std::string t;
        for (std::size_t i = 0; i < size; ++i, ++at)
            if (at < b.size() && b[at] && t.size() == i) t.push_back(static_cast<char>(b[at]));
        return t;
    }
    // The cursor may move past the end, and later reads then give 0.
    void skip(std::size_t n) { at += n; }
    // True only when every byte was consumed and none was skipped past, which shows that a decoded
    // layout accounts for the whole reply.
    bool whole() const { return at == b.size(); }
};

// Both the server process and the in-test market get this date, so values computed here can be
// compared with the server's replies.
constexpr std::uint32_t kDate = 20261211;

// One connection to the server: frames a request (0x0C, five constants the server
// echoes, the body length twice), reads the 16-byte reply header and the body, inflated
// when the flag byte says so.
class Connection {
public:
    // m_ok records only whether connect succeeded. If socket fails, connect on the bad descriptor
    // fails as well, so ok() turns false.
    explicit Connection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Connection() { ::close(m_fd); }
    bool ok() const { return m_ok; }

    // Frame layout: six fixed bytes, then the body length twice as little-endian u16, then the
    // body. For a 10-byte body that gives 0C 01 18 64 01 01 0A 00 0A 00 followed by the body.
    Reply ask(const Body& body) {
        Bytes frame{0x0C, 0x01, 0x18, 0x64, 0x01, 0x01};
        for (int i = 0; i < 2; ++i) frame.insert(frame.end(), {static_cast<std::uint8_t>(body.b.size() & 0xFF),
                                                               static_cast<std::uint8_t>(body.b.size() >> 8)});
        frame.insert(frame.end(), body.b.begin(), body.b.end());
        std::uint8_t head[16];
        // Any failure to send or to read the header marks the connection dead. This ask and every
        // later one then return an empty Reply, which reads as zeros.
        if (!m_ok || !socketio::writeAll(m_fd, frame.data(), frame.size()).isOk() ||
            !socketio::readExactly(m_fd, head, 16).isOk()) {
            m_ok = false;
            return {};
        }
        // Header bytes 12–13 give the body length as sent and bytes 14–15 its length once
        // inflated, both little-endian.
        Bytes wire(static_cast<std::size_t>(head[12] | (head[13] << 8)));
        uLongf size = static_cast<uLongf>(head[14] | (head[15] << 8));
        if (!socketio::readExactly(m_fd, wire.data(), wire.size()).isOk()) m_ok = false;
        // Bit 0x10 of header byte 4 marks a deflated body. Without it the bytes as sent are the
        // body.
        if (!(head[4] & 0x10)) return {wire};
        Bytes plain(size);
        // The output buffer is sized from the header, and uncompress sets size to the bytes it
        // wrote, so the resize trims any slack. A failed inflate gives an empty reply.
        if (::uncompress(plain.data(), &size, wire.data(), static_cast<uLong>(wire.size())) != Z_OK) return {};
        plain.resize(size);
        return {plain};
    }

private:
    int m_fd;
    bool m_ok = false;
};

// Requests, by their command word.
Body bars(std::uint16_t period, std::uint16_t market, std::string_view code, std::uint16_t start, std::uint16_t count) {
    // start counts back from the newest bar: the Bars test asks start 4, count 3 and gets bars
    // ending before kDate, while start 0 ends on kDate.
    return Body{}.u16(0x052d).u16(market).code(code).u16(period).u16(1).u16(start).u16(count).u32(0).u32(0).u16(0);
}
Body snapshot(std::uint8_t market, std::string_view code) {
    return Body{}.u16(0x053e).u16(5).u32(0).u16(0).u16(1).u8(market).code(code);
}
Body minutes(std::uint16_t market, std::string_view code) { return Body{}.u16(0x051d).u16(market).code(code).u32(0); }
Body byCode(std::uint16_t command, std::uint16_t market, std::string_view code) {
    // The market is narrowed to one byte for these requests.
    return Body{}.u16(command).u16(1).u8(static_cast<std::uint8_t>(market)).code(code);
}
Body infoCategories(std::uint16_t market, std::string_view code) {
    return Body{}.u16(0x02cf).u16(market).code(code).u32(0);
}
Body infoContent(std::string_view code, std::string_view file, std::uint32_t offset, std::uint32_t length) {
    // The file name fills 80 zero-padded bytes, followed by the offset and length of the part
    // wanted.
    return Body{}.u16(0x02d0).u16(0).code(code).u16(0).text(file, 80).u32(offset).u32(length).u32(0);
}
Body blockMeta(std::string_view file) { return Body{}.u16(0x02c5).text(file, 40); }
Body blockPiece(std::string_view file, std::uint32_t offset, std::uint32_t length) {
    // The file name comes after offset and length here and fills 100 bytes.
    return Body{}.u16(0x06b9).u32(offset).u32(length).text(file, 100);
}

class TdxsimProtocol : public ::testing::Test {
protected:
    // One server process and one market model serve the whole suite, while each test opens its own
    // connection in SetUp.
    static void SetUpTestSuite() {
        s_server = std::make_unique<TdxsimProcess>(QStringList{QStringLiteral("--date"), QString::number(kDate)});
        s_market = std::make_unique<SyntheticMarket>(1, kDate);
    }
    static void TearDownTestSuite() {
        s_server.reset();
        s_market.reset();
    }
    // A server that failed to start, or a refused connection, stops each test here before any
    // request is sent.
    void SetUp() override {
        ASSERT_GT(s_server->port(), 0);
        m_link = std::make_unique<Connection>(s_server->port());
        ASSERT_TRUE(m_link->ok());
    }
    Reply ask(const Body& b) { return m_link->ask(b); }

    static inline std::unique_ptr<TdxsimProcess> s_server;
    static inline std::unique_ptr<SyntheticMarket> s_market;
    std::unique_ptr<Connection> m_link;
};

struct DayLine {
    std::uint32_t date;
    std::int64_t open, close, high, low;  // 0.001 yuan
    float volume, amount;
    // -1 marks counts that were never read, which is the case for every non-index bar.
    int up = -1, down = -1;
};

// The reply is a u16 count followed by records. Open is a delta from the previous bar's close,
// starting from 0, and close, high and low are deltas from open. With a previous close of 10000
// and deltas 50, -20, 80, -40: open 10050, close 10030, high 10130, low 10010. An index record
// carries two extra u16 counts. A reply not consumed exactly gives an empty vector, so a layout
// mismatch fails the size assertions.
std::vector<DayLine> dayLines(Reply r, bool index) {
    std::vector<DayLine> out(r.u16());
    std::int64_t close = 0;
    for (DayLine& d : out) {
        d.date = r.u32();
        d.open = close + r.packed();
        d.close = d.open + r.packed();
        d.high = d.open + r.packed();
        d.low = d.open + r.packed();
        d.volume = r.f32();
        d.amount = r.f32();
        if (index) d.up = r.u16(), d.down = r.u16();
        close = d.close;
    }
    return r.whole() ? out : std::vector<DayLine>{};
}

}  // namespace

TEST_F(TdxsimProtocol, Quotes) {
    const Reply stock = ask(snapshot(0, "000001"));
    Reply index = ask(snapshot(1, "000001"));
    const Reply composite = ask(snapshot(1, "999999"));
    // Each Reply(stock) is a fresh copy with its cursor at 0. Bytes 0–1 are expected to be 0, and
    // bytes 2–3, taken as the high half of a 4-byte read, hold the record count.
    EXPECT_EQ(Reply(stock).u16(), 0);
    EXPECT_EQ(Reply(stock).uint(4) >> 16, 1u) << "one record";
    ASSERT_EQ(index.b.size(), composite.b.size());
    // The same record under the code asked for.
    EXPECT_EQ(std::string(index.b.begin() + 5, index.b.begin() + 11), "000001");
    // Bytes 4–10 hold the market byte and the code. Copying them from the 999999 reply must make
    // the two replies identical, which shows the same record is returned under the code that was
    // asked.
    std::copy(composite.b.begin() + 4, composite.b.begin() + 11, index.b.begin() + 4);
    EXPECT_EQ(index.b, composite.b);
    Reply price = stock;
    // Skips the 4-byte head, market and code (7 bytes), and 2 more bytes, reaching the packed last
    // price. That price must equal the model's state at 86399, the last second of the day.
    price.skip(4 + 7 + 2);
    EXPECT_EQ(price.packed(), s_market->stateAt(*s_market->find(0, "000001"), 24 * 3600 - 1).last);
}

TEST_F(TdxsimProtocol, Bars) {
    for (const std::uint16_t period : {4, 9}) {
        const std::vector<DayLine> days = dayLines(ask(bars(period, 0, "000001", 4, 3)), false);
        ASSERT_EQ(days.size(), 3u) << period;
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_LE(days[i].low, std::min(days[i].open, days[i].close));
            EXPECT_GE(days[i].high, std::max(days[i].open, days[i].close));
            EXPECT_GT(days[i].volume, 0);
            if (i) {
                EXPECT_GT(days[i].date, days[i - 1].date);
            }
        }
        EXPECT_LT(days.back().date, kDate) << "four days back from today";
    }
    // Period 0 gets only a zero bar count.
    EXPECT_EQ(ask(bars(0, 0, "000001", 0, 10)).b, Bytes({0, 0})) << "minute periods are not served";
}

TEST_F(TdxsimProtocol, SecurityCount) {
    for (const std::uint16_t market : {0, 1})
        EXPECT_EQ(ask(Body{}.u16(0x044e).u16(market).u32(0x0133c775)).u16(), s_market->directory(market).size());
    EXPECT_EQ(ask(Body{}.u16(0x044e).u16(7)).b, Bytes({0, 0}));
}

TEST_F(TdxsimProtocol, SecurityList) {
    Reply r = ask(Body{}.u16(0x0450).u16(1).u16(0));
    ASSERT_EQ(r.u16(), 1000);
    // A full batch: the 2-byte count and 1000 records of 29 bytes each, each record starting with
    // its 6-byte code.
    EXPECT_EQ(r.b.size(), 2 + 1000 * 29u);
    EXPECT_EQ(r.text(6), std::string(s_market->directory(1)[0].Code, 6));
}

TEST_F(TdxsimProtocol, IndexBarsOfTheShanghaiComposite) {
    const Reply asked = ask(bars(9, 1, "000001", 0, 100));
    EXPECT_EQ(asked.b, ask(bars(9, 1, "999999", 0, 100)).b);
    const std::vector<DayLine> days = dayLines(asked, true);
    ASSERT_EQ(days.size(), 100u);
    EXPECT_EQ(days.back().date, kDate);
    EXPECT_GT(days.back().up + days.back().down, 100) << "up and down counts of the members";
    EXPECT_GT(days.back().close, 1000000) << "points, not a stock price";
    // In market 0 the code 000001 decodes as an ordinary stock bar, with no up and down counts and
    // nothing left over.
    EXPECT_EQ(dayLines(ask(bars(9, 0, "000001", 0, 1)), false).size(), 1u) << "000001 in Shenzhen stays the stock";
}

TEST_F(TdxsimProtocol, Minutes) {
    Reply r = ask(minutes(1, "600030"));
    EXPECT_EQ(r.u16(), 240);
    // In market 1, 000001 is answered with the 999999 data, byte for byte.
    EXPECT_EQ(ask(minutes(1, "000001")).b, ask(minutes(1, "999999")).b);
}

TEST_F(TdxsimProtocol, HistoryMinutes) {
    const std::uint32_t day = s_market->historyDates().back();
    EXPECT_EQ(ask(Body{}.u16(0x0fb4).u32(day).u8(1).code("600030")).u16(), 240);
    // A date before the kept history gets a zero count instead of an error.
    EXPECT_EQ(ask(Body{}.u16(0x0fb4).u32(19990104).u8(1).code("600030")).u16(), 0) << "a day no longer kept";
}

TEST_F(TdxsimProtocol, Ticks) {
    Reply r = ask(Body{}.u16(0x0fc5).u16(0).code("000001").u16(0).u16(30));
    ASSERT_EQ(r.u16(), 30);
    std::int64_t price = 0;
    // Each tick: a u16 time (at most 15*60), a price delta, a positive volume, one more packed
    // value that is skipped, and a side code of at most 2.
    for (int i = 0; i < 30; ++i) {
        EXPECT_LE(r.u16(), 15 * 60);
        price += r.packed();
        EXPECT_GT(r.packed(), 0) << "volume";
        r.packed();
        EXPECT_LE(r.u16(), 2) << "side";
    }
    EXPECT_TRUE(r.whole());
    // The price deltas start from 0, so the sum of all 30 equals the price of the newest trade in
    // the model.
    EXPECT_EQ(price, s_market->find(0, "000001")->trades.back().price);
}

TEST_F(TdxsimProtocol, HistoryTicks) {
    const std::uint32_t day = s_market->historyDates().back();
    EXPECT_EQ(ask(Body{}.u16(0x0fb5).u32(day).u16(0).code("000001").u16(0).u16(10)).u16(), 10);
}

TEST_F(TdxsimProtocol, CompanyInfoCategoriesAndContent) {
    Reply r = ask(infoCategories(0, "000001"));
    const std::size_t n = r.u16();
    ASSERT_GE(n, 5u);
    // Each category record is 152 bytes: a 64-byte GBK name, an 80-byte file name, a u32 offset
    // and a u32 length.
    ASSERT_EQ(r.b.size(), 2 + n * 152);
    std::uint32_t next = 0;
    std::string whole;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = gbk::toUtf8(r.text(64));
        const std::string file = r.text(80);
        const std::uint32_t offset = r.u32(), length = r.u32();
        EXPECT_EQ(file, "000001.txt");
        EXPECT_EQ(offset, next) << name << ": the categories follow each other";
        next = offset + length;
        Reply content = ask(infoContent("000001", file, offset, length));
        // The content reply carries 10 bytes before its u16 length, and then the text itself.
        content.skip(10);
        ASSERT_EQ(content.u16(), length) << name;
        const std::string text = gbk::toUtf8(content.text(length));
        EXPECT_NE(text.find(name), std::string::npos) << text;
        whole += text;
    }
    EXPECT_NE(whole.find("深发展A"), std::string::npos);
    // An offset near the top of the u32 range, with a huge length, must give zero bytes of text.
    Reply past = ask(infoContent("000001", "000001.txt", 0xFFFFFFF0u, 0xFFFFFFFFu));
    past.skip(10);
    EXPECT_EQ(past.u16(), 0) << "past the end";
    EXPECT_EQ(ask(infoCategories(0, "999998")).b, Bytes({0, 0}));
}

TEST_F(TdxsimProtocol, ExRights) {
    Reply r = ask(byCode(0x000f, 0, "000001"));
    // Nine bytes come before the record count.
    r.skip(9);
    const std::size_t n = r.u16();
    ASSERT_GE(n, 1u);
    std::uint32_t date = 0;
    float floatAfter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each record is 29 bytes: a market byte, a 6-byte code, one skipped byte, a u32 date, a
        // category byte and four floats. Dates never go down and all lie before kDate.
        EXPECT_EQ(r.uint(1), 0u);
        EXPECT_EQ(r.text(6), "000001");
        r.skip(1);
        const std::uint32_t d = r.u32();
        const std::uint32_t category = r.uint(1);
        const float v[4] = {r.f32(), r.f32(), r.f32(), r.f32()};
        EXPECT_GE(d, date);
        EXPECT_LT(d, kDate);
        date = d;
        ASSERT_TRUE(category == 1 || category == 5) << category;
        if (category == 5) {
            EXPECT_GT(v[2], v[0]) << "bonus shares add to the float";
            floatAfter = v[2];
        } else {
            EXPECT_GT(v[0], 0) << "a cash dividend";
        }
    }
    EXPECT_TRUE(r.whole());
    // floatAfter holds v[2] of the last category-5 record, which must equal the float shares in
    // the model.
    if (floatAfter > 0) {  // the newest share change ends at today's float
        EXPECT_FLOAT_EQ(floatAfter, static_cast<float>(s_market->find(0, "000001")->floatShares));
    }
    EXPECT_EQ(ask(byCode(0x000f, 1, "999999")).b, Bytes({0, 0})) << "an index has none";
}

TEST_F(TdxsimProtocol, Finance) {
    for (const auto& [market, code] : {std::pair{0, "000001"}, {1, "600030"}}) {
        Reply r = ask(byCode(0x0010, static_cast<std::uint16_t>(market), code));
        // A 2-byte count, the 7-byte market and code, and a 136-byte record. The checks read only
        // the leading fields of the record.
        ASSERT_EQ(r.b.size(), 2 + 7 + 136u);
        r.skip(2 + 1);
        EXPECT_EQ(r.text(6), code);
        const float floatShares = r.f32();
        EXPECT_FLOAT_EQ(floatShares, static_cast<float>(s_market->find(market, code)->floatShares));
        EXPECT_GT(r.u16(), 0) << "province";
        EXPECT_GT(r.u16(), 0) << "industry";
        const std::uint32_t updated = r.u32(), listed = r.u32();
        EXPECT_LT(listed, updated);
        EXPECT_LT(updated, kDate);
        EXPECT_GE(r.f32(), floatShares) << "total shares";
    }
    EXPECT_EQ(ask(byCode(0x0010, 0, "999998")).b, Bytes({0, 0}));
}

TEST_F(TdxsimProtocol, BlockFiles) {
    for (const char* file : {"block_fg.dat", "block_zs.dat", "block_gn.dat", "block.dat"}) {
        Reply meta = ask(blockMeta(file));
        // The 38 bytes start with the u32 file size, one skipped byte, and a 32-character hex MD5
        // of the content.
        ASSERT_EQ(meta.b.size(), 38u) << file;
        const std::uint32_t size = meta.u32();
        meta.skip(1);
        const std::string hash = meta.text(32);
        // In pieces of 30,000 bytes, each asked with the whole size, as clients ask.
        Bytes content;
        // Each piece asks for the whole size from its offset, and the server caps each one at
        // 30000 bytes. For a size of 70000, pieces come at 0, 30000 and 60000 with lengths 30000,
        // 30000 and 10000. Each piece reply starts with its u32 length.
        for (std::uint32_t at = 0; at < size; at += 30000) {
            Reply piece = ask(blockPiece(file, at, size));
            ASSERT_EQ(piece.u32(), std::min<std::uint32_t>(30000, size - at));
            content.insert(content.end(), piece.b.begin() + 4, piece.b.end());
        }
        ASSERT_EQ(content.size(), size) << file;
        EXPECT_EQ(QCryptographicHash::hash(QByteArrayView(content.data(), static_cast<qsizetype>(content.size())), QCryptographicHash::Md5).toHex(),
                  QByteArray::fromStdString(hash));
        // Reading starts at byte 384, where the u16 block count sits. Each block is a 9-byte name,
        // a u16 count, a u16 that is not checked, and a 2800-byte slot of 7-byte codes (400 × 7),
        // so the file is 386 + blocks × 2813 bytes.
        Reply r{content, 384};
        const std::size_t blocks = r.u16();
        ASSERT_GT(blocks, 0u);
        EXPECT_EQ(size, 386 + blocks * (9 + 4 + 2800));
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::string name = gbk::toUtf8(r.text(9));
            const std::size_t count = r.u16();
            r.u16();
            EXPECT_GT(count, 0u) << name;
            EXPECT_LE(count, 400u) << name;
            const std::size_t slot = r.at;
            for (std::size_t k = 0; k < count; ++k) {
                const std::string code = r.text(7);
                ASSERT_TRUE(s_market->find(0, code) || s_market->find(1, code)) << name << " " << code;
            }
            if (name == "沪深300") {
                EXPECT_EQ(count, 300u);
            }
            // Jumps to the next block whatever count was read, because unused code slots still
            // take their space.
            r.at = slot + 2800;
        }
    }
    // A name with a parent-directory step gets an empty meta reply. A piece offset beyond the file
    // gets a zero length.
    EXPECT_EQ(ask(blockMeta("../etc/passwd")).b, Bytes({0, 0}));
    EXPECT_EQ(ask(blockPiece("block.dat", 0xFFFFFF00u, 0xFFFFFFFFu)).b, Bytes({0, 0, 0, 0}));
}

// Requests cut short, and absurd ones, get an empty answer and the connection goes on.
TEST_F(TdxsimProtocol, ShortAndAbsurdRequestsGetNothing) {
    // Each body stops before a field its command reads, or asks for an out-of-range count such as
    // 800 bars. Each of them is expected to get two zero bytes back.
    const Body cut[] = {
        Body{}.u16(0x044e).u8(0),           Body{}.u16(0x02cf).u16(0).text("0000", 4),
        Body{}.u16(0x02d0).u16(0).code("000001"), Body{}.u16(0x000f).u16(1).u8(0).text("000", 3),
        Body{}.u16(0x0010).u16(1),          Body{}.u16(0x06b9).u32(0),
        bars(9, 1, "000002", 0, 800),       Body{}.u16(0x0fb5).u32(kDate),
    };
    for (const Body& b : cut) EXPECT_EQ(ask(b).b, Bytes({0, 0})) << b.b.size();
    // The same connection must still answer a complete request after all of these.
    EXPECT_EQ(ask(Body{}.u16(0x044e).u16(0)).u16(), s_market->directory(0).size()) << "still answering";
}
