// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SyntheticMarket.h"

// What the server tells about a company besides its prices: the text of its information
// file, its ex-rights records, its finance figures, and the block files that group the
// stocks. All of it is drawn from the seed and the code (the date where a figure has a
// date), so equal runs serve equal bytes; only stocks have any of it.
class CompanyData {
public:
    // One category of a company's information file: its name and where it lies in the file.
    struct Category {
        std::string name;  // GBK
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct InfoFile {
        std::string name;  // "000001.txt"
        std::string text;  // GBK, the categories one after the other
        std::vector<Category> categories;
    };

    // An ex-rights record. Category 1 (除权除息) carries, per 10 shares, the cash
    // dividend, the rights price, the bonus shares and the rights shares; the share
    // changes (2, 3, 5) carry the float and total shares before and after, in 10,000
    // shares.
    struct ExRights {
        std::uint32_t date;  // yyyymmdd
        std::uint8_t category;
        float values[4];
    };

    // The finance figures of the latest report. Shares in 10,000 shares, money in 1,000
    // yuan, the holder count in households.
    struct Finance {
        float floatShares = 0;
        std::uint16_t province = 0, industry = 0;
        std::uint32_t updated = 0, listed = 0;  // yyyymmdd
        float figures[30] = {};                 // from total shares on, in the reply's order
    };

    // The largest block of a block file: 400 codes of 7 bytes fill its 2,800-byte slot.
    static constexpr std::size_t kBlockCodes = 400;
    static constexpr std::size_t kBlockFileHeader = 384;
    static constexpr std::size_t kBlockSlot = 2800;

    explicit CompanyData(const SyntheticMarket& market);

    InfoFile infoFile(const Security& s) const;
    std::vector<ExRights> exRights(const Security& s) const;
    Finance finance(const Security& s) const;
    // block.dat, block_zs.dat, block_fg.dat or block_gn.dat; nullptr for any other name.
    const std::string* blockFile(std::string_view name) const;

    static bool hasCompany(const Security& s) { return s.kind == SecurityKind::Stock; }

private:
    // The total shares, the listing date and the last report date of a stock.
    struct Profile {
        double totalShares;
        std::uint32_t listed;
        std::uint32_t reported;
    };
    Profile profile(const Security& s) const;
    std::uint64_t streamOf(const Security& s, std::uint64_t purpose) const;

    const SyntheticMarket& m_market;
    // Regions and industries numbered by their place in the sorted lists of both markets.
    std::map<std::string, std::uint16_t> m_regionNumbers, m_industryNumbers;
    std::map<std::string, std::string, std::less<>> m_blockFiles;
};
