// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliModels.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <iostream>

#include "IniFile.h"
#include "ProgramFolder.h"

CliModels::CliModels(const std::filesystem::path& folder) : directory(folder) {
    // The width callback given to InitTables counts terminal cells and multiplies them by 7, so
    // "ab" measures 14 and two Chinese characters measure 28.
    model.InitTables(140, [](std::string_view text) { return displayWidth(std::string(text)) * 7; });
    for (const char* name : {"config.ini", "connect.cfg"}) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(folder / name, ec);
        // A size check is skipped when file_size fails, for example when the file is absent, so a
        // missing settings file is no error here. The status.isOk() test keeps only the first
        // problem found.
        if (!ec && size > IniFile::kMaxFileBytes && status.isOk())
            status = Status::error((folder / name).string() + ": " + std::to_string(size) +
                                   " bytes, more than a settings file may hold (1 MiB)");
    }
    // The directory loads into model.quote. Its failure replaces the status only when no oversized
    // settings file was already reported.
    if (const Status loaded = directory.btnLoadClick(model.quote); !loaded.isOk() && status.isOk()) status = loaded;
}

std::filesystem::path FolderOrProgramFolder(const std::string& folder) {
    if (folder.empty()) return ProgramFolder();
    return folder;
}

int displayWidth(const std::string& utf8) {
    int width = 0;
    // Each code point from U+1100 up counts two cells and any other counts one. For example, "平安A"
    // is 2 + 2 + 1 = 5.
    for (const char32_t c : QString::fromStdString(utf8).toUcs4()) width += c >= 0x1100 ? 2 : 1;
    return width;
}

void printAligned(const std::vector<std::vector<std::string>>& lines, int leftColumns) {
    std::vector<int> widths;
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c) {
            // Lines may hold different numbers of cells, so the width list grows to the longest
            // line's column count.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], displayWidth(line[c]));
        }
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            // widths[c] is the largest width in column c, so the pad is never negative.
            const std::string pad(static_cast<std::size_t>(widths[c] - displayWidth(line[c])), ' ');
            // For example, with leftColumns 2 and widths 4 and 6, the cells "ab" and "12" become
            // "ab  " and "    12".
            out += static_cast<int>(c) < leftColumns ? line[c] + pad : pad + line[c];
            if (c + 1 < line.size()) out += "  ";
        }
        std::cout << out << '\n';
    }
    std::cout << std::endl;
}
