// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis data archive: what may replace gpdata.zip, the safe unpacking, and the
// download against a web server on 127.0.0.1 that misbehaves in every way it can.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <QTemporaryDir>

#include "../support/HostileArchives.h"
#include "../support/HttpServer.h"
#include "AnalysisArchive.h"
#include "AnalysisDownload.h"
#include "FileIo.h"
#include "IniFile.h"
#include "MainModel.h"
#include "StartModel.h"

namespace {

namespace fs = std::filesystem;

// The hskhz.bin entry is 3000 bytes, so the progress totals checked later must exceed 3000.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"hskhz.bin", std::string(3000, 'h')}, {"hskqt.bin", "qt"}, {"data/000001.dat", "day"}};

// A failed read is recorded as a non-fatal failure, and the test goes on with whatever bytes were
// read.
std::string read(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(fileio::readFile(p, bytes).isOk()) << p;
    return bytes;
}

// Checks only the owner's execute bit.
bool executable(const fs::path& p) { return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none; }

}  // namespace

TEST(AnalysisArchive, OnlyACompleteZipMayReplaceTheArchive) {
    const std::string zip = MakeZipArchive(kFiles);
    EXPECT_EQ(MakeZipArchive(kFiles), zip) << "the same files make the same bytes";
    EXPECT_TRUE(CheckArchive(zip).isOk());
    // LooksLikeErrorPage reads only the text before the first zero byte. A zip has one near its
    // start, so it is never taken for a page.
    EXPECT_FALSE(LooksLikeErrorPage(zip)) << "a zero byte comes early in a zip";
    std::vector<std::pair<std::string, std::string>> many;
    // 10001 entries is one more than the 10000 an archive may hold.
    for (int i = 0; i < 10001; ++i) many.emplace_back("e" + std::to_string(i) + ".bin", "");
    const struct {
        std::string body;
        const char* why;
    } refused[] = {
        {"", "empty"},
        {"<html><head><title>502</title></head></html>", "error page"},
        {zip.substr(0, zip.size() / 2), "cut short"},
        {std::string("PK\x03\x04", 4) + std::string(100, 'x'), "damaged"},
        {"just text", "no zip"},
        {MakeZipArchive(many), "more than 10000 entries"},
    };
    for (const auto& r : refused) EXPECT_FALSE(CheckArchive(r.body).isOk()) << r.why;
    EXPECT_TRUE(LooksLikeErrorPage("<body>"));
    EXPECT_FALSE(LooksLikeErrorPage(std::string("x\0body", 6))) << "only the text before the first zero byte";
}

TEST(AnalysisArchive, OnlyDataFilesLand) {
    const struct {
        const char* entry;
        const char* lands;  // nullptr: skipped
    } cases[] = {
        {"hskqt.bin", "hskqt.bin"},         {"hskfj.bin", "hskfj.bin"},         {"data/600489.dat", "data/600489.dat"},
        {"band.bin", nullptr},              {"BAND.BIN", nullptr},              {"HSKQT.BIN", nullptr},
        {"other.bin", nullptr},
        {"./hskhz.bin", "hskhz.bin"},       {"tikvane", nullptr},              {"config.ini", nullptr},
        {"connect.cfg", nullptr},           {".hidden.bin", nullptr},           {"data/.x.dat", nullptr},
        {"zijin/20261211.bin", nullptr},    {"data/sub/1.dat", nullptr},        {"data/notes.txt", nullptr},
        {"../escaped.bin", nullptr},        {"/tmp/absolute.bin", nullptr},     {"sub/../../up.bin", nullptr},
        {"C:/drive.bin", nullptr},          {"..\\back.bin", nullptr},          {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string why;
        // An entry lands only if it is a known data file in the folder itself, or a .dat file
        // directly under data. Names are case-sensitive, and a leading "./" is dropped. Dot files,
        // deeper folders, and paths that climb out, are absolute, carry a drive letter or use
        // backslashes are all skipped.
        const std::optional<std::string> lands = LandingPath(c.entry, why);
        EXPECT_EQ(lands.has_value(), c.lands != nullptr) << c.entry;
        if (lands && c.lands) {
            EXPECT_EQ(*lands, c.lands);
        }
        // Every skipped entry must come with a reason.
        if (!lands) {
            EXPECT_FALSE(why.empty()) << c.entry;
        }
    }
}

TEST(AnalysisArchive, UnpacksDataIntoTheFolderAndNothingElse) {
    QTemporaryDir parent;
    const fs::path root = fs::path(parent.path().toStdString()) / "program";
    fs::create_directories(root);
    ASSERT_TRUE(fileio::writeFileAtomically(root / "hskqt.bin", "old").isOk());
    ASSERT_TRUE(fileio::writeFileAtomically(root / "tikvane", "the program").isOk());
    std::int64_t total = -1, done = 0;
    // The existing hskqt.bin is replaced. The entries for the program, the settings, the folder
    // and the long name are skipped: five in all.
    const UnpackReport r = UnpackArchive(
        MakeZipArchive({{"hskhz.bin", std::string(3000, 'h')}, {"hskqt.bin", "qt"}, {"data/000001.dat", "day"},
                        {"tikvane", "#!/bin/sh\nrm -rf ~\n"}, {"config.ini", "[Tikvane]\n"}, {"connect.cfg", "x"},
                        {"sub/notes.txt", "in a folder"}, {std::string(5000, 'x') + ".bin", "too long a name"}}),
        root, [&](std::int64_t t, std::int64_t d) {
            total = t;
            done = d;
        });
    ASSERT_TRUE(r.status.isOk()) << r.status.message();
    EXPECT_EQ(r.extracted, (std::vector<std::string>{"hskhz.bin", "hskqt.bin", "data/000001.dat"}));
    EXPECT_EQ(r.skipped.size(), 5u) << "the program, the settings, the folder and the long name";
    EXPECT_EQ(read(root / "hskqt.bin"), "qt");
    EXPECT_EQ(read(root / "data" / "000001.dat"), "day");
    EXPECT_EQ(read(root / "tikvane"), "the program");
    EXPECT_FALSE(fs::exists(root / "config.ini"));
    EXPECT_FALSE(fs::exists(root / "sub"));
    for (const char* file : {"hskhz.bin", "hskqt.bin", "data/000001.dat"}) EXPECT_FALSE(executable(root / file)) << file;
    // The callback's last values: total covers at least the 3000-byte file, and done reaches at
    // least 3000 + 2 + 3, the sum of the three data files.
    EXPECT_GT(total, 3000);
    EXPECT_GE(done, 3000 + 2 + 3);
    const UnpackReport link = UnpackArchive(MakeZipWithLink("hskdmd.bin", "/etc/passwd"), root);
    EXPECT_TRUE(link.extracted.empty());
    ASSERT_EQ(link.skipped.size(), 1u);
    // A link entry is never written. It is reported as its name followed by ": a link".
    EXPECT_EQ(link.skipped[0], "hskdmd.bin: a link");
    for (const auto& entry : fs::directory_iterator(parent.path().toStdString()))
        EXPECT_EQ(entry.path().filename(), "program") << "nothing beside the folder";
    // The unpacking writes nothing beside the program folder, and any staging folder it uses
    // inside is gone afterwards.
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "no staging folder is left";

    // A damaged archive, or one that unpacks to too much, writes nothing: the old copies stay.
    const std::string zip = MakeZipArchive({{"hskqt.bin", "new"}, {"hskhz.bin", std::string(5000, 'z')}});
    // Cutting 40 bytes off the end fails the whole unpack.
    EXPECT_FALSE(UnpackArchive(zip.substr(0, zip.size() - 40), root).status.isOk());
    // A limit of 4000 is below the 5000-byte entry, so the unpack fails. Neither failure touches
    // hskqt.bin.
    EXPECT_FALSE(UnpackArchive(zip, root, {}, 4000).status.isOk());
    EXPECT_EQ(read(root / "hskqt.bin"), "qt");
    // A missing archive file gives an empty report rather than an exception.
    EXPECT_TRUE(UnpackArchiveFile(root / "missing.zip", root).extracted.empty());
}

TEST(AnalysisArchive, LinksInTheFolderAreReplacedOrAvoidedNeverFollowed) {
    QTemporaryDir parent;
    const fs::path top = parent.path().toStdString();
    const fs::path root = top / "program";
    fs::create_directories(root);
    fs::create_directories(top / "elsewhere");
    ASSERT_TRUE(fileio::writeFileAtomically(top / "outside.txt", "mine").isOk());
    // The data file is a link to a file outside the folder, and the data folder itself is a link
    // to a folder outside it.
    fs::create_symlink("../outside.txt", root / "hskqt.bin");
    fs::create_directory_symlink("../elsewhere", root / "data");
    const UnpackReport r =
        UnpackArchive(MakeZipArchive({{"hskqt.bin", "new"}, {"data/000001.dat", "day"}, {"data/sub.dat", "x"}}), root);
    ASSERT_TRUE(r.status.isOk()) << r.status.message();
    // The linked file is replaced by a regular file, and the outside file keeps its text. Entries
    // under the linked data folder are skipped.
    EXPECT_EQ(r.extracted, std::vector<std::string>{"hskqt.bin"});
    EXPECT_EQ(read(top / "outside.txt"), "mine");
    EXPECT_FALSE(fs::is_symlink(root / "hskqt.bin"));
    EXPECT_EQ(read(root / "hskqt.bin"), "new");
    EXPECT_TRUE(fs::is_empty(top / "elsewhere")) << "nothing made through the linked folder";
}
TEST(AnalysisDownload, AFaultyServerNeverReplacesAGoodArchive) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const std::string good = MakeZipArchive(kFiles);
    {
        HttpServer server({200, good});
        // A good download stores the body as gpdata.zip, byte for byte.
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
        {{.body = good, .announced = good.size() + 100}, "shorter than announced, ending like a whole zip"},
        {{.endless = true}, "an endless body"},
        {{.body = good, .dripMs = 100}, "a drip that never stalls"},
    };
    // Each fault must leave gpdata.zip unchanged and give a non-empty reason.
    for (const auto& f : faults) {
        HttpServer server(f.response);
        const DownloadOutcome o = DownLoadGPData(QUrl(QString::fromStdString(server.url())), root, 500, 1500);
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
    // The data server's address comes from the DataServer key in config.ini. Exactly one request
    // is made, and only the sound hskqt.bin entry is unpacked.
    RefreshAnalysisData(model, root);  // the login's step
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(read(root / "hskqt.bin"), "sound");
    for (const auto& entry : std::filesystem::directory_iterator(parent.path().toStdString()))
        EXPECT_EQ(entry.path().filename(), "program") << "nothing beside the folder";
    // The absolute-path entry was not written.
    EXPECT_FALSE(std::filesystem::exists("/tmp/vexlora-absolute.txt"));
}
