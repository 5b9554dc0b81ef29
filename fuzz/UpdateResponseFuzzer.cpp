// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to `update`'s download as the data server's whole answer (status
// line, headers, body), sent by a server on 127.0.0.1 that then closes: gpdata.zip is
// replaced only by a sound archive and otherwise stays as it was.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "AnalysisArchive.h"
#include "AnalysisDownload.h"
#include "SocketIo.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "update_response_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("update_response_fuzzer_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    static int port = 0;
    static const int listener = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) std::abort();
        const timeval wait{0, 50000};  // accept looks up every 50 ms
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        return fd;
    }();
    const std::string old = "the archive before";
    {
        std::ofstream out(folder / "gpdata.zip", std::ios::binary | std::ios::trunc);
        out << old;
    }
    // Each connection gets the input as its answer: the request is read (up to its blank
    // line), the input sent, the connection closed.
    std::atomic<bool> done{false};
    std::thread server([data, size, &done] {
        while (!done) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const timeval wait{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string request;
            char c;
            while (request.size() < 65536 && !request.ends_with("\r\n\r\n") && ::read(fd, &c, 1) == 1) request += c;
            (void)socketio::writeAll(fd, data, size);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    });
    const DownloadOutcome outcome =
        DownLoadGPData(QUrl(QStringLiteral("http://127.0.0.1:%1/tikvane/gpdata.zip").arg(port)), folder, 300, 2000);
    done = true;
    server.join();
    const std::string now = bytesOf(folder / "gpdata.zip");
    if (outcome.stored ? !CheckArchiveFile(folder / "gpdata.zip").isOk() : now != old) std::abort();
    return 0;
}
