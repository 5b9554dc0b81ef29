// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the fund-flow history as its flow.sqlite: opened to read, checked
// and read by every reader. Whatever the file holds, each ends with rows or a one-line error
// naming the file; none loops, none writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FlowDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("flow_database_fuzzer_" + std::to_string(::getpid()) + ".sqlite");
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<FlowDatabase> db;
    if (!FlowDatabase::open(file, db, FlowAccess::Read).isOk()) return 0;
    const auto named = [](const Status& s) {
        if (!s.isOk() && s.message().find(file.string()) == std::string::npos) std::abort();
    };
    named(db->check());
    std::vector<std::uint32_t> days;
    named(db->days(days));
    std::vector<FlowRow> rows;
    if (!days.empty()) {
        named(db->day(days.back(), rows));
        named(db->top(days.front(), "net", 5, rows));
    }
    named(db->history("600489", 0, 99999999, rows));
    std::map<std::uint32_t, std::uint32_t> empty;
    named(db->emptyDays(empty));
    return 0;
}
