// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Status.h"

// File access for user data: whole-file reads, and writes that replace the file
// atomically (a temporary file in the same folder, then a rename), so a crash or a
// full disk mid-write leaves the previous file as it was. Paths are bytes: a name that is
// not UTF-8 works like any other. Errors name the path and the system's reason.
namespace fileio {

// The whole file; a file larger than maxBytes is refused before anything is read.
Status readFile(const std::filesystem::path& path, std::string& bytes,
                std::size_t maxBytes = static_cast<std::size_t>(-1));

// Replaces the file, keeping a replaced file's permissions. A link at the path is replaced
// by the new file, never written through.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fileio
