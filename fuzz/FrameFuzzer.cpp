// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds an arbitrary byte stream to the quote client as its receive thread would: the
// stream is cut into frames by the client's own reading of header and lengths, and each
// frame is handed over and decoded as the answer to the request in flight (the first
// input byte picks the first command, the next frames take the following ones). Every
// frame must be handed over whole, clear Busy, raise at most one decode event, and raise
// it when it holds a plain body long enough for a count and came whole (a frame that
// repeats the one before for another request, or a damaged one, is not taken).
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QuoteClient.h"

namespace {

const TTDX_MSG kCommands[] = {
    {CMD_INITMARKET, "", 0, 0, 0},     {CMD_MINS, "399001SZ", 0, 0, 0},
    {CMD_DAYS, "999999SH", 1, 0, 100}, {CMD_PKDAT, "999999SH,000001SZ", 0, 0, 0},
    {CMD_DEALS, "000001", 0, 0, 2000},
};

struct Seen {
    int reads = 0, afters = 0, events = 0, handled = 0;
    bool whole = false;
    std::size_t frameBodyLength = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "frame_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);  // the client's reply watch is a timer
    static TTDXManager client;
    static Seen seen;
    static bool bound = false;
    if (!bound) {
        bound = true;
        client.OnReadData = [](const std::uint8_t* p) {
            ++seen.reads;
            // RecvLen, then the header and the body exactly as received.
            seen.frameBodyLength = p[2 + 12] | (p[2 + 13] << 8);
        };
        client.OnAfterReadData = [](int) { ++seen.afters; };
        client.onReplyHandled = [](const TTDX_MSG&, bool whole) {
            ++seen.handled;
            seen.whole = whole;
        };
        client.OnDecodePacket_MINS = [](TCallBackStockInfo&, std::span<const TTDX_MIN>, int, int) { ++seen.events; };
        client.OnDecodePacket_DAYS = [](TCallBackStockInfo&, std::span<const TTDX_DAYInfo>, int, int) { ++seen.events; };
        client.OnDecodePacket_DEALS = [](TCallBackStockInfo&, std::span<const TTDX_DEALInfo>, int, int) { ++seen.events; };
        client.OnDecodePacket_PKDAT = [](std::span<const TTDX_PKDAT>, int) { ++seen.events; };
    }
    if (size < 1) return 0;
    std::size_t at = 1;
    const ReadExactlyFn read = [&](std::uint8_t* to, std::size_t n) {
        if (size - at < n) return false;
        std::memcpy(to, data + at, n);
        at += n;
        return true;
    };
    std::uint8_t header[kReplyHeaderSize];
    static std::vector<std::uint8_t> body(kBodyCapacity);
    for (unsigned pick = data[0];; ++pick) {
        std::size_t length = 0;
        if (ReadReplyFrame(read, header, body, length) != FrameRead::Complete) break;
        const TTDX_MSG& request = kCommands[pick % 5];
        client.SetRequestInFlight(request);
        client.StockCount[0] = 0;
        seen = Seen{};
        client.HandleInput(header, body.data(), length);
        if (client.Busy() || seen.reads != 1 || seen.afters != 1 || seen.handled != 1 || seen.events > 1 ||
            seen.frameBodyLength != length)
            std::abort();
        const std::size_t wire = header[12] | (header[13] << 8), unpacked = header[14] | (header[15] << 8);
        const bool plain = !(header[4] & 0x10);
        const std::size_t countEnd = request.MsgType == CMD_PKDAT ? 4 : 2;
        const bool decodable = plain && unpacked > 2 && wire >= unpacked && unpacked >= countEnd;
        if (request.MsgType != CMD_INITMARKET && decodable && seen.whole && seen.events != 1) std::abort();
    }
    return 0;
}
