// SPDX-License-Identifier: GPL-3.0-or-later
// tdxsim: a quote server over a deterministic synthetic market, on 127.0.0.1.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "GpData.h"
#include "SampleData.h"
#include "Server.h"
#include "WebServer.h"

namespace {

// Exit code 2 marks every command-line error.
int usage() {
    std::cerr << "usage: tdxsim [--port P] [--bind ADDRESS] [--seed N] [--date YYYYMMDD]\n"
                 "              [--clock live | --at HH:MM | --speed N]\n"
                 "              [--close-after N] [--stall] [--wrong-magic] [--cut-frame] [--slow MS]\n"
                 "              [--swallow N] [--idle-timeout SECONDS]\n"
                 "              [--http-port P | --http-port off] [--analysis-days N] [--analysis-priority low|normal]\n"
                 "              [--http-html | --http-empty | --http-stall | --http-cut | --http-500]\n"
                 "       tdxsim --ground-truth CODE[SH|SZ] [--seed N] [--date YYYYMMDD] [--at HH:MM]\n"
                 "       tdxsim --write-sample DIR [--seed N] [--date YYYYMMDD]\n"
                 "       tdxsim --write-analysis DIR [--seed N] [--date YYYYMMDD] [--analysis-days N]\n";
    return 2;
}

// A second of the day as HH:MM:SS. For example, 34200 gives 34200/3600 = 9, 34200/60 % 60 = 30 and
// 0 seconds, so "09:30:00".
std::string clockText(int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    return text;
}

// The day's trades of one security up to the clock, one line each, for tests that check
// the client's sums independently of it.
int printGroundTruth(const SyntheticMarket& market, const std::string& code, int second) {
    // "600000SH" splits into "600000" and "SH". With no suffix, market 0 ("SZ") is searched first,
    // then market 1 ("SH"). Any other suffix matches neither market, so the security is reported
    // missing.
    const std::string digits = code.substr(0, 6);
    const std::string suffix = code.size() > 6 ? code.substr(6) : "";
    const Security* s = nullptr;
    for (int m = 0; m < 2 && !s; ++m)
        if (suffix.empty() || suffix == (m ? "SH" : "SZ")) s = market.find(m, digits);
    if (!s) {
        std::cerr << "tdxsim: no security " << code << '\n';
        return 1;
    }
    const auto trades = market.tradesUntil(*s, second);
    std::printf("# %s %s market %d prevclose %.2f trades %zu until %s\n", s->code.c_str(), s->name.c_str(),
                s->market, s->prevClose / 100.0, trades.size(), clockText(second).c_str());
    std::printf("# time\tprice\tvolume\tnum\tside\n");
    for (const Trade& t : trades)
        std::printf("%s\t%d.%02d\t%d\t%d\t%d\n", clockText(t.second).c_str(), t.price / 100, t.price % 100, t.volume,
                    t.num, t.side);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 7709;
    std::string bind = "127.0.0.1";
    std::uint64_t seed = 1;
    int date = 20261211;
    SimClock clock;
    FaultModes faults;
    std::string groundTruth, sampleFolder, analysisFolder;
    int httpPort = -1;  // none given: 7710 when it is free; -2: no web server
    int analysisDays = 10;
    int idleSeconds = Server::kIdleSeconds;
    bool lowPriority = true;  // the archive's build yields to the quote server
    WebFault webFault = WebFault::None;
    // The flags without a value are matched first. Every other option consumes the next argument.
    // A missing value, an unknown option or a value a branch rejects ("--clock" other than "live",
    // a speed or idle timeout not above zero) falls through to usage. A later option overrides an
    // earlier one, so the last clock option wins.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--http-html") { webFault = WebFault::HtmlPage; continue; }
        if (a == "--http-empty") { webFault = WebFault::EmptyBody; continue; }
        if (a == "--http-stall") { webFault = WebFault::Stall; continue; }
        if (a == "--http-cut") { webFault = WebFault::CutBody; continue; }
        if (a == "--http-500") { webFault = WebFault::ServerError; continue; }
        if (a == "--stall") { faults.stall = true; continue; }
        if (a == "--wrong-magic") { faults.wrongMagic = true; continue; }
        if (a == "--cut-frame") { faults.cutFrame = true; continue; }
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        // std::stoi, std::stoull and std::stod throw on text that does not start with a number or
        // is out of range. The catch turns that into the usage exit.
        try {
            if (a == "--port") port = std::stoi(v);
            else if (a == "--bind") bind = v;
            else if (a == "--seed") seed = std::stoull(v);
            else if (a == "--date") date = std::stoi(v);
            else if (a == "--clock" && v == "live") clock = SimClock::live();
            else if (a == "--at" && SimClock::parseTime(v)) clock = SimClock::at(*SimClock::parseTime(v));
            else if (a == "--speed" && std::stod(v) > 0) clock = SimClock::speed(std::stod(v));
            else if (a == "--close-after") faults.closeAfter = std::stoi(v);
            else if (a == "--slow") faults.slowMs = std::stoi(v);
            else if (a == "--swallow") faults.swallow = std::stoi(v);
            else if (a == "--idle-timeout" && std::stoi(v) > 0) idleSeconds = std::stoi(v);
            else if (a == "--http-port") httpPort = v == "off" ? -2 : std::stoi(v);
            else if (a == "--analysis-days") analysisDays = std::stoi(v);
            else if (a == "--analysis-priority" && (v == "low" || v == "normal")) lowPriority = v == "low";
            else if (a == "--ground-truth") groundTruth = v;
            else if (a == "--write-sample") sampleFolder = v;
            else if (a == "--write-analysis") analysisFolder = v;
            else return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    // httpPort may be -1 (not given), -2 ("off") or a real port. The analysis depth is bounded to
    // 1 to 250 days.
    if (date < 19900101 || date > 99991231 || port < 0 || port > 65535 || httpPort < -2 || httpPort > 65535 ||
        analysisDays < 1 || analysisDays > 250)
        return usage();

    // One market, built from the seed and date, feeds every mode below.
    const SyntheticMarket market(seed, date);
    // The modes are checked in a fixed order: ground truth first, then the sample data, then the
    // analysis data. Each one prints or writes and exits without starting any server.
    if (!groundTruth.empty()) return printGroundTruth(market, groundTruth, clock.secondOfDay());
    if (!sampleFolder.empty() || !analysisFolder.empty()) {
        const Status written = !sampleFolder.empty() ? WriteSampleData(market, sampleFolder)
                                                     : WriteAnalysisData(market, analysisDays, analysisFolder);
        if (!written.isOk()) std::cerr << "tdxsim: " << written.message() << '\n';
        return written.isOk() ? 0 : 1;
    }

    // With SIGPIPE ignored, writing to a client that has closed returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    const Responder responder(market);
    Server server(responder, clock, faults);
    server.setIdleSeconds(idleSeconds);
    if (const Status s = server.listen(bind, port); !s.isOk()) {
        std::cerr << "tdxsim: " << s.message() << '\n';
        return 1;
    }
    std::cout << "tdxsim: listening on " << bind << ':' << server.port() << ", " << market.directory(0).size()
              << " Shenzhen and " << market.directory(1).size() << " Shanghai securities" << std::endl;

    // The maker's web server, its archive built in the background, at the lowest priority
    // unless asked otherwise (a test that waits for it on a busy machine).
    WebServer web(webFault);
    if (httpPort == -2) {
        // No web server, and no archive built: the quote server alone.
    } else if (const Status s = web.listen(bind, httpPort < 0 ? 7710 : httpPort); !s.isOk()) {
        // A port asked for explicitly must bind, or the program exits with 1. The default 7710
        // being taken only drops the web server, and the quote server still runs.
        if (httpPort >= 0) {
            std::cerr << "tdxsim: " << s.message() << '\n';
            return 1;
        }
        std::cout << "tdxsim: web port 7710 is taken; no analysis data served" << std::endl;
    } else {
        std::cout << "tdxsim: analysis data at http://" << bind << ":" << web.port() << WebServer::kArchivePath << std::endl;
        // Both detached threads refer to web and market, which live on main's stack. They depend
        // on main staying inside server.run() below.
        std::thread([&web, &market, analysisDays, lowPriority] {
            // On Linux the nice value is per thread, so passing the thread id lowers only this
            // builder thread to 19, not the quote server.
            if (lowPriority) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
            // Until this returns, the web server answers 503.
            web.setArchive(BuildAnalysisArchive(market, analysisDays));
            std::cout << "tdxsim: analysis data ready" << std::endl;
        }).detach();
        // The web server runs in its own thread, so it accepts requests, answering 503, while the
        // archive is still being built.
        std::thread([&web] { web.run(); }).detach();
    }
    // It returns only on a failure it could not get past (said on standard error).
    return server.run() ? 0 : 1;
}
