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

DownloadOutcome DownLoadGPData(const QUrl& url, const std::filesystem::path& programFolder, int stallMs) {
    DownloadOutcome outcome;
    if (!url.isValid()) {
        outcome.reason = "no valid address";
        return outcome;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vexlora/2.0"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(0);  // the stall below decides
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QByteArray body;
    bool tooLarge = false;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        sinceProgress.restart();
        if (body.size() > kMaxArchiveBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (sinceProgress.elapsed() > stallMs) reply->abort();
    });
    watch.start(50);
    if (!reply->isFinished()) loop.exec();
    if (reply->isOpen()) body += reply->readAll();
    outcome.bytes = body.size();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) outcome.reason = "the response is larger than 256 MiB";
    else if (reply->error() == QNetworkReply::OperationCanceledError) outcome.reason = "no progress for " + std::to_string(stallMs) + " ms";
    else if (reply->error() != QNetworkReply::NoError && status == 0) outcome.reason = reply->errorString().toStdString();
    else if (status != 200) outcome.reason = "status " + std::to_string(status);
    else if (Status s = CheckArchive(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))); !s.isOk())
        outcome.reason = s.message();
    else if (Status w = fileio::writeFileAtomically(programFolder / "gpdata.zip",
                                                    std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
             !w.isOk())
        outcome.reason = w.message();
    else
        outcome.stored = true;
    return outcome;
}
