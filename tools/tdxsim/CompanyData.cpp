// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompanyData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "CivilDate.h"
#include "Gbk.h"

namespace {

// Streams of their own, apart from those of the prices.
constexpr std::uint64_t kProfileStream = 0xC0;
constexpr std::uint64_t kRightsStream = 0xC1;
constexpr std::uint64_t kFinanceStream = 0xC2;
constexpr std::uint64_t kTextStream = 0xC3;

std::string fixed(double v, int decimals = 2) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string dateText(std::uint32_t d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", d / 10000, d / 100 % 100, d % 100);
    return text;
}

// The weekday on or after a date.
std::uint32_t weekdayFrom(int year, int month, int day) {
    int days = civil::daysFromCivil(year, month, day);
    while (civil::weekdayFromDays(days) >= 5) ++days;
    return static_cast<std::uint32_t>(civil::yyyymmddFromDays(days));
}

// A block name fills at most 8 bytes of GBK and ends with a zero: cut whole characters.
std::string blockName(std::string_view utf8) {
    std::string name = gbk::fromUtf8(utf8);
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t width = static_cast<unsigned char>(name[i]) >= 0x80 ? 2 : 1;
        if (i + width > 8) break;
        i += width;
        cut = i;
    }
    name.resize(cut);
    return name;
}

struct Block {
    std::string name;  // UTF-8
    std::uint16_t type;
    std::vector<const Security*> members;
};

// The file a client parses: a 384-byte header, the block count (u16), then per block its
// name (9 bytes), code count and type (u16 each) and a 2,800-byte slot of 7-byte codes.
std::string blockFileOf(std::string_view title, const std::vector<Block>& blocks) {
    std::string file(CompanyData::kBlockFileHeader, '\0');
    const std::string head = gbk::fromUtf8(title);
    std::memcpy(file.data(), head.data(), std::min(head.size(), file.size() - 1));
    file.push_back(static_cast<char>(blocks.size() & 0xFF));
    file.push_back(static_cast<char>(blocks.size() >> 8));
    for (const Block& b : blocks) {
        std::string name = blockName(b.name);
        name.resize(9, '\0');
        file += name;
        const std::size_t n = std::min(b.members.size(), CompanyData::kBlockCodes);
        for (const std::size_t v : {n, static_cast<std::size_t>(b.type)}) {
            file.push_back(static_cast<char>(v & 0xFF));
            file.push_back(static_cast<char>(v >> 8));
        }
        std::string slot(CompanyData::kBlockSlot, '\0');
        for (std::size_t i = 0; i < n; ++i) std::memcpy(slot.data() + 7 * i, b.members[i]->code.data(), 6);
        file += slot;
    }
    return file;
}

}  // namespace

CompanyData::CompanyData(const SyntheticMarket& market) : m_market(market) {
    std::vector<const Security*> stocks;
    std::set<std::string> regions, industries, concepts;
    for (int m = 0; m < 2; ++m)
        for (const Security& s : market.securities(m))
            if (hasCompany(s)) {
                stocks.push_back(&s);
                regions.insert(s.region);
                industries.insert(s.industry);
                concepts.insert(s.concepts);
            }
    std::uint16_t n = 0;
    for (const std::string& r : regions) m_regionNumbers[r] = ++n;
    n = 0;
    for (const std::string& i : industries) m_industryNumbers[i] = ++n;

    const auto where = [&](auto keep) {
        std::vector<const Security*> out;
        std::copy_if(stocks.begin(), stocks.end(), std::back_inserter(out), keep);
        return out;
    };
    // The general file: industries (type 2) and regions (type 3).
    std::vector<Block> general;
    for (const std::string& i : industries)
        general.push_back({i, 2, where([&](const Security* s) { return s->industry == i; })});
    for (const std::string& r : regions)
        general.push_back({r, 3, where([&](const Security* s) { return s->region == r; })});
    // Concepts (type 4).
    std::vector<Block> conceptBlocks;
    for (const std::string& c : concepts)
        conceptBlocks.push_back({c, 4, where([&](const Security* s) { return s->concepts == c; })});
    // Styles (type 5): by float shares and by price, the largest and the smallest 200.
    const auto ranked = [&](auto key, bool top) {
        std::vector<const Security*> out = stocks;
        std::stable_sort(out.begin(), out.end(), [&](const Security* a, const Security* b) {
            return top ? key(*a) > key(*b) : key(*a) < key(*b);
        });
        out.resize(std::min<std::size_t>(out.size(), 200));
        return out;
    };
    const auto shares = [](const Security& s) { return s.floatShares; };
    const auto price = [](const Security& s) { return static_cast<double>(s.prevClose); };
    const std::vector<Block> style{
        {"大盘股", 5, ranked(shares, true)}, {"小盘股", 5, ranked(shares, false)},
        {"高价股", 5, ranked(price, true)},  {"低价股", 5, ranked(price, false)},
        {"活跃股", 5, where([](const Security* s) { return s->liquid; })},
    };
    // Indices (type 6): their members, the first 400 of a larger index.
    std::vector<Block> indices;
    for (int m = 0; m < 2; ++m)
        for (const Security& s : market.securities(m)) {
            if (s.kind != SecurityKind::Index) continue;
            Block b{s.name, 6, {}};
            for (const auto& [mm, i] : s.members) b.members.push_back(&market.securities(mm)[i]);
            indices.push_back(std::move(b));
        }
    m_blockFiles.emplace("block.dat", blockFileOf("tdxsim 一般板块", general));
    m_blockFiles.emplace("block_gn.dat", blockFileOf("tdxsim 概念板块", conceptBlocks));
    m_blockFiles.emplace("block_fg.dat", blockFileOf("tdxsim 风格板块", style));
    m_blockFiles.emplace("block_zs.dat", blockFileOf("tdxsim 指数板块", indices));
}

const std::string* CompanyData::blockFile(std::string_view name) const {
    const auto it = m_blockFiles.find(name);
    return it == m_blockFiles.end() ? nullptr : &it->second;
}

std::uint64_t CompanyData::streamOf(const Security& s, std::uint64_t purpose) const {
    SplitMix64 mix(m_market.seed() * 0x2545F4914F6CDD1DULL ^ (s.number << 8) ^
                   (static_cast<std::uint64_t>(s.market) << 40) ^ (purpose << 48));
    return mix.next();
}

CompanyData::Profile CompanyData::profile(const Security& s) const {
    SplitMix64 r(streamOf(s, kProfileStream));
    const int today = m_market.date();
    const int year = today / 10000;
    // Listed 3 to 27 years ago, on a weekday in spring or autumn, never after 2 years ago.
    const int listedYear = std::max(1991, year - 3 - static_cast<int>(r.below(25)));
    const std::uint32_t listed = weekdayFrom(listedYear, 3 + static_cast<int>(r.below(8)), 1 + static_cast<int>(r.below(28)));
    // The latest quarter end at least 45 days old; the report came out a month after it.
    const int todayDays = civil::daysFromCivil(year, today / 100 % 100, today % 100);
    std::uint32_t reported = 0;
    for (int y = year; y >= year - 1 && !reported; --y)
        for (const auto& [month, day] : {std::pair{12, 31}, {9, 30}, {6, 30}, {3, 31}})
            if (civil::daysFromCivil(y, month, day) + 45 <= todayDays) {
                reported = static_cast<std::uint32_t>(civil::yyyymmddFromDays(civil::daysFromCivil(y, month, day) + 30));
                break;
            }
    // Some shares are not (yet) floating: total shares 1 to 1.6 times the float.
    const double total = s.floatShares * (100 + r.below(61)) / 100.0;
    return {total, listed, reported};
}

std::vector<CompanyData::ExRights> CompanyData::exRights(const Security& s) const {
    if (!hasCompany(s)) return {};
    const Profile p = profile(s);
    SplitMix64 r(streamOf(s, kRightsStream));
    const int year = m_market.date() / 10000;
    const int firstYear = std::max(static_cast<int>(p.listed / 10000) + 1, year - 5);
    // Walked back from today's shares so that the newest record ends at the shares the
    // finance reply names: a bonus of b per 10 grew the shares by 1 + b/10.
    struct Payout {
        std::uint32_t date;
        double cash, bonus;
    };
    std::vector<Payout> payouts;
    for (int y = firstYear; y < year; ++y) {
        if (r.below(5) == 0) continue;  // a year without a payout
        const double cash = (1 + r.below(40)) / 10.0;
        const double bonus = r.below(3) == 0 ? 2.0 * (1 + r.below(5)) : 0.0;
        payouts.push_back({weekdayFrom(y, 6 + static_cast<int>(r.below(2)), 1 + static_cast<int>(r.below(28))), cash, bonus});
    }
    double floatAfter = s.floatShares, totalAfter = p.totalShares;
    std::vector<ExRights> out;
    for (auto it = payouts.rbegin(); it != payouts.rend(); ++it) {
        if (it->bonus > 0) {
            const double grow = 1 + it->bonus / 10;
            const double floatBefore = floatAfter / grow, totalBefore = totalAfter / grow;
            out.push_back({it->date, 5,
                           {static_cast<float>(floatBefore), static_cast<float>(totalBefore),
                            static_cast<float>(floatAfter), static_cast<float>(totalAfter)}});
            floatAfter = floatBefore;
            totalAfter = totalBefore;
        }
        out.push_back({it->date, 1, {static_cast<float>(it->cash), 0.0f, static_cast<float>(it->bonus), 0.0f}});
    }
    std::reverse(out.begin(), out.end());
    // Oldest first, the dividend before the share change of the same day.
    return out;
}

CompanyData::Finance CompanyData::finance(const Security& s) const {
    Finance f;
    if (!hasCompany(s)) return f;
    const Profile p = profile(s);
    SplitMix64 r(streamOf(s, kFinanceStream));
    const bool bank = s.industry == "银行" || s.industry == "证券";
    const double total = p.totalShares;
    const double price = s.prevClose / 100.0;
    // Book value from the price: price-to-book 0.8 to 6; money in 1,000 yuan.
    const double equity = total * 10.0 * price / (0.8 + r.below(53) / 10.0);
    const double assets = equity * (bank ? 10 + r.below(6) : 1.4 + r.below(26) / 10.0);
    // The quarters of the year the report covers, for the flows.
    // The report comes out the month after its quarter: January's covers the fourth.
    const int month = static_cast<int>(p.reported / 100 % 100);
    const int quarter = month == 1 ? 4 : (month - 1) / 3;
    const double share = quarter / 4.0;
    const double revenue = assets * (bank ? 0.03 : 0.3 + r.below(50) / 100.0) * share;
    const double profit = equity * (2 + r.below(14)) / 100.0 * share;
    const double notFloating = total - s.floatShares;
    f.floatShares = static_cast<float>(s.floatShares);
    f.province = m_regionNumbers.at(s.region);
    f.industry = m_industryNumbers.at(s.industry);
    f.updated = p.reported;
    f.listed = p.listed;
    const double figures[30] = {
        total,                      // total shares
        notFloating * 0.6,          // state shares
        notFloating * 0.4,          // founders' shares
        0,                          // legal-person shares
        0,                          // B shares
        0,                          // H shares
        0,                          // staff shares
        assets,                     // total assets
        assets * (bank ? 0.9 : 0.5),  // current assets
        assets * (bank ? 0.02 : 0.3),  // fixed assets
        assets * 0.02,              // intangible assets
        static_cast<double>(10000 + r.below(290000)),  // holders
        (assets - equity) * 0.7,    // current liabilities
        (assets - equity) * 0.3,    // long-term liabilities
        equity * 0.3,               // capital reserve
        equity,                     // net assets
        revenue,                    // main revenue
        revenue * 0.25,             // main profit
        revenue * 0.15,             // receivables
        profit * 1.3,               // operating profit
        profit * 0.05,              // investment income
        profit * 1.1,               // operating cash flow
        profit * 0.4,               // total cash flow
        bank ? 0 : assets * 0.08,   // inventory
        profit * 1.33,              // total profit
        profit * 1.02,              // profit after tax
        profit,                     // net profit
        equity * 0.25,              // undistributed profit
        equity * 1000 / (total * 10000),  // net assets per share, yuan
        static_cast<double>(quarter),      // the quarter the report covers
    };
    for (int i = 0; i < 30; ++i) f.figures[i] = static_cast<float>(figures[i]);
    return f;
}

CompanyData::InfoFile CompanyData::infoFile(const Security& s) const {
    InfoFile file;
    if (!hasCompany(s)) return file;
    file.name = s.code + ".txt";
    const Profile p = profile(s);
    const Finance f = finance(s);
    SplitMix64 r(streamOf(s, kTextStream));
    const std::string title = s.name + "(" + s.code + ")";
    const std::string price = fixed(s.prevClose / 100.0);
    std::string rights;
    for (const ExRights& x : exRights(s))
        rights += x.category == 1 ? dateText(x.date) + "  10派" + fixed(x.values[0]) + "元" +
                                        (x.values[2] > 0 ? " 10送" + fixed(x.values[2], 0) + "股" : "") + "\r\n"
                                  : dateText(x.date) + "  股本变动 总股本" + fixed(x.values[3]) + "万股\r\n";
    if (rights.empty()) rights = "上市以来暂无分红送转。\r\n";
    const std::pair<const char*, std::string> sections[] = {
        {"最新提示", "☆最新提示☆ " + title + "\r\n最新收盘价: " + price + "元  报告日期: " + dateText(f.updated) +
                         "\r\n每股净资产: " + fixed(f.figures[28]) + "元  总股本: " + fixed(f.figures[0]) + "万股\r\n"},
        {"公司概况", "☆公司概况☆ " + title + "\r\n所属地区: " + s.region + "  所属行业: " + s.industry +
                         "\r\n上市日期: " + dateText(p.listed) + "  概念: " + s.concepts +
                         "\r\n公司主营" + s.industry + "相关业务, 经营稳健, 在" + s.region + "地区具有一定影响力。\r\n"},
        {"财务分析", "☆财务分析☆ " + title + "\r\n总资产(千元): " + fixed(f.figures[7], 0) + "\r\n净资产(千元): " +
                         fixed(f.figures[15], 0) + "\r\n净利润(千元): " + fixed(f.figures[26], 0) + "\r\n"},
        {"股东研究", "☆股东研究☆ " + title + "\r\n股东户数: " + fixed(f.figures[11], 0) + "户\r\n户均持股: " +
                         fixed(f.floatShares * 10000 / f.figures[11], 0) + "股\r\n"},
        {"股本结构", "☆股本结构☆ " + title + "\r\n总股本: " + fixed(f.figures[0]) + "万股\r\n流通A股: " +
                         fixed(f.floatShares) + "万股\r\n"},
        {"分红扩股", "☆分红扩股☆ " + title + "\r\n" + rights},
        {"行业分析", "☆行业分析☆ " + title + "\r\n" + s.industry + "行业景气度" +
                         (r.below(2) ? "回升" : "平稳") + ", 公司在行业中排名第" + std::to_string(1 + r.below(60)) + "位。\r\n"},
    };
    for (const auto& [name, utf8] : sections) {
        const std::string text = gbk::fromUtf8(utf8);
        file.categories.push_back({gbk::fromUtf8(name), static_cast<std::uint32_t>(file.text.size()),
                                   static_cast<std::uint32_t>(text.size())});
        file.text += text;
    }
    return file;
}
