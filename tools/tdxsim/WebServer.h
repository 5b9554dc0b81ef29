// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Server.h"

// Ways for the web server to fail, one at a time, for tests of the download.
enum class WebFault {
    None,
    HtmlPage,     // status 200 with an HTML error page
    EmptyBody,    // status 200 with nothing
    Stall,        // the headers, then silence
    CutBody,      // the whole length promised, half of it sent
    ServerError,  // status 500
};

// The maker's web server: GET /tikvane/gpdata.zip answers the analysis data archive once
// it is set (503 until then), any other path 404. HTTP/1.0-style: one request per
// connection, closed after the answer.
class WebServer : public TcpListener {
public:
    static constexpr const char* kArchivePath = "/tikvane/gpdata.zip";

    explicit WebServer(WebFault fault) : m_fault(fault) {}
    ~WebServer() override { stop(); }

    void setArchive(std::string bytes);

private:
    void serveClient(int fd) override;

    const WebFault m_fault;
    std::mutex m_mutex;
    std::shared_ptr<const std::string> m_archive;
};
