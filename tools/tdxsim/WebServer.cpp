// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebServer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <thread>

#include "SocketIo.h"

namespace {

constexpr std::size_t kMaxRequest = 8192;

// Every caller drops the result, because the connection is closed after the answer whether or not
// the write got through.
bool send(int fd, std::string_view bytes) {
    return socketio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).isOk();
}

// The length given here is what the client is told to expect. The Stall and CutBody cases promise
// the whole archive's size and then send less. "Connection: close" with a Content-Length lets the
// client see a short body as cut.
std::string head(int status, const char* reason, const char* type, std::size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

void answer(int fd, int status, const char* reason, const std::string& text) {
    send(fd, head(status, reason, "text/plain; charset=utf-8", text.size()) + text);
}

}  // namespace

// The archive is held through a pointer to const. A client thread that already copied the old
// pointer keeps that archive alive while it sends, even if a new one is set meanwhile.
void WebServer::setArchive(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_archive = std::make_shared<const std::string>(std::move(bytes));
}

void WebServer::serveClient(int fd) {
    // The request line and headers, up to 8 KiB and 5 s.
    const timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string request;
    char buffer[1024];
    // Reading stops at the blank line that ends the headers, or once 8 KiB or more is buffered. It
    // can overshoot by up to one 1024-byte read. A recv error, the 5 s timeout or a closed peer
    // ends the client with no answer at all.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequest) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    // For "GET /tikvane/gpdata.zip HTTP/1.1", space is 3 and second is 23, so the path is the 19
    // characters from index 4. With no space at all the path is empty, which gives a 404.
    const std::size_t space = line.find(' '), second = line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    const std::string path = space == std::string::npos ? "" : line.substr(space + 1, second - space - 1);
    if (method != "GET" || path != kArchivePath) {
        answer(fd, 404, "Not Found", "not found\n");
        return;
    }
    // Only the pointer is copied under the lock, so sending a large archive never holds the mutex.
    std::shared_ptr<const std::string> archive;
    {
        std::lock_guard lock(m_mutex);
        archive = m_archive;
    }
    if (!archive) {
        answer(fd, 503, "Service Unavailable", "the analysis data is being built\n");
        return;
    }
    // Faults are applied only once an archive is set. Before that every fault mode still answers
    // 503.
    switch (m_fault) {
        case WebFault::HtmlPage: {
            const std::string page =
                "<!DOCTYPE html>\n<html><head><title>Error</title></head><body><h1>Error</h1>"
                "<p>The file is not available.</p></body></html>\n";
            send(fd, head(200, "OK", "text/html", page.size()) + page);
            return;
        }
        case WebFault::EmptyBody:
            send(fd, head(200, "OK", "application/zip", 0));
            return;
        case WebFault::ServerError:
            answer(fd, 500, "Internal Server Error", "internal error\n");
            return;
        // With MSG_DONTWAIT, recv returns 0 only when the client has closed. An empty socket
        // returns -1, so the loop keeps polling every 50 ms.
        case WebFault::Stall:
            send(fd, head(200, "OK", "application/zip", archive->size()));
            // Until the client gives up or the server stops.
            for (char c; !stopping() && ::recv(fd, &c, 1, MSG_DONTWAIT) != 0;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        case WebFault::CutBody:
            // Half by integer division: a 10-byte archive is promised as 10 bytes, and 5 are sent.
            send(fd, head(200, "OK", "application/zip", archive->size()) + archive->substr(0, archive->size() / 2));
            return;
        case WebFault::None:
            break;
    }
    send(fd, head(200, "OK", "application/zip", archive->size()) + *archive);
}
