// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the analysis archive's unpacking, into a scratch folder inside
// a folder of its own: nothing may appear beside the scratch folder, and nothing inside
// it may be a link.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AnalysisArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A folder of its own, removed at exit.
    static const struct Scratch {
        std::filesystem::path path;
        Scratch() {
            std::string pattern = (std::filesystem::temp_directory_path() / "unpack_fuzzer.XXXXXX").string();
            if (!::mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    const std::filesystem::path& parent = folder.path;
    const std::filesystem::path scratch = parent / "program";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::filesystem::create_directories(scratch);
    UnpackArchive(std::string_view(reinterpret_cast<const char*>(data), size), scratch, {}, 16 << 20);
    for (const auto& entry : std::filesystem::directory_iterator(parent))
        if (entry.path().filename() != "program") std::abort();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
        if (entry.is_symlink()) std::abort();
    return 0;
}
