// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the analysis archive's unpacking, into a scratch program folder
// inside a folder of its own, with links planted as an attacker would (a table file and
// the day files' folder pointing outside). Whatever the bytes: nothing appears beside the
// scratch folder, the links' targets stay untouched, and inside it only table files at the
// top and day files in data/ appear, none executable, none a link, no staging left.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AnalysisArchive.h"

namespace fs = std::filesystem;

namespace {

// The suffix in any case: an archive made elsewhere may say ".BIN".
bool endsWith(const std::string& s, const char* suffix) {
    if (s.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - 4 + i])) != suffix[i]) return false;
    return true;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A folder of its own, removed at exit.
    static const struct Scratch {
        fs::path path;
        Scratch() {
            std::string pattern = (fs::temp_directory_path() / "unpack_fuzzer.XXXXXX").string();
            if (!::mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } folder;
    const fs::path& parent = folder.path;
    const fs::path scratch = parent / "program";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::remove_all(parent / "elsewhere", ec);
    fs::create_directories(scratch);
    fs::create_directories(parent / "elsewhere");
    std::ofstream(parent / "outside.txt", std::ios::trunc) << "mine";
    fs::create_symlink("../outside.txt", scratch / "hskhz.bin");
    fs::create_directory_symlink("../elsewhere", scratch / "data");

    UnpackArchive(std::string_view(reinterpret_cast<const char*>(data), size), scratch, {}, 16 << 20);

    for (const auto& entry : fs::directory_iterator(parent)) {
        const std::string name = entry.path().filename().string();
        check(name == "program" || name == "elsewhere" || name == "outside.txt");
    }
    check(fs::is_empty(parent / "elsewhere"));
    std::string outside;
    std::getline(std::ifstream(parent / "outside.txt"), outside);
    check(outside == "mine");
    for (const auto& entry : fs::directory_iterator(scratch)) {
        const std::string name = entry.path().filename().string();
        if (name == "data" || (name == "hskhz.bin" && entry.is_symlink())) continue;  // the planted links
        check(!entry.is_symlink() && entry.is_regular_file() && endsWith(name, ".bin") && name.front() != '.');
        check((entry.status().permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) ==
              fs::perms::none);
    }
    return 0;
}
