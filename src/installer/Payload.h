// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files the installer carries: one resource each, named "SPD_00", "SPD_01", … in the
// order of the payload table, holding the file byte for byte. The table's entries read
// "SPD_nn vexlora FILE"; the file name is what is left when the resource name and the word
// "vexlora" are taken out, so no file name may contain either.

// "SPD_0" + n for one digit, else "SPD_" + n.
std::string PayloadResourceName(int n);

// The entries in the order they are written.
std::vector<std::string> BuildPayloadTable();

// The entry without its resource name and "vexlora", trimmed.
std::string PayloadFileName(const std::string& entry, const std::string& resourceName);

// The bytes of a resource, or nothing when the program does not carry it.
using PayloadSource = std::function<std::optional<std::string_view>(const std::string& resourceName)>;

// The payload of the running program: its Qt resources under ":/vexlora/".
PayloadSource EmbeddedPayload();

// Files named by the payload table, from a folder (for tests and tools).
PayloadSource FolderPayload(std::filesystem::path folder);

// The names by which the copy remembers the main and the companion program.
inline constexpr std::string_view kMainProgram = "tikvane";
inline constexpr std::string_view kCompanionProgram = "borvix";
inline constexpr std::string_view kUninstallProgram = "uninstall";
inline constexpr std::string_view kServerProgram = "tdxsim";
