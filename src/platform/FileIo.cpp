// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace fileio {

namespace fs = std::filesystem;

namespace {

// The system's own words for an error number ("No space left on device").
Status failed(const fs::path& path, int error) {
    return Status::error(path.string() + ": " + std::generic_category().message(error));
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and tells whether the close went well (a late write error shows here).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Status readFile(const fs::path& path, std::string& bytes, std::size_t maxBytes) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return failed(path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(path, errno);
    if (S_ISDIR(info.st_mode)) return failed(path, EISDIR);
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return Status::error(path.string() + ": " + std::to_string(info.st_size) + " bytes, more than the " +
                             std::to_string(maxBytes) + " a file of this kind may hold");
    std::string data;
    if (S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(path, errno);
        if (n == 0) break;
        // A file that grows while it is read (or a device) is bounded all the same.
        if (data.size() + static_cast<std::size_t>(n) > maxBytes)
            return Status::error(path.string() + ": more than the " + std::to_string(maxBytes) +
                                 " bytes a file of this kind may hold");
        data.append(buffer, static_cast<std::size_t>(n));
    }
    bytes = std::move(data);
    return Status::ok();
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A file that is replaced keeps its permissions; a link at the path is replaced, never
    // followed, so a link planted there cannot steer the write to another file.
    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return failed(path, EISDIR);
    const bool replacing = exists && S_ISREG(old.st_mode);

    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++) + ".tmp");
        // O_EXCL: a name someone else holds (a link too) is never opened, only skipped.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return failed(path, errno);
    }
    Descriptor file(fd);
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        return failed(path, error);
    };
    if (!writeAll(fd, bytes)) return fail(errno);
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (!file.close()) return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    return Status::ok();
}

}  // namespace fileio
