// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarketDirectory.h"

#include <algorithm>
#include <cstring>

#include "Gbk.h"

// A field filled to its size has no zero byte and is taken whole, as a six-digit code in Code[6]
// is.
std::string_view FixedText(const char* field, std::size_t size) {
    const void* zero = std::memchr(field, 0, size);
    return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size};
}

// Markets other than 0 and 1 are ignored.
void MarketDirectories::assign(int market, std::size_t start, std::span<const TTDX_STOCKINFO> records) {
    if (market != kMarketShenzhen && market != kMarketShanghai) return;
    std::vector<TTDX_STOCKINFO>& dir = m_markets[market];
    // Shrinking drops every record from `start` on, so a restart at 0 discards the earlier pages.
    dir.resize(start);  // a gap (never sent by a server) reads as empty records
    dir.insert(dir.end(), records.begin(), records.end());
    auto& index = m_firstOf[market];
    // The index is rebuilt over the whole directory on each page; emplace leaves an existing key
    // alone, so a code listed twice keeps its first position.
    index.clear();
    index.reserve(dir.size());
    for (std::size_t i = 0; i < dir.size(); ++i) index.emplace(std::string(FixedText(dir[i].Code, 6)), i);
}

void MarketDirectories::clear() {
    for (int m = 0; m < 2; ++m) {
        m_markets[m].clear();
        m_firstOf[m].clear();
    }
    // The day-line context is reset too, so HasDayExtra is false until it is set again.
    CurDayMarket = 0;
    CurDayCode.clear();
}

const TTDX_STOCKINFO* MarketDirectories::first(int market, std::string_view code) const {
    if (market != kMarketShenzhen && market != kMarketShanghai) return nullptr;
    const auto it = m_firstOf[market].find(std::string(code));
    return it == m_firstOf[market].end() ? nullptr : &m_markets[market][it->second];
}

// Codes shorter than six bytes never match; market 1 is checked after market 0 and so wins when
// both hold the code.
int MarketDirectories::FindMarket(std::string_view code, std::string_view name) const {
    if (code.size() < 6) return kNoMarket;
    int result = kNoMarket;
    for (int m = 0; m < 2; ++m) {
        if (name.empty()) {
            if (first(m, code)) result = m;
            continue;
        }
        // With a name, the first record matching both code and name counts.
        for (const TTDX_STOCKINFO& r : m_markets[m]) {
            // Unlike the empty-name case, every record with the code is tried, not only its first.
            if (FixedText(r.Code, 6) == code && gbk::toUtf8(FixedText(r.Name, 8)) == name) {
                result = m;
                break;
            }
        }
    }
    return result;
}

std::string MarketDirectories::StockName(std::string_view code, int market) const {
    return gbk::toUtf8(StockNameGbk(code, market));
}

std::string_view MarketDirectories::StockNameGbk(std::string_view code, int market) const {
    std::string_view name;
    for (int m = 0; m < 2; ++m) {
        // Any market of 2 or above, 255 included, searches both, and market 1, checked last,
        // overwrites market 0's name.
        if (market < 2 && m != market) continue;
        if (const TTDX_STOCKINFO* r = first(m, code)) name = FixedText(r->Name, 8);
    }
    return name;
}

int MarketDirectories::StockDecimals(std::string_view code, int market) const {
    const TTDX_STOCKINFO* r = first(market, code);
    // An unknown market or code gives 2 decimals.
    return r ? r->Decimals : 2;
}

bool MarketDirectories::HasDayExtra() const {
    const TTDX_STOCKINFO* r = first(CurDayMarket, CurDayCode);
    return r && r->DayExtraFlag == 0;
}

// A function-local static, built on the first call.
MarketDirectories& TDXDirectories() {
    static MarketDirectories directories;
    return directories;
}
