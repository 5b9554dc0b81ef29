// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis data archive: what may replace gpdata.zip, the safe unpacking, and the
// download against a web server on 127.0.0.1 that misbehaves in every way it can.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <QTemporaryDir>

#include "../support/HttpServer.h"
#include "AnalysisArchive.h"
#include "AnalysisDownload.h"
#include "FileIo.h"
#include "IniFile.h"
#include "MainModel.h"
#include "StartModel.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"hskhz.bin", std::string(3000, 'h')}, {"hskqt.bin", "qt"}, {"sub/notes.txt", "in a folder"}};

std::string read(const std::filesystem::path& p) {
    std::string bytes;
    EXPECT_TRUE(fileio::readFile(p, bytes).isOk()) << p;
    return bytes;
}

// A zip holding a symbolic link, made the way a hostile archive would be.
std::string archiveWithLink() {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* c, const void* b, size_t n) -> la_ssize_t {
            static_cast<std::string*>(c)->append(static_cast<const char*>(b), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "passwd");
    archive_entry_set_filetype(e, AE_IFLNK);
    archive_entry_set_symlink(e, "/etc/passwd");
    archive_write_header(a, e);
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

}  // namespace

TEST(AnalysisArchive, OnlyACompleteZipMayReplaceTheArchive) {
    const std::string zip = MakeZipArchive(kFiles);
    EXPECT_EQ(MakeZipArchive(kFiles), zip) << "the same files make the same bytes";
    EXPECT_TRUE(CheckArchive(zip).isOk());
    EXPECT_FALSE(LooksLikeErrorPage(zip)) << "a zero byte comes early in a zip";
    const struct {
        std::string body;
        const char* why;
    } refused[] = {
        {"", "empty"},
        {"<html><head><title>502</title></head></html>", "error page"},
        {zip.substr(0, zip.size() / 2), "cut short"},
        {std::string("PK\x03\x04", 4) + std::string(100, 'x'), "damaged"},
        {"just text", "no zip"},
    };
    for (const auto& r : refused) EXPECT_FALSE(CheckArchive(r.body).isOk()) << r.why;
    EXPECT_TRUE(LooksLikeErrorPage("<body>"));
    EXPECT_FALSE(LooksLikeErrorPage(std::string("x\0body", 6))) << "only the text before the first zero byte";
}

TEST(AnalysisArchive, UnpacksIntoTheFolderAndNowhereElse) {
    QTemporaryDir parent;
    const std::filesystem::path root = std::filesystem::path(parent.path().toStdString()) / "program";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(fileio::writeFileAtomically(root / "hskqt.bin", "old").isOk());
    std::int64_t total = -1, done = 0;
    const UnpackReport r = UnpackArchive(MakeZipArchive(kFiles), root, [&](std::int64_t t, std::int64_t d) {
        total = t;
        done = d;
    });
    ASSERT_TRUE(r.status.isOk()) << r.status.message();
    EXPECT_EQ(r.extracted, (std::vector<std::string>{"hskhz.bin", "hskqt.bin", "sub/notes.txt"}));
    EXPECT_EQ(read(root / "hskqt.bin"), "qt");
    EXPECT_EQ(read(root / "sub" / "notes.txt"), "in a folder");
    EXPECT_EQ(total, 3000 + 2 + 11);
    EXPECT_EQ(done, total);

    // Entries that would escape are skipped, the sound ones extracted.
    const UnpackReport hostile = UnpackArchive(
        MakeZipArchive({{"../escaped.txt", "x"}, {"/tmp/absolute.txt", "x"}, {"sub/../../up.txt", "x"},
                        {"C:/drive.txt", "x"}, {"..\\back.txt", "x"}, {"good.txt", "fine"}}),
        root);
    ASSERT_TRUE(hostile.status.isOk());
    EXPECT_EQ(hostile.extracted, std::vector<std::string>{"good.txt"});
    EXPECT_EQ(hostile.skipped.size(), 5u);
    const UnpackReport link = UnpackArchive(archiveWithLink(), root);
    EXPECT_TRUE(link.extracted.empty());
    ASSERT_EQ(link.skipped.size(), 1u);
    EXPECT_EQ(link.skipped[0], "passwd: a link");
    for (const auto& entry : std::filesystem::directory_iterator(parent.path().toStdString()))
        EXPECT_EQ(entry.path().filename(), "program") << "nothing beside the folder";

    // A damaged archive, or one that unpacks to too much, writes nothing: the old copies stay.
    const std::string zip = MakeZipArchive({{"hskqt.bin", "new"}, {"hskhz.bin", std::string(5000, 'z')}});
    EXPECT_FALSE(UnpackArchive(zip.substr(0, zip.size() - 40), root).status.isOk());
    EXPECT_FALSE(UnpackArchive(zip, root, {}, 4000).status.isOk());
    EXPECT_EQ(read(root / "hskqt.bin"), "qt");
    EXPECT_TRUE(UnpackArchiveFile(root / "missing.zip", root).extracted.empty());
}

TEST(AnalysisDownload, AFaultyServerNeverReplacesAGoodArchive) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const std::string good = MakeZipArchive(kFiles);
    {
        HttpServer server({200, good});
        const DownloadOutcome o = DownLoadGPData(QUrl(QString::fromStdString(server.url())), root, 500);
        ASSERT_TRUE(o.stored) << o.reason;
        EXPECT_EQ(read(root / "gpdata.zip"), good);
    }
    const struct {
        HttpServer::Response response;
        const char* fault;
    } faults[] = {
        {{200, "<html><body>Not here</body></html>"}, "an error page"},
        {{200, ""}, "empty"},
        {{500, good}, "a server error"},
        {{200, good, true}, "cut short"},
        {{200, good, false, true}, "stalled"},
    };
    for (const auto& f : faults) {
        HttpServer server(f.response);
        const DownloadOutcome o = DownLoadGPData(QUrl(QString::fromStdString(server.url())), root, 500);
        EXPECT_FALSE(o.stored) << f.fault;
        EXPECT_FALSE(o.reason.empty()) << f.fault;
        EXPECT_EQ(read(root / "gpdata.zip"), good) << f.fault << ": the old archive stays byte for byte";
    }
    // Nobody listening.
    int port = 0;
    { HttpServer gone({200, good}); port = gone.port(); }
    EXPECT_FALSE(DownLoadGPData(QUrl(QStringLiteral("http://127.0.0.1:%1/tikvane/gpdata.zip").arg(port)), root, 500).stored);
    EXPECT_EQ(read(root / "gpdata.zip"), good);
}

TEST(AnalysisDownload, AHostileArchiveFromTheServerUnpacksItsSoundEntriesOnly) {
    QTemporaryDir parent;
    const std::filesystem::path root = std::filesystem::path(parent.path().toStdString()) / "program";
    std::filesystem::create_directories(root);
    HttpServer server({200, MakeZipArchive({{"../escaped.txt", "x"}, {"/tmp/vexlora-absolute.txt", "x"},
                                            {"sub/../../up.txt", "x"}, {"hskqt.bin", "sound"}})});
    ASSERT_TRUE(IniFile(root / "config.ini").writeString("Tikvane", "DataServer", "127.0.0.1:" + std::to_string(server.port())).isOk());
    MainModel model;
    RefreshAnalysisData(model, root);  // the login's step
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(read(root / "hskqt.bin"), "sound");
    for (const auto& entry : std::filesystem::directory_iterator(parent.path().toStdString()))
        EXPECT_EQ(entry.path().filename(), "program") << "nothing beside the folder";
    EXPECT_FALSE(std::filesystem::exists("/tmp/vexlora-absolute.txt"));
}
