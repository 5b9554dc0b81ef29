// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "CompanyData.h"
#include "SyntheticMarket.h"

using Bytes = std::vector<std::uint8_t>;

// Turns one request frame into the reply frame a real server would send: bytes 1-4 of
// the request echoed in header bytes 5-8, the body zlib-compressed (flag byte 0x1C) when
// it is long enough for that to make it smaller, else plain (0x0C). An empty answer is a
// body holding only its count of 0. Replies depend only on the request, the market and
// the second of the day they are asked at, so equal runs serve equal bytes.
class Responder {
public:
    // Largest answers a real server gives.
    static constexpr std::size_t kDirectoryBatch = 1000;
    static constexpr std::size_t kMaxSnapshots = 80;
    static constexpr std::size_t kMaxTrades = 2000;
    static constexpr std::size_t kMaxDays = 800;
    // A piece of a company's information file or of a block file; a client asks for a
    // block file in pieces of this size.
    static constexpr std::size_t kMaxFilePiece = 30000;
    // A second after the close, when the whole day is served.
    static constexpr int kAfterClose = 24 * 3600 - 1;

    explicit Responder(const SyntheticMarket& market) : m_market(market), m_company(market) {}
    Bytes reply(std::span<const std::uint8_t> request, int second = kAfterClose) const;

    static Bytes frame(std::span<const std::uint8_t> request, const Bytes& body);

private:
    // A security by market and code; market 1 code 000001 is the Shanghai composite
    // (999999), as clients name it in Shanghai.
    const Security* lookup(int market, std::string_view code) const;
    Bytes directory(int market, std::size_t start) const;
    Bytes snapshots(std::span<const std::uint8_t> body, int second) const;
    Bytes minutes(const Security& s, int second) const;
    Bytes days(const Security& s, std::size_t start, std::size_t count, bool floatVolume, int second) const;
    Bytes trades(const Security& s, std::size_t start, std::size_t count, int second) const;
    // A date's ticks and minute lines (today's as the clock stands; none for a day
    // without trading).
    Bytes historyTrades(const Security& s, std::uint32_t date, std::size_t start, std::size_t count, int second) const;
    Bytes historyMinutes(const Security& s, std::uint32_t date, int second) const;
    Bytes infoCategories(const Security& s) const;
    Bytes infoContent(const Security& s, std::string_view file, std::size_t offset, std::size_t length) const;
    Bytes exRights(const Security& s) const;
    Bytes finance(const Security& s) const;
    Bytes blockMeta(std::string_view file) const;
    Bytes blockPiece(std::string_view file, std::size_t offset, std::size_t length) const;

    const SyntheticMarket& m_market;
    CompanyData m_company;
};
