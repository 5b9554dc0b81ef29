// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplyRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "MarketDirectory.h"
#include "PackedNumbers.h"

namespace {

// Reads the fields of one body, stopping (ok() false) at the first field that does not
// fit in what is left.
class Reader {
public:
    // The reader works on its own copy of the cursor's position. Callers write m_pos back only
    // after a complete record, so a record that is cut short leaves the cursor where it was.
    explicit Reader(const BodyCursor& cursor) : m_body(cursor.body), m_pos(cursor.pos) {}

    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }

    // Once m_ok is false, every later read returns 0 and moves nothing, so a decoder can read a
    // whole record and test ok() once at its end. BufToDouble reports how many bytes it used. A
    // result of zero or less, or no bytes left, marks the body as ended, so each accepted number
    // takes at least one byte.
    double number() {
        double v = 0;
        if (!m_ok) return 0;
        const int used = m_pos < m_body.size() ? BufToDouble(v, m_body.data() + m_pos, m_body.size() - m_pos) : 0;
        if (used <= 0) {
            m_ok = false;
            return 0;
        }
        m_pos += static_cast<std::size_t>(used);
        return v;
    }

    // On a failed read the value stays zero-initialised.
    template <typename T>
    T raw() {
        T v{};
        copy(&v, sizeof v);
        return v;
    }
    // Comparing size with the bytes left, rather than adding size to the position, cannot overflow
    // for any size.
    void copy(void* to, std::size_t size) {
        if (!m_ok || m_body.size() - m_pos < size) {
            m_ok = false;
            return;
        }
        std::memcpy(to, m_body.data() + m_pos, size);
        m_pos += size;
    }

private:
    std::span<const std::uint8_t> m_body;
    std::size_t m_pos;
    bool m_ok = true;
};

float f32(double x) { return static_cast<float>(x); }

}  // namespace

// For Shanghai, a code starting with '8' is an index. Otherwise the leading digits, up to the
// first non-digit, make a number, and 990000 and above or 999 and below count as an index. An
// empty code, or one starting with a non-digit, reads as 0 and so counts as an index. The v <
// 100000000 bound stops long digit runs from growing v further. For Shenzhen, an index code starts
// with "39"; any other market never has one.
bool IsIndexCode(std::string_view code, int market) {
    if (market == kMarketShanghai) {
        if (!code.empty() && code[0] == '8') return true;
        long long v = 0;
        std::size_t i = 0;
        for (; i < code.size() && code[i] >= '0' && code[i] <= '9' && v < 100000000; ++i) v = v * 10 + (code[i] - '0');
        return v >= 990000 || v <= 999;
    }
    if (market == kMarketShenzhen) return code.substr(0, 2) == "39";
    return false;
}

// Example: 2 decimals or fewer give 100, 3 give 1000 and 4 give 10000.
float PriceDivisor(int decimals) {
    return decimals <= 2 ? 100.0f : f32(100.0 * std::pow(10.0, decimals - 2));
}

// The market, code and head word are read and checked first, because the code chooses the price
// divisor and the index rule used for every field after them.
bool DecodeSnapshotEntry(BodyCursor& cursor, const MarketDirectories& directories, TTDX_PKDAT& out) {
    Reader in(cursor);
    TTDX_PKDAT r{};
    r.Market = in.raw<std::uint8_t>();
    in.copy(r.Code, 6);
    r.HeadWord = in.raw<std::uint16_t>();
    if (!in.ok()) return false;

    const std::string_view code = FixedText(r.Code, 6);
    const double D = PriceDivisor(directories.StockDecimals(code, r.Market));
    const bool idx = IsIndexCode(code, r.Market);

    // Price is the first number over D, and the other prices are deltas from Price. With D 100,
    // the wire values 1234 and -34 give Price 12.34 and PrevClose 12.00.
    r.Price = f32(in.number() / D);
    r.PrevClose = f32(r.Price + in.number() / D);
    r.Open = f32(r.Price + in.number() / D);
    r.High = f32(r.Price + in.number() / D);
    r.Low = f32(r.Price + in.number() / D);
    in.number();  // the server's time, not used
    const double w7 = in.number();
    r.Number7 = idx ? f32(w7 * 0.01) : f32(r.Price + w7 / D);
    r.Volume = TruncToInt32(in.number());
    r.Number9 = TruncToInt32(in.number());
    r.Amount = in.raw<float>();
    r.InnerVolume = TruncToInt32(in.number());
    r.OuterVolume = TruncToInt32(in.number());
    r.Number12 = f32(in.number() / D);

    // Codes starting with a digit carry five depth levels of four numbers each. Codes starting
    // with a letter carry a shorter layout with three volume pairs.
    if (static_cast<unsigned char>(r.Code[0]) < 'A') {
        const double w13 = in.number();
        r.Number13 = idx ? f32(r.Price + w13 / D) : f32(w13 * 0.01);
        for (int L = 0; L < 5; ++L) {
            const double va = in.number(), vb = in.number(), vc = in.number(), vd = in.number();
            r.BidPrice[L] = idx ? f32(va * 10000) : f32(r.Price + va / D);
            r.AskPrice[L] = !idx ? f32(r.Price + vb / D) : (L == 2 ? f32(vb / D) : f32(vb * 10000));
            r.BidVolume[L] = TruncToInt32(vc);
            r.AskVolume[L] = TruncToInt32(vd);
        }
    } else {
        r.Number13Int = TruncToInt32(in.number());
        r.BidPrice[0] = f32(r.Price + in.number() / D);
        r.AskPrice[0] = f32(r.Price + in.number() / D);
        r.AskPrice[1] = f32(in.number());
        r.AskPrice[2] = f32(r.PrevClose + in.number() / D);
        for (int k = 0; k < 3; ++k) {
            r.BidVolume[k] = TruncToInt32(in.number());
            r.AskVolume[k] = TruncToInt32(in.number());
        }
    }

    // Both layouts share this tail, and the entry is accepted only if the tail also fits.
    r.TailWord = in.raw<std::uint16_t>();
    r.TailByte = in.raw<std::uint8_t>();
    r.TailPrice1 = f32(r.Price + in.number() / D);
    r.TailPrice2 = f32(r.Price + in.number() / D);
    r.TailPrice3 = f32(r.Price + in.number() / D);
    r.TailRatio = f32(in.raw<std::int16_t>() * 0.01);
    r.TailWord2 = in.raw<std::uint16_t>();
    if (!in.ok()) return false;

    // out and the cursor change only here, after every field has read.
    out = r;
    cursor.pos = in.pos();
    return true;
}

std::vector<TTDX_MIN> DecodeMinutes(BodyCursor& cursor, int n, int decimals, std::string_view code, int market) {
    std::vector<TTDX_MIN> out;
    // Each record takes at least one byte per packed number, so capping the reservation at the
    // body size bounds it even when the reply gives a large n. A negative n reserves nothing and
    // runs the loop zero times.
    out.reserve(std::min(static_cast<std::size_t>(std::max(n, 0)), cursor.body.size()));
    Reader in(cursor);
    const double D = PriceDivisor(decimals);
    const bool idx = IsIndexCode(code, market);
    float p = 0, a = 0;
    // p and a hold the previous minute's price and average. They and the cursor are committed only
    // after all three numbers of the record read.
    for (int i = 0; i < n; ++i) {
        TTDX_MIN r{};
        const float pNext = f32(p + in.number() / D);
        // The first minute's average starts from its own price, and later ones start from the
        // previous average. The average delta is in hundredths of a price unit: with D 100, a wire
        // value of 50 adds 0.005.
        const float aStart = i == 0 ? pNext : a;
        const float aNext = f32(aStart + (in.number() / D) * 0.01);
        const double v = in.number();
        if (!in.ok()) break;
        p = r.Price = pNext;
        a = r.AvgPrice = aNext;
        // Index volumes come in hundreds.
        r.Volume = TruncToInt32(idx ? v * 100 : v);
        out.push_back(r);
        cursor.pos = in.pos();
    }
    return out;
}

std::vector<TTDX_DAYInfo> DecodeDays(BodyCursor& cursor, int n, bool hasExtra) {
    std::vector<TTDX_DAYInfo> out;
    out.reserve(std::min(static_cast<std::size_t>(std::max(n, 0)), cursor.body.size()));
    Reader in(cursor);
    // Open is a delta from the previous day's close (0 before the first record), and the other
    // prices are deltas from Open, all in units of 0.001. Example: a close of 10.500 followed by a
    // wire value of 500 gives the next open 11.000.
    float c = 0;
    for (int i = 0; i < n; ++i) {
        TTDX_DAYInfo r{};
        r.Date = in.raw<std::uint32_t>();
        r.Open = f32(c + in.number() * 0.001);
        r.Close = f32(r.Open + in.number() * 0.001);
        r.High = f32(r.Open + in.number() * 0.001);
        r.Low = f32(r.Open + in.number() * 0.001);
        r.Volume = TruncToInt32(in.number());
        r.Amount = in.raw<float>();
        // hasExtra must match the reply. Otherwise every later field of the stream is read at the
        // wrong offset.
        if (hasExtra) {
            r.ExtraA = in.raw<std::uint16_t>();
            r.ExtraB = in.raw<std::uint16_t>();
        }
        if (!in.ok()) break;
        c = r.Close;
        out.push_back(r);
        cursor.pos = in.pos();
    }
    return out;
}

std::vector<TTDX_MIN> DecodeHistoryMinutes(BodyCursor& cursor, int n, int decimals, std::string_view code, int market) {
    std::vector<TTDX_MIN> out;
    out.reserve(std::min(static_cast<std::size_t>(std::max(n, 0)), cursor.body.size()));
    Reader in(cursor);
    const double D = PriceDivisor(decimals);
    const bool idx = IsIndexCode(code, market);
    float p = 0;
    // Running totals over the minutes read so far. amount and volume weigh each price by its
    // volume, clamped at 0. prices sums the prices for the plain mean used while the total volume
    // is still 0.
    double amount = 0, volume = 0, prices = 0;
    for (int i = 0; i < n; ++i) {
        TTDX_MIN r{};
        const float pNext = f32(p + in.number() / D);
        in.number();
        const double v = in.number();
        if (!in.ok()) break;
        p = r.Price = pNext;
        r.Volume = TruncToInt32(idx ? v * 100 : v);
        amount += static_cast<double>(r.Price) * std::max(v, 0.0);
        volume += std::max(v, 0.0);
        prices += r.Price;
        // Example: prices 10 and 12 with volumes 100 and 300 give (1000 + 3600) / 400 = 11.5. The
        // weights use the wire volume, not the index volume times 100; that factor would cancel in
        // the ratio anyway.
        r.AvgPrice = f32(volume > 0 ? amount / volume : prices / (i + 1));
        out.push_back(r);
        cursor.pos = in.pos();
    }
    return out;
}

namespace {

// Ticks of today or of a past day: the same records but for their end, today's the order
// count (packed) and the side (u16), a past day's the side (packed) and a packed number
// of no use.
std::vector<TTDX_DEALInfo> decodeTicks(BodyCursor& cursor, int n, bool history) {
    std::vector<TTDX_DEALInfo> out;
    out.reserve(std::min(static_cast<std::size_t>(std::max(n, 0)), cursor.body.size()));
    Reader in(cursor);
    // q is the running price in the wire unit of 0.01 and is committed only after the whole record
    // reads. The later multiply by 10 runs unsigned, so an out-of-range product wraps instead of
    // overflowing a signed int. Example: q 1234 stores Price 12340.
    std::int32_t q = 0;
    for (int i = 0; i < n; ++i) {
        TTDX_DEALInfo r{};
        r.Time = in.raw<std::uint16_t>();
        const std::int32_t qNext = TruncToInt32(q + in.number());
        // The stored price is in 0.001 yuan; q stays in the wire unit of 0.01 yuan.
        r.Price = static_cast<std::int32_t>(static_cast<std::uint32_t>(qNext) * 10u);
        r.Volume = TruncToInt32(in.number());
        if (history) {
            // A past day's side is packed, and the number after it is read only to move past it.
            r.Side = static_cast<std::uint16_t>(TruncToInt32(in.number()));
            in.number();
        } else {
            r.Num = TruncToInt32(in.number());
            r.Side = in.raw<std::uint16_t>();
        }
        if (!in.ok()) break;
        q = qNext;
        out.push_back(r);
        cursor.pos = in.pos();
    }
    return out;
}

}  // namespace

// Both entry points share decodeTicks; only the end of each record differs.
std::vector<TTDX_DEALInfo> DecodeDeals(BodyCursor& cursor, int n) { return decodeTicks(cursor, n, false); }

std::vector<TTDX_DEALInfo> DecodeHistoryDeals(BodyCursor& cursor, int n) { return decodeTicks(cursor, n, true); }
