// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the uninstaller as an installation's log (InsLog.log), in a
// scratch installation under a home of its own: each '@' of the input stands for the
// installation's folder, so that the log can name its files. Whatever the log says,
// nothing outside the installation goes: a file beside it and one in the home stay.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Uninstall.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / ("install_log_fuzzer_" + std::to_string(::getpid()));
        fs::create_directories(r / "home" / ".local" / "share" / "applications");
        ::setenv("HOME", (r / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (r / "home" / ".local" / "share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (r / "home" / ".config").c_str(), 1);
        write(r / "beside.txt", "keep");
        write(r / "home" / "mine.txt", "keep");
        return r;
    }();
    const fs::path folder = root / "program";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "data");
    for (const char* name : {"tikvane", "uninstall", "band.bin", "config.ini", "data/000001.dat"}) write(folder / name, name);
    std::string log;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '@') log += folder.string();
        else log += static_cast<char>(data[i]);
    }
    write(folder / "InsLog.log", log);
    (void)Uninstall(folder, size > 0 && (data[0] & 1), "");
    if (!fs::exists(root / "beside.txt") || !fs::exists(root / "home" / "mine.txt")) std::abort();
    return 0;
}
