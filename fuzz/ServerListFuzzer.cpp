// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the reader of the quote server list (connect.cfg): every line
// read is an entry whose address has no line end in it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "StartModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<ServerEntry> servers = ParseServerList({reinterpret_cast<const char*>(data), size});
    for (const ServerEntry& s : servers)
        if (s.address.find_first_of("\r\n") != std::string::npos || s.label.find_first_of("\r\n") != std::string::npos)
            std::abort();
    return 0;
}
