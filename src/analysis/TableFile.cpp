// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "FileIo.h"
#include "Gbk.h"
#include "Numbers.h"

namespace {

// Every line of a row ends with at least one byte (a lone CR or LF), so R × C stays within
// the bytes after the header; this floor admits small tables whose rows hold fewer lines
// than columns.
constexpr std::int64_t kMinCellBudget = 1 << 16;

std::int32_t int32At(const char* bytes) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[k]);
    return static_cast<std::int32_t>(v);
}

void appendInt32(std::string& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The bytes of a table, from memory or read from a file as they are needed, so a file is
// never held whole beside the table it becomes.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // The next n bytes into `to`; false when fewer are left (or the file fails).
    virtual bool read(char* to, std::size_t n) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    bool read(char* to, std::size_t n) override {
        if (m_bytes.size() - m_at < n) return false;
        std::memcpy(to, m_bytes.data() + m_at, n);
        m_at += n;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

class FileSource final : public Source {
public:
    FileSource(std::FILE* file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    bool read(char* to, std::size_t n) override { return n == 0 || std::fread(to, 1, n, m_file) == n; }

private:
    std::FILE* m_file;
    std::uint64_t m_size;
};

// Splits at CR LF, lone CR or lone LF; a final line break ends the last line. Lines past
// `columns` are dropped.
void splitCells(std::string_view text, std::size_t columns, TextGrid::PackedRow& cells) {
    // Room for what the row holds: its lines, and its text without the line ends (GBK text
    // takes at most half as much again in UTF-8).
    const auto ends = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }));
    cells.reserve(std::min(columns, ends + 1), (text.size() - ends) * 3 / 2);
    std::size_t start = 0;
    const auto put = [&](std::size_t end) {
        if (cells.size() < columns) cells.append(gbk::toUtf8(text.substr(start, end - start)));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        put(i);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) put(text.size());
}

std::string at(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

Status parse(Source& source, TextGrid& grid, TableReadMode mode) {
    const std::uint64_t size = source.size();
    char header[8];
    if (!source.read(header, 8)) return Status::error("too short for a table header (" + std::to_string(size) + " bytes)");
    const std::int32_t rows = int32At(header), columns = int32At(header + 4);
    if (rows < 0) return Status::error("negative row count " + std::to_string(rows));
    if (columns < 0) return Status::error("negative column count " + std::to_string(columns));
    const std::uint64_t body = size - 8;
    // Every row record holds at least its 4-byte length.
    if (static_cast<std::uint64_t>(rows) * 4 > body)
        return Status::error("row count " + std::to_string(rows) + " exceeds what " + std::to_string(size) +
                             " bytes can hold");
    if (rows > kTableFileMaxRows)
        return Status::error("row count " + std::to_string(rows) + " exceeds " + std::to_string(kTableFileMaxRows));
    if (columns > kTableFileMaxColumns)
        return Status::error("column count " + std::to_string(columns) + " exceeds " +
                             std::to_string(kTableFileMaxColumns));
    if (static_cast<std::int64_t>(rows) * columns > std::max<std::int64_t>(static_cast<std::int64_t>(body), kMinCellBudget))
        return Status::error(std::to_string(rows) + " rows of " + std::to_string(columns) +
                             " columns exceed what the file can hold");

    // Rows are made as they are read; a row's text is read into one buffer at a time.
    std::vector<TextGrid::PackedRow> table;
    std::string text;
    std::uint64_t pos = 8;
    bool stopped = false;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint64_t rowStart = pos;
        char field[4];
        if (!source.read(field, 4)) return Status::error("row " + std::to_string(r) + ": length cut off" + at(rowStart));
        const std::int32_t length = int32At(field);
        pos += 4;
        if (length < 0)
            return Status::error("row " + std::to_string(r) + ": negative length " + std::to_string(length) +
                                 at(rowStart));
        text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), size - pos)));
        if (static_cast<std::uint64_t>(length) > size - pos || !source.read(text.data(), text.size()))
            return Status::error("row " + std::to_string(r) + ": length " + std::to_string(length) +
                                 " runs past the end of the file" + at(rowStart));
        pos += static_cast<std::uint64_t>(length);
        std::reverse(text.begin(), text.end());
        if (mode == TableReadMode::StopAtBlankRow && numbers::trim(text).empty()) {
            stopped = true;
            break;
        }
        table.emplace_back();
        splitCells(text, static_cast<std::size_t>(columns), table.back());
    }
    char extra;
    if (!stopped && (pos != size || source.read(&extra, 1)))
        return Status::error(std::to_string(size - pos) + " bytes after the last row" + at(pos));
    // The rows a blank row ended stay empty, and cost nothing.
    table.resize(static_cast<std::size_t>(rows));
    grid.replaceCells(columns, std::move(table));
    return Status::ok();
}

}  // namespace

Status parseTableFile(std::string_view bytes, TextGrid& grid, TableReadMode mode) {
    MemorySource source(bytes);
    return parse(source, grid, mode);
}

Status readTableFile(const std::filesystem::path& path, TextGrid& grid, TableReadMode mode) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0)
        return Status::error(path.string() + ": " + std::generic_category().message(errno));
    if (!S_ISREG(info.st_mode)) return Status::error(path.string() + ": not a file");
    if (static_cast<std::uint64_t>(info.st_size) > kTableFileMaxBytes)
        return Status::error(path.string() + ": " + std::to_string(info.st_size) + " bytes, larger than a table file may be (" +
                             std::to_string(kTableFileMaxBytes >> 20) + " MiB)");
    FileSource source(file.get(), static_cast<std::uint64_t>(info.st_size));
    Status s = parse(source, grid, mode);
    return s.isOk() ? s : Status::error(path.string() + ": " + s.message());
}

std::string serializeTableFile(const TextGrid& grid) {
    std::string out;
    appendInt32(out, grid.rowCount());
    appendInt32(out, grid.columnCount());
    std::string text;
    for (int r = 0; r < grid.rowCount(); ++r) {
        text.clear();
        for (int c = 0; c < grid.columnCount(); ++c) {
            std::string bytes = gbk::fromUtf8(grid.cell(c, r));
            std::replace_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
            text += bytes;
            text += "\r\n";
        }
        appendInt32(out, static_cast<std::int32_t>(text.size()));
        out.append(text.rbegin(), text.rend());
    }
    return out;
}

Status writeTableFile(const TextGrid& grid, const std::filesystem::path& path) {
    return fileio::writeFileAtomically(path, serializeTableFile(grid));
}
