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

AtomicFile::AtomicFile(fs::path target, Mode mode) : m_target(std::move(target)) {
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    // A file that is replaced keeps its permissions (data files are plain rw-r--r--); a
    // link at the path is replaced, never followed, so a link planted there cannot steer
    // the write to another file.
    struct stat old {};
    const bool exists = ::lstat(m_target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        m_status = failed(m_target, EISDIR);
        return;
    }
    m_keepMode = mode == Mode::KeepOrDefault && exists && S_ISREG(old.st_mode);
    m_mode = m_keepMode ? old.st_mode & 07777 : 0;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = folder / ("." + m_target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                std::to_string(counter++) + ".tmp");
        // O_EXCL: a name someone else holds (a link too) is never opened, only skipped.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode == Mode::Data ? 0644 : 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
            m_status = failed(m_target, errno);
            return;
        }
    }
    m_created = true;
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_created && !m_committed) ::unlink(m_temporary.c_str());
}

bool AtomicFile::write(std::string_view bytes) {
    if (!m_status.isOk()) return false;
    if (!writeAll(m_fd, bytes)) m_status = failed(m_target, errno);
    return m_status.isOk();
}

Status AtomicFile::commit() {
    if (!m_status.isOk()) return m_status;
    if (m_keepMode && ::fchmod(m_fd, m_mode) != 0) return m_status = failed(m_target, errno);
    if (::fsync(m_fd) != 0) return m_status = failed(m_target, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return m_status = failed(m_target, errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return m_status = failed(m_target, errno);
    m_committed = true;
    return m_status;
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    return file.commit();
}

}  // namespace fileio
