// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuildPaths.h"

// The tdxsim program (TDXSIM_PATH) on a free port of 127.0.0.1, stopped when the test ends;
// without a web server unless the arguments name its port (--http-port 0: a free one), so
// no test races another for the default port or builds an archive it does not fetch.
class TdxsimProcess {
public:
    // fileLimit: the most files it may open (0: as this process may).
    explicit TdxsimProcess(const QStringList& args = {}, rlim_t fileLimit = 0) {
        QStringList all{QStringLiteral("--port"), QStringLiteral("0")};
        if (!args.contains(QStringLiteral("--http-port"))) all << QStringLiteral("--http-port") << QStringLiteral("off");
        // The test waits for the archive: on a busy machine, one built at the lowest priority
        // might not come for minutes.
        else all << QStringLiteral("--analysis-priority") << QStringLiteral("normal");
        // A test program that crashes takes its server with it.
        m_process.setChildProcessModifier([fileLimit] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const rlimit files{fileLimit, fileLimit};
            if (fileLimit > 0) ::setrlimit(RLIMIT_NOFILE, &files);
        });
        m_process.start(BuildPath(TDXSIM_PATH), all + args);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(120000)) return;
        // "tdxsim: listening on 127.0.0.1:PORT, ..."
        const QString line = QString::fromUtf8(m_process.readLine());
        m_port = line.section(QLatin1Char(':'), 2, 2).section(QLatin1Char(','), 0, 0).toInt();
    }
    ~TdxsimProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    // Waits up to `ms` milliseconds for standard error to contain `text`; what it said there.
    QByteArray waitForError(const QByteArray& text, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        m_process.setReadChannel(QProcess::StandardError);
        while (!m_errors.contains(text) && clock.elapsed() < ms) {
            m_process.waitForReadyRead(50);
            m_errors += m_process.readAllStandardError();
        }
        m_process.setReadChannel(QProcess::StandardOutput);
        return m_errors;
    }

    // Waits up to `ms` milliseconds for a line of standard output that contains `text`.
    bool waitForOutput(const QByteArray& text, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains(text)) {
            if (clock.elapsed() >= ms) return false;
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // The web server's port ("tdxsim: analysis data at http://127.0.0.1:PORT/..."), 0 without one.
    int webPort() {
        if (!waitForOutput("tdxsim: analysis data at http://")) return 0;
        const QByteArray rest = m_output.mid(m_output.indexOf("http://") + 7);
        return rest.mid(rest.indexOf(':') + 1).split('/').front().toInt();
    }
    QString archiveUrl() { return QStringLiteral("http://127.0.0.1:%1/tikvane/gpdata.zip").arg(webPort()); }
    // Once the archive is built.
    bool waitForArchive(int ms = 600000) { return waitForOutput("tdxsim: analysis data ready", ms); }

    // Runs tdxsim once with these arguments; its standard output, nothing when it fails.
    static std::optional<QByteArray> run(const QStringList& args) {
        QProcess p;
        p.start(BuildPath(TDXSIM_PATH), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
        return p.readAllStandardOutput();
    }

private:
    QProcess m_process;
    int m_port = 0;
    QByteArray m_output, m_errors;
};

// One tdxsim for each set of arguments in a test program, started when first asked for and
// stopped as the program ends: the tests of a program that runs as one CTest test
// (ONE_PROCESS) share it instead of each starting its own.
inline TdxsimProcess& SharedTdxsim(const QStringList& args = {}) {
    static std::map<QStringList, std::unique_ptr<TdxsimProcess>> servers;
    if (servers.empty()) qAddPostRoutine([] { servers.clear(); });
    std::unique_ptr<TdxsimProcess>& server = servers[args];
    if (!server) server = std::make_unique<TdxsimProcess>(args);
    return *server;
}

// One line of tdxsim --ground-truth.
struct GroundTruthTrade {
    int second;  // of the day
    int price;   // 0.001 yuan, as the client holds it
    int volume, num, side;
};

// The trades of a code by a time of its day: the sample date's, or the date given (yyyymmdd).
// Each is asked of tdxsim once in a test program.
inline std::vector<GroundTruthTrade> groundTruth(const char* code, const char* at, const char* date = nullptr) {
    static std::map<std::string, std::vector<GroundTruthTrade>> known;
    const std::string key = std::string(code) + ' ' + at + ' ' + (date ? date : "");
    if (const auto it = known.find(key); it != known.end()) return it->second;
    std::vector<GroundTruthTrade> out;
    QStringList args{QStringLiteral("--ground-truth"), QString::fromLatin1(code), QStringLiteral("--at"), QString::fromLatin1(at)};
    if (date) args << QStringLiteral("--date") << QString::fromLatin1(date);
    const QByteArray text = TdxsimProcess::run(args).value_or(QByteArray());
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 5) continue;
        const QList<QByteArray> hms = f[0].split(':');
        const QList<QByteArray> yuan = f[1].split('.');
        out.push_back({hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt(),
                       yuan[0].toInt() * 1000 + yuan[1].toInt() * 10, f[2].toInt(), f[3].toInt(), f[4].toInt()});
    }
    if (!out.empty()) known[key] = out;
    return out;
}
