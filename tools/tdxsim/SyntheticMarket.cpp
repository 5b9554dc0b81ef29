// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticMarket.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "Gbk.h"
#include "TradingDay.h"

namespace {

// A security that exists whatever the seed. Region, industry and concepts default to empty; an
// index never uses them, and the constructor takes a stock's three from here instead of drawing
// them.
struct Fixed {
    const char* code;
    const char* name;
    int market;
    SecurityKind kind;
    const char* region = "";
    const char* industry = "";
    const char* concepts = "";
};

// The indices the client tracks and the stocks of the shipped watch list.
const Fixed kFixed[] = {
    {"999999", "上证指数", 1, SecurityKind::Index},
    {"000300", "沪深300", 1, SecurityKind::Index},
    {"399001", "深证成指", 0, SecurityKind::Index},
    {"399005", "中小板指", 0, SecurityKind::Index},
    {"399006", "创业板指", 0, SecurityKind::Index},
    {"000001", "深发展A", 0, SecurityKind::Stock, "深圳", "银行", "融资融券"},
    {"002155", "辰州矿业", 0, SecurityKind::Stock, "湖南", "有色金属", "黄金概念"},
    {"000630", "铜陵有色", 0, SecurityKind::Stock, "安徽", "有色金属", "融资融券"},
    {"600489", "中金黄金", 1, SecurityKind::Stock, "北京", "有色金属", "黄金概念"},
    {"600030", "中信证券", 1, SecurityKind::Stock, "北京", "证券", "融资融券"},
    {"600111", "包钢稀土", 1, SecurityKind::Stock, "内蒙古", "有色金属", "稀土永磁"},
};

// Code ranges of each market and how many stocks each gets.
struct Range {
    // Range: codes first to first + span - 1 of a market, of which count are drawn. For example,
    // {0, 1, 999, 480} picks 480 of the codes 000001 to 000999.
    int market;
    int first;
    int span;
    int count;
};
// The code set is shared across both markets. A drawn code that a kFixed entry already holds is
// dropped, so that range yields one stock fewer. For example, 000300 is the Shanghai index, so a
// Shenzhen stock with that code is dropped.
const Range kRanges[] = {
    {0, 1, 999, 480},     {0, 1000, 999, 120},   {0, 2000, 999, 900},   {0, 300000, 999, 860},
    {1, 600000, 999, 820}, {1, 601000, 999, 240}, {1, 603000, 999, 640}, {1, 605000, 499, 90},
    {1, 688000, 999, 420},
};

// Name parts are chosen with random.below(20). kNameFirst, kNameSecond, kNameTrade and kRegions
// each need exactly 20 entries, and kConcepts 14, or a draw falls outside its table.
const char* const kNameFirst[] = {"华", "中", "东", "南", "西", "北", "金", "新", "长", "海", "天", "国",
                                  "大", "宏", "恒", "泰", "安", "信", "通", "明"};
const char* const kNameSecond[] = {"发", "达", "兴", "源", "盛", "丰", "科", "鑫", "远", "光", "宇", "阳",
                                   "峰", "汇", "隆", "邦", "联", "创", "瑞", "和"};
// The last word of a name and the industry it stands for.
struct NameWord {
    const char* word;
    const char* industry;
};
const NameWord kNameTrade[] = {
    {"股份", "综合"},     {"科技", "电子信息"}, {"电子", "电子信息"}, {"药业", "医药"},     {"电力", "电力"},
    {"银行", "银行"},     {"地产", "房地产"},   {"化工", "化工"},     {"钢铁", "钢铁"},     {"汽车", "汽车"},
    {"证券", "证券"},     {"矿业", "有色金属"}, {"机械", "机械"},     {"食品", "食品饮料"}, {"传媒", "传媒"},
    {"能源", "石油"},     {"环保", "环保"},     {"材料", "建材"},     {"物流", "交通运输"}, {"软件", "计算机"},
};
const char* const kRegions[] = {"北京", "上海", "广东", "深圳", "浙江", "江苏", "山东", "福建", "湖南", "湖北",
                                "四川", "河南", "安徽", "辽宁", "天津", "重庆", "江西", "云南", "陕西", "内蒙古"};
const char* const kConcepts[] = {"新能源", "稀土永磁", "黄金概念", "锂电池", "人工智能", "芯片", "5G",
                                 "创投", "融资融券", "央企改革", "大数据", "军工", "节能环保", "物联网"};

// Weekdays of history before today, oldest first: about ten years at some 261 weekdays a year.
constexpr int kHistoryDays = 2610;

// Left-pads with zeros, so 1 becomes "000001". Callers here pass at most six digits.
std::string sixDigits(int v) {
    std::string s = std::to_string(v);
    return std::string(6 - s.size(), '0') + s;
}

// The directory record of a security. It copies exactly six code bytes. The GBK name is cut to the
// field's size, with no terminator when it fills the field. The previous close goes from 0.01 yuan
// to yuan, so 1234 becomes 12.34f. Indices get DayExtraFlag 0 and everything else 1.
TTDX_STOCKINFO record(const Security& s) {
    TTDX_STOCKINFO r{};
    std::memcpy(r.Code, s.code.data(), 6);
    const std::string name = gbk::fromUtf8(s.name);
    std::memcpy(r.Name, name.data(), std::min<std::size_t>(name.size(), sizeof r.Name));
    r.DayExtraFlag = s.kind == SecurityKind::Index ? 0 : 1;
    r.Decimals = static_cast<std::uint8_t>(s.decimals);
    r.PrevClose = static_cast<float>(s.prevClose / 100.0);
    return r;
}

// Each security draws from its own stream, so one can be generated without the others.
std::uint64_t streamSeed(std::uint64_t marketSeed, const Security& s, std::uint64_t purpose) {
    // The number, market and purpose land in separate bit ranges, so each purpose gets its own
    // stream for the same security. The purposes used are 1 for trades, 3 for trend knots, 4 for
    // daily noise, 5 for the open and 6 for bar volumes.
    SplitMix64 mix(marketSeed ^ (s.number << 8) ^ (static_cast<std::uint64_t>(s.market) << 40) ^ (purpose << 48));
    return mix.next();
}

// The number is the code read as an integer, so a code must be all digits.
Security basic(std::string code, std::string name, int market, SecurityKind kind, int decimals,
               std::int32_t basePrice) {
    Security s;
    s.number = static_cast<std::uint64_t>(std::stoi(code));
    s.code = std::move(code);
    s.name = std::move(name);
    s.market = market;
    s.kind = kind;
    s.decimals = decimals;
    s.basePrice = basePrice;
    return s;
}

// The float value used to rank index members; larger comes first.
double weightOf(const Security& s) { return s.floatShares * s.basePrice; }

// Only weekends are skipped, so a Monday's previous trading day is the Friday before it.
std::uint32_t previousTradingDay(std::uint32_t date) {
    return tradingDaysBefore(static_cast<int>(date), 1).front();
}

// The index's members: which securities, by market and position.
struct Member {
    int market;
    std::size_t index;
};

// The first trade sets open, high and low. Side 0 adds to outer and side 1 to inner. Side 2, used
// for the opening and closing calls, adds to neither.
void addTrade(TapeState& st, const Trade& t) {
    if (st.count++ == 0) st.open = st.high = st.low = t.price;
    st.high = std::max(st.high, t.price);
    st.low = std::min(st.low, t.price);
    st.last = t.price;
    st.lastVolume = t.volume;
    st.volume += t.volume;
    st.amount += static_cast<double>(t.volume) * t.price;
    if (t.side == 0) st.outer += t.volume;
    if (t.side == 1) st.inner += t.volume;
}

// The state of a stock after the opening call and after each minute line, in one pass.
std::vector<TapeState> checkpointsOf(const Security& s) {
    std::vector<TapeState> out;
    out.reserve(session::kMinutes + 1);
    TapeState st;
    std::size_t t = 0;
    for (int k = 0; k <= session::kMinutes; ++k) {
        const int until = k == 0 ? session::kAuction : session::minuteEnd(k - 1) - 1;
        for (; t < s.trades.size() && s.trades[t].second <= until; ++t) addTrade(st, s.trades[t]);
        out.push_back(st);
    }
    return out;
}


}  // namespace

// Order matters. Codes are sorted before buildIndices, because members are stored by position.
// prevClose is set before generateTrades, which reads it for the limits. Indices are built after
// every stock's trades exist. The directory is built last, so index previous closes are already
// filled.
SyntheticMarket::SyntheticMarket(std::uint64_t seed, int date)
    : m_baseSeed(seed), m_seed(daySeed(static_cast<std::uint32_t>(date))), m_date(date) {
    // The directory and every price path come from the seed alone.
    SplitMix64 random(seed * 0x9E3779B97F4A7C15ULL + 0x5EEDULL);
    // A code names one security in both markets: the stock directory table has no market column.
    std::set<std::string> taken;
    // The first security to claim a code keeps it. kFixed is added first, so its codes always
    // survive.
    const auto add = [&](Security s) {
        if (!taken.insert(s.code).second) return;
        m_securities[s.market].push_back(std::move(s));
    };
    // Uniform in [low, high), so high must exceed low.
    const auto price = [&](int low, int high) {  // in 0.01 yuan
        return static_cast<std::int32_t>(low + static_cast<int>(random.below(static_cast<std::uint32_t>(high - low))));
    };
    // The draw order is liquid, float shares, band, region, then concept. Liquid comes out true
    // one time in ten.
    const auto stock = [&](std::string code, std::string name, int market, const char* industry) {
        Security s = basic(std::move(code), std::move(name), market, SecurityKind::Stock, 2, price(200, 8000));
        s.liquid = random.below(10) == 0;
        s.floatShares = 20000 + random.below(980000);  // 0.2 to 10 billion shares: a few per cent turnover
        // Between 3.0 and 8.9.
        s.band = (30 + random.below(60)) / 10.0;
        s.region = kRegions[random.below(20)];
        s.industry = industry;
        s.concepts = kConcepts[random.below(14)];
        return s;
    };
    // Fixed stocks still go through stock(), so they consume the same draws as drawn stocks. Their
    // liquid flag, region and concept are then overwritten.
    for (const Fixed& f : kFixed) {
        if (f.kind == SecurityKind::Index) {
            add(basic(f.code, f.name, f.market, f.kind, 2, price(200000, 400000)));
            continue;
        }
        Security s = stock(f.code, f.name, f.market, f.industry);
        s.liquid = true;
        s.region = f.region;
        s.concepts = f.concepts;
        add(std::move(s));
    }
    for (const Range& r : kRanges) {
        // Selection sampling: exactly r.count distinct codes of the range, in order.
        int needed = r.count;
        // Offset o is taken with probability needed / (span - o). Once the offsets left equal the
        // codes still needed, below() is always below needed, so exactly count codes are taken.
        // For example, offset 0 of {0, 1, 999, 480} is taken when below(999) < 480.
        for (int offset = 0; offset < r.span && needed > 0; ++offset) {
            if (static_cast<int>(random.below(static_cast<std::uint32_t>(r.span - offset))) >= needed) continue;
            --needed;
            // A name is drawn only for a taken code, so rejected offsets use up a single draw
            // each.
            const NameWord& trade = kNameTrade[random.below(20)];
            std::string name = std::string(kNameFirst[random.below(20)]) + kNameSecond[random.below(20)] + trade.word;
            add(stock(sixDigits(r.first + offset), std::move(name), r.market, trade.industry));
        }
    }
    // Funds, priced to three decimals in the directory and the snapshots; their trades
    // stay on the 0.01 grid, the finest unit of the tick reply.
    for (int i = 0; i < 40; ++i) {
        // Forty funds per market. Shenzhen gets 159901 to 159940 and Shanghai 510010 to 510400 in
        // steps of 10. Names repeat every ten. Prices run from 0.50 to 3.99 yuan.
        add(basic(sixDigits(159901 + i), "深基金" + std::to_string(i % 10), 0, SecurityKind::Fund, 3, price(50, 400)));
        add(basic(sixDigits(510010 + 10 * i), "上基金" + std::to_string(i % 10), 1, SecurityKind::Fund, 3, price(50, 400)));
    }
    // Sorted by code: find() does a binary search, and index members refer to these positions.
    for (int m = 0; m < 2; ++m)
        std::sort(m_securities[m].begin(), m_securities[m].end(),
                  [](const Security& a, const Security& b) { return a.code < b.code; });
    // The last history date is the trading day before today, so its close is today's previous
    // close.
    m_historyDates = tradingDaysBefore(date, kHistoryDays);
    const std::uint32_t today = static_cast<std::uint32_t>(date);

    // The two markets' days are independent; draw them on two threads.
    const auto drawMarket = [this, today](int m) {
        // Each thread writes only its own market's list. A stock's closeOn reads no other
        // security, so the two threads never touch the same security. Indices are skipped because
        // their levels need their members.
        for (Security& s : m_securities[m]) {
            if (s.kind == SecurityKind::Index) continue;
            s.prevClose = closeOn(s, m_historyDates.back());
            // The trade seed is daySeed(today), the same one tradesOn and barOn use for any past
            // date. Today's tape is therefore exactly what a later date regenerates for this day.
            generateTrades(s, streamSeed(m_seed, s, 1), openOn(s, today), closeOn(s, today));
            // barOn draws its path from the same purpose-1 seed, so the bar and the trades share
            // one path. Trades that fit the bar only partly are kept as they are.
            fitTradesToBar(s.trades, barOn(s, today));
        }
    };
    // Shanghai is drawn on a new thread while Shenzhen is drawn on this one.
    std::thread shanghai(drawMarket, 1);
    drawMarket(0);
    shanghai.join();
    buildIndices();
    for (int m = 0; m < 2; ++m)
        for (const Security& s : m_securities[m]) m_directory[m].push_back(record(s));
}

// An index's level is basePrice times the float-weighted sum of member closes, divided by
// memberBase. With every member at its base price the level equals basePrice; with every member 10
// % higher it is about 1.1 times basePrice.
std::int32_t SyntheticMarket::closeOn(const Security& s, std::uint32_t date) const {
    if (s.kind == SecurityKind::Index) {
        double weighted = 0;
        for (const auto& [m, i] : s.members) {
            const Security& member = m_securities[m][i];
            weighted += member.floatShares * closeOn(member, date);
        }
        return static_cast<std::int32_t>(std::floor(s.basePrice * weighted / s.memberBase + 0.5));
    }
    // A trend through knots every 40 trading days (within 25 % of the base price) and a
    // day's own noise (within 2 %): no day moves more than some 7 %, inside the limits.
    const int t = tradingDayNumber(date);
    // The top 53 bits of one draw give [0, 1), which becomes [-0.25, 0.25). Knot k depends only on
    // the seed, the security and k.
    const auto knot = [&](int k) {
        SplitMix64 r(streamSeed(m_baseSeed + static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ULL, s, 3));
        return static_cast<double>(r.next() >> 11) * 0x1.0p-53 * 0.5 - 0.25;
    };
    const int k = t / 40;
    // A straight line between knot k and knot k + 1. For t = 100, k = 2 and the fraction is 0.5,
    // so the trend is the midpoint of knots 2 and 3.
    const double trend = knot(k) + (knot(k + 1) - knot(k)) * ((t % 40) / 40.0);
    SplitMix64 r(streamSeed(m_baseSeed + static_cast<std::uint64_t>(t) * 0xD1B54A32D192ED03ULL, s, 4));
    // Normal noise with a 1.2 % spread, cut at plus or minus 2 %.
    const double noise = std::clamp(r.normal() * 0.012, -0.02, 0.02);
    // Rounded to the nearest 0.01 yuan and kept at 1 or more. For example, base 1000, trend 0.1
    // and noise -0.01 give 1090.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(s.basePrice * (1.0 + trend + noise) + 0.5)));
}

// quietHistory draws the open with the same purpose-5 seed, so both agree on every day's open.
std::int32_t SyntheticMarket::openOn(const Security& s, std::uint32_t date) const {
    return drawOpen(closeOn(s, previousTradingDay(date)), streamSeed(daySeed(date), s, 5));
}

// Other days are redrawn on a scratch security that carries only what the draw and seeds read. The
// seeds match the constructor's, so redrawing today's date would give s.trades.
std::vector<Trade> SyntheticMarket::tradesOn(const Security& s, std::uint32_t date) const {
    if (date == static_cast<std::uint32_t>(m_date)) return s.trades;
    Security day;
    day.code = s.code;
    day.number = s.number;
    day.market = s.market;
    day.kind = s.kind;
    day.liquid = s.liquid;
    day.prevClose = closeOn(s, previousTradingDay(date));
    generateTrades(day, streamSeed(daySeed(date), s, 1), openOn(s, date), closeOn(s, date));
    fitTradesToBar(day.trades, barOn(s, date));
    return std::move(day.trades);
}

std::vector<DayBar> SyntheticMarket::quietHistory(const Security& s) const {
    std::vector<DayBar> bars;
    bars.reserve(m_historyDates.size());
    // The chain starts at the close before the first history date, then each close becomes the
    // next day's previous close.
    std::int32_t prev = closeOn(s, previousTradingDay(m_historyDates.front()));
    for (const std::uint32_t d : m_historyDates) {
        const std::int32_t close = closeOn(s, d);
        const std::int32_t open = drawOpen(prev, streamSeed(daySeed(d), s, 5));
        bars.push_back(quietBar(d, prev, open, close, s.liquid, streamSeed(daySeed(d), s, 6)));
        prev = close;
    }
    return bars;
}

void SyntheticMarket::buildIndices() {
    struct IndexRule {
        const char* code;
        int market;
        bool (*member)(const Security&);
        std::size_t size;  // largest members by float value; 0 = all
    };
    // A size of 0 takes every qualifying stock. 000300 draws from both markets. Only stocks
    // qualify, never funds or indices.
    static const IndexRule rules[] = {
        {"999999", 1, [](const Security& s) { return s.market == 1; }, 0},
        {"000300", 1, [](const Security&) { return true; }, 300},
        {"399001", 0, [](const Security& s) { return s.market == 0; }, 500},
        {"399005", 0, [](const Security& s) { return s.market == 0 && s.code.starts_with("002"); }, 100},
        {"399006", 0, [](const Security& s) { return s.market == 0 && s.code.starts_with("300"); }, 100},
    };
    // Per index: each member's checkpoints and history are computed once and summed.
    for (const IndexRule& rule : rules) {
        auto& list = m_securities[rule.market];
        // Each rule's code is a kFixed index of the same market, so the search always finds it.
        Security* index = &*std::find_if(list.begin(), list.end(), [&](const Security& s) { return s.code == rule.code; });
        std::vector<Member> members;
        for (int m = 0; m < 2; ++m)
            for (std::size_t i = 0; i < m_securities[m].size(); ++i) {
                const Security& s = m_securities[m][i];
                if (s.kind == SecurityKind::Stock && rule.member(s)) members.push_back({m, i});
            }
        // stable_sort keeps code order among equal weights, so the same seed always picks the same
        // members.
        if (rule.size && members.size() > rule.size) {
            std::stable_sort(members.begin(), members.end(), [this](const Member& a, const Member& b) {
                return weightOf(m_securities[a.market][a.index]) > weightOf(m_securities[b.market][b.index]);
            });
            members.resize(rule.size);
        }
        index->members.clear();
        index->memberBase = 0;
        for (const Member& member : members) {
            const Security& s = m_securities[member.market][member.index];
            index->members.emplace_back(member.market, member.index);
            // memberBase is the summed weight at base prices, the denominator every level shares.
            index->memberBase += s.floatShares * s.basePrice;
        }
        std::vector<double> level(session::kMinutes + 1, 0.0);
        std::vector<TapeState>& points = index->checkpoints;
        points.assign(session::kMinutes + 1, TapeState{});
        for (const Member& member : members) {
            const Security& s = m_securities[member.market][member.index];
            const double w = s.floatShares;
            const std::vector<TapeState> own = checkpointsOf(s);
            for (std::size_t k = 0; k < own.size(); ++k) {
                // A member with no trade yet counts at its previous close, so before the opening
                // call the level is the previous close's level.
                level[k] += w * (own[k].traded() ? own[k].last : s.prevClose);
                TapeState& p = points[k];
                p.count += own[k].count;
                p.volume += own[k].volume;
                p.amount += own[k].amount;
                p.inner += own[k].inner;
                p.outer += own[k].outer;
                p.up += own[k].last > s.prevClose;
                p.down += own[k].traded() && own[k].last < s.prevClose;
            }
        }
        // The same sum in the same order as closeOn: a day's closing level is the next
        // day's previous close.
        const auto points100 = [&](double weighted) {
            return static_cast<std::int32_t>(std::floor(index->basePrice * weighted / index->memberBase + 0.5));
        };
        std::int64_t previousVolume = 0;
        // Open is checkpoint 0's level; high and low are running extremes. lastVolume is the
        // volume added since the previous checkpoint, capped at INT32_MAX. At checkpoint 0 that is
        // the opening call volume.
        for (std::size_t k = 0; k < points.size(); ++k) {
            TapeState& p = points[k];
            p.last = points100(level[k]);
            p.open = k ? points[0].open : p.last;
            p.high = k ? std::max(points[k - 1].high, p.last) : p.last;
            p.low = k ? std::min(points[k - 1].low, p.last) : p.last;
            p.lastVolume = static_cast<std::int32_t>(std::min<std::int64_t>(p.volume - previousVolume, INT32_MAX));
            previousVolume = p.volume;
        }
        // The close of the last history day is also what indexHistory's final bar carries.
        index->prevClose = closeOn(*index, m_historyDates.back());
    }
}

// The lock is held for the whole first computation, so other callers for any index wait. The
// returned reference stays valid because unordered_map never moves its elements.
const std::vector<DayBar>& SyntheticMarket::indexHistory(const Security& index) const {
    const std::lock_guard lock(m_indexLock);
    std::vector<DayBar>& history = m_indexHistories[index.code];
    if (!history.empty()) return history;
    history.assign(m_historyDates.size(), DayBar{});
    std::vector<double> hOpen(history.size()), hHigh(history.size()), hLow(history.size()), hClose(history.size());
    for (const auto& [m, i] : index.members) {
        const Security& s = m_securities[m][i];
        const double w = s.floatShares;
        const std::vector<DayBar> days = quietHistory(s);
        for (std::size_t d = 0; d < days.size(); ++d) {
            hOpen[d] += w * days[d].open;
            hHigh[d] += w * days[d].high;
            hLow[d] += w * days[d].low;
            hClose[d] += w * days[d].close;
            history[d].volume += days[d].volume;
            history[d].amount += days[d].amount;
            // The first history day compares with its own open, since no earlier bar is at hand.
            const std::int32_t before = d ? days[d - 1].close : days[d].open;
            history[d].up += days[d].close > before;
            history[d].down += days[d].close < before;
        }
    }
    // The same sum in the same order as closeOn: a day's closing level is the next day's
    // previous close.
    const auto points100 = [&](double weighted) {
        return static_cast<std::int32_t>(std::floor(index.basePrice * weighted / index.memberBase + 0.5));
    };
    for (std::size_t d = 0; d < history.size(); ++d) {
        DayBar& b = history[d];
        b.date = m_historyDates[d];
        b.open = points100(hOpen[d]);
        b.close = points100(hClose[d]);
        // This keeps each bar containing its own open and close after rounding.
        b.high = std::max({points100(hHigh[d]), b.open, b.close});
        b.low = std::min({points100(hLow[d]), b.open, b.close});
    }
    return history;
}

// Markets other than 0 and 1 find nothing. The search relies on the constructor's sort by code.
const Security* SyntheticMarket::find(int market, std::string_view code) const {
    if (market != 0 && market != 1) return nullptr;
    const auto& list = m_securities[market];
    const auto it = std::lower_bound(list.begin(), list.end(), code,
                                     [](const Security& s, std::string_view c) { return s.code < c; });
    return it != list.end() && it->code == code ? &*it : nullptr;
}

// Trades at exactly `second` are included: at kAuction only the opening call is returned. The
// search relies on trades being in time order.
std::span<const Trade> SyntheticMarket::tradesUntil(const Security& s, int second) const {
    const auto end = std::upper_bound(s.trades.begin(), s.trades.end(), second,
                                      [](int sec, const Trade& t) { return sec < t.second; });
    return {s.trades.data(), static_cast<std::size_t>(end - s.trades.begin())};
}

TapeState SyntheticMarket::stateAt(const Security& s, int second) const {
    if (s.kind == SecurityKind::Index) {
        if (second < session::kAuction || s.checkpoints.empty()) return {};
        int k = 0;
        while (k < session::kMinutes && second >= session::minuteEnd(k) - 1) ++k;
        return s.checkpoints[static_cast<std::size_t>(k)];
    }
    TapeState st;
    for (const Trade& t : tradesUntil(s, second)) addTrade(st, t);
    return st;
}

// Minutes not yet finished repeat the last level with no volume. An index's average counts those
// repeated levels as well.
std::array<MinuteBar, session::kMinutes> SyntheticMarket::minutesAt(const Security& s, int second) const {
    std::array<MinuteBar, session::kMinutes> bars{};
    std::int32_t last = s.prevClose;
    if (s.kind == SecurityKind::Index) {
        const TapeState now = stateAt(s, second);
        double levels = 0;
        for (int i = 0; i < session::kMinutes; ++i) {
            const bool done = now.traded() && second >= session::minuteEnd(i) - 1;
            const TapeState& p = s.checkpoints[static_cast<std::size_t>(i + 1)];
            // The opening call counts to the first minute, as it does for a stock.
            const std::int64_t before = i ? s.checkpoints[static_cast<std::size_t>(i)].volume : 0;
            if (done) last = p.last;
            levels += last;
            // An index has no volume-weighted price: its average is that of its levels.
            bars[static_cast<std::size_t>(i)] = {last, done ? p.volume - before : 0, levels / (i + 1)};
        }
        return bars;
    }
    return minuteBarsOf(tradesUntil(s, second), last);
}

// The same purpose-1 seed as the day's trades and the purpose-6 seed for volume, so the bar and
// the regenerated trades match.
DayBar SyntheticMarket::barOn(const Security& s, std::uint32_t date) const {
    const std::int32_t prev = closeOn(s, previousTradingDay(date));
    return barOfPath(date, prev, openOn(s, date), closeOn(s, date), s.liquid, streamSeed(daySeed(date), s, 1),
                     streamSeed(daySeed(date), s, 6));
}

std::size_t SyntheticMarket::dayCount(const Security& s, int second) const {
    // Today's line is added only after the opening call has traded.
    return m_historyDates.size() + (stateAt(s, second).traded() ? 1 : 0);
}

std::vector<DayBar> SyntheticMarket::daysAt(const Security& s, int second) const {
    return daysAt(s, second, 0, dayCount(s, second));
}

std::vector<DayBar> SyntheticMarket::daysAt(const Security& s, int second, std::size_t from, std::size_t to) const {
    std::vector<DayBar> days;
    // A `from` at or past `to` yields nothing. Each stock bar is recomputed on every call, while
    // index bars come from the cache.
    to = std::min(to, dayCount(s, second));
    for (std::size_t d = from; d < to; ++d) {
        // The slot after the history is today, built from the live tape state.
        if (d == m_historyDates.size()) {
            const TapeState now = stateAt(s, second);
            days.push_back({static_cast<std::uint32_t>(m_date), now.open, now.high, now.low, now.last, now.volume,
                            now.amount, now.up, now.down});
        } else {
            days.push_back(s.kind == SecurityKind::Index ? indexHistory(s)[d] : barOn(s, m_historyDates[d]));
        }
    }
    return days;
}

bool SyntheticMarket::tradedOn(std::uint32_t date) const {
    return date == static_cast<std::uint32_t>(m_date) ||
           std::binary_search(m_historyDates.begin(), m_historyDates.end(), date);
}

std::vector<Trade> SyntheticMarket::tradesOfDate(const Security& s, std::uint32_t date, int second) const {
    // Weekends, dates before the history and future dates give no trades.
    if (s.kind == SecurityKind::Index || !tradedOn(date)) return {};
    if (date == static_cast<std::uint32_t>(m_date)) {
        const std::span<const Trade> done = tradesUntil(s, second);
        // Today's trades are cut at `second`; a past day's trades are complete.
        return {done.begin(), done.end()};
    }
    return tradesOn(s, date);
}

std::array<MinuteBar, session::kMinutes> SyntheticMarket::minutesOfDate(const Security& s, std::uint32_t date,
                                                                        int second) const {
    if (date == static_cast<std::uint32_t>(m_date)) return minutesAt(s, second);
    // Without trades, as for an index or a day without trading, the bars stay flat at the previous
    // trading day's close with no volume.
    return minuteBarsOf(tradesOfDate(s, date, second), closeOn(s, previousTradingDay(date)));
}
