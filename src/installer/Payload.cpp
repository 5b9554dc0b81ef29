// SPDX-License-Identifier: GPL-3.0-or-later
#include "Payload.h"

#include <QFile>
#include <QResource>
#include <QString>

#include <map>
#include <memory>

#include "FileIo.h"

namespace {

// The system's files in the order they are written: the uninstaller first, so that an
// installation left half-way can be undone; then the data, the help page and the picture
// of the shortcuts; then the programs (the main program, its command-line twin, the
// companion, the local quote server the shipped server list points at).
constexpr const char* kFiles[] = {"uninstall", "band.bin",  "config.ini", "connect.cfg", "help.html",
                                  "hskddx.bin", "hskdmd.bin", "hskfj.bin", "hskhz.bin",  "hskqt.bin",
                                  "logo.svg",  "tikvane",   "tikvane-cli", "borvix",     "tdxsim"};

void eraseAll(std::string& text, std::string_view word) {
    if (word.empty()) return;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

}  // namespace

std::string PayloadResourceName(int n) { return (n < 10 ? "SPD_0" : "SPD_") + std::to_string(n); }

std::vector<std::string> BuildPayloadTable() {
    std::vector<std::string> table;
    for (std::size_t n = 0; n < std::size(kFiles); ++n)
        table.push_back(PayloadResourceName(static_cast<int>(n)) + " vexlora " + kFiles[n]);
    return table;
}

std::string PayloadFileName(const std::string& entry, const std::string& resourceName) {
    std::string name = entry;
    eraseAll(name, resourceName);
    eraseAll(name, "vexlora");
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.back())) name.pop_back();
    std::size_t first = 0;
    while (first < name.size() && blank(name[first])) ++first;
    return name.substr(first);
}

PayloadSource EmbeddedPayload() {
    return [](const std::string& resourceName) -> std::optional<std::string_view> {
        const QResource resource(QStringLiteral(":/vexlora/") + QString::fromStdString(resourceName));
        // Stored uncompressed, so the bytes are there as the program maps them.
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(resource.data()), static_cast<std::size_t>(resource.size()));
    };
}

PayloadSource FolderPayload(std::filesystem::path folder) {
    auto cache = std::make_shared<std::map<std::string, std::string>>();
    return [folder = std::move(folder), cache](const std::string& resourceName) -> std::optional<std::string_view> {
        const std::vector<std::string> table = BuildPayloadTable();
        for (std::size_t n = 0; n < table.size(); ++n) {
            if (PayloadResourceName(static_cast<int>(n)) != resourceName) continue;
            std::string& bytes = (*cache)[resourceName];
            if (!fileio::readFile(folder / PayloadFileName(table[n], resourceName), bytes).isOk()) return std::nullopt;
            return std::string_view(bytes);
        }
        return std::nullopt;
    };
}
