// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string>

// Archives a hostile data server would send, written with libarchive.

// One entry of `bytes` zeros, deflated as it is written: a 900 MiB entry makes a zip of
// under a MiB.
inline std::string MakeZipOfZeros(const std::string& name, std::int64_t bytes) {
    std::string out;
    // The writer is held with archive_write_free as its deleter, so it is freed on every return
    // path.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_zip_set_compression_deflate(a.get());
    // Setting the last block to 1 byte keeps libarchive from padding the output to a whole block.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    // The write callback appends each block to out, which is passed as client data; returning the
    // full length tells libarchive that everything was taken.
    archive_write_open(
        a.get(), &out, nullptr,
        [](archive*, void* client, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size goes into the header before any data, so the entry claims all `bytes`.
    archive_entry_set_size(entry.get(), bytes);
    archive_write_header(a.get(), entry.get());
    const std::string zeros(1 << 20, '\0');
    // The entry is written 1 MiB at a time, with the last write cut to what is left. For example,
    // 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    for (std::int64_t left = bytes; left > 0; left -= static_cast<std::int64_t>(zeros.size()))
        archive_write_data(a.get(), zeros.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, zeros.size())));
    // Closing flushes the deflate stream and ends the zip before out is returned.
    archive_write_close(a.get());
    return out;
}

// A zip holding a symbolic link `name` to `target`.
inline std::string MakeZipWithLink(const char* name, const char* target) {
    std::string out;
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open(
        a.get(), &out, nullptr,
        [](archive*, void* c, const void* b, size_t n) -> la_ssize_t {
            static_cast<std::string*>(c)->append(static_cast<const char*>(b), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), name);
    // A link entry carries its target in the header, so no data is written before closing.
    archive_entry_set_filetype(entry.get(), AE_IFLNK);
    archive_entry_set_symlink(entry.get(), target);
    archive_write_header(a.get(), entry.get());
    archive_write_close(a.get());
    return out;
}
