// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisDownload.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "AnalysisArchive.h"
#include "FileIo.h"
#include "IniFile.h"
#include "MainModel.h"

QUrl AnalysisArchiveUrl(const std::filesystem::path& programFolder) {
    const IniFile ini(programFolder / "config.ini");
    const std::string server = ini.readString("Tikvane", "DataServer", kWebAddress);
    return QUrl(QStringLiteral("http://") + QString::fromStdString(server) + QStringLiteral("/tikvane/gpdata.zip"));
}

DownloadOutcome DownLoadGPData(const QUrl& url, const std::filesystem::path& programFolder, int stallMs, int deadlineMs) {
    DownloadOutcome outcome;
    // An invalid address returns before any file is opened, leaving stored false and bytes 0.
    if (!url.isValid()) {
        outcome.reason = "no valid address";
        return outcome;
    }
    // The body goes straight into a file beside gpdata.zip, which it replaces only when
    // complete and sound; it is never gathered in memory.
    fileio::AtomicFile file(programFolder / "gpdata.zip", fileio::AtomicFile::Mode::Data);
    // When the temporary file cannot be made, no request is sent, and the file's own status
    // message becomes the reason.
    if (!file.status().isOk()) {
        outcome.reason = file.status().message();
        return outcome;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vexlora/2.0"));
    // AlwaysNetwork bypasses any cache, so the bytes counted and checked below come from the
    // server itself.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(0);  // the stall and the deadline below decide
    // Declared after network, so the reply is destroyed before the manager that created it.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    reply->setReadBufferSize(1 << 16);  // Qt holds no more than this between reads
    std::string why;  // set when the download is given up
    QElapsedTimer sinceProgress, sinceStart;
    sinceProgress.start();
    sinceStart.start();
    QEventLoop loop;
    // Only the first reason is kept. The cancellation error that abort causes, and any later
    // give-up, cannot replace it, and the abort ends the loop through finished.
    const auto giveUp = [&](std::string reason) {
        if (why.empty()) why = std::move(reason);
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        outcome.bytes += chunk.size();
        sinceProgress.restart();
        // The count is checked before the write, so the chunk that crosses the limit is never
        // written. The message gives the limit in whole MiB by shifting right by 20 bits.
        if (outcome.bytes > kMaxDownloadBytes)
            giveUp("the response is larger than " + std::to_string(kMaxDownloadBytes >> 20) + " MiB");
        else if (!file.write(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size()))))
            giveUp(file.status().message());
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        // The stall is checked first, so when both limits are passed at once, the stall is
        // reported.
        if (sinceProgress.elapsed() > stallMs) giveUp("no progress for " + std::to_string(stallMs) + " ms");
        else if (sinceStart.elapsed() > deadlineMs) giveUp("not complete after " + std::to_string(deadlineMs / 1000) + " s");
    });
    watch.start(50);
    // When the reply has already finished, finished will not quit the loop again, so exec is
    // skipped.
    if (!reply->isFinished()) loop.exec();
    // Bytes still buffered when finished fired are drained here. This is skipped after a give-up,
    // or when the reply is no longer open.
    if (why.empty() && reply->isOpen()) {
        const QByteArray rest = reply->readAll();
        outcome.bytes += rest.size();
        if (!file.write(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())))) why = file.status().message();
    }
    // A missing status attribute reads as 0, so a response without one is reported as "status 0".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!why.empty()) outcome.reason = why;
    // Any fault of the transfer, a status present or not: a body cut short is never stored.
    else if (reply->error() != QNetworkReply::NoError) outcome.reason = reply->errorString().toStdString();
    else if (status != 200) outcome.reason = "status " + std::to_string(status);
    else if (length.isValid() && length.toLongLong() != outcome.bytes)
        outcome.reason = "a body of " + std::to_string(outcome.bytes) + " bytes where " +
                         std::to_string(length.toLongLong()) + " were announced";
    else if (Status s = CheckArchiveFile(file.temporaryPath()); !s.isOk()) outcome.reason = s.message();
    else if (Status w = file.commit(); !w.isOk()) outcome.reason = w.message();
    else outcome.stored = true;
    return outcome;
}
