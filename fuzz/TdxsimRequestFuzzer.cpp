// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary request frames to tdxsim's request handler, as a client on the network
// may send them: the first two input bytes pick the time of day, the rest is the request.
// Whatever it asks, the answer is a whole frame: a header and the body it announces.
#include <cstdint>
#include <cstdlib>

#include "Responder.h"
#include "SyntheticMarket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const SyntheticMarket market(1, 20261211);
    static const Responder responder(market);
    const int second = (data[0] | (data[1] << 8)) % 86400;
    const Bytes reply = responder.reply({data + 2, size - 2}, second);
    if (reply.size() < 16 || reply.size() != 16u + (reply[12] | (reply[13] << 8))) std::abort();
    return 0;
}
