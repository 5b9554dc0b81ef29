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

// The same for a file written piece by piece: a temporary file beside the target, renamed
// over it by commit; dropped when the object ends uncommitted. The first error sticks and
// is what commit returns.
class AtomicFile {
public:
    enum class Mode {
        KeepOrDefault,  // a replaced file's permissions, else rw-rw-rw- less the umask
        Data,           // rw-r--r-- less the umask, never executable: files from elsewhere
    };
    explicit AtomicFile(std::filesystem::path target, Mode mode = Mode::KeepOrDefault);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool write(std::string_view bytes);
    // Flushed to the disk and renamed over the target.
    Status commit();
    const Status& status() const { return m_status; }
    // Where the bytes are until commit, to check them first.
    const std::filesystem::path& temporaryPath() const { return m_temporary; }

private:
    std::filesystem::path m_target, m_temporary;
    int m_fd = -1;
    unsigned m_mode = 0;
    bool m_keepMode = false;
    bool m_created = false;
    bool m_committed = false;
    Status m_status = Status::ok();
};

}  // namespace fileio
