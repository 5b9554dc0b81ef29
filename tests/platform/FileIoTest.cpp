// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "FileIo.h"

namespace fs = std::filesystem;

namespace {
// Turns the temporary folder's path into a filesystem path.
fs::path folderOf(const QTemporaryDir& dir) { return fs::path(dir.path().toStdString()); }
}  // namespace

// Writing through a symlink replaces the link itself with a regular file: the target keeps its
// bytes, and a dangling link's missing folder is not created.
TEST(FileIo, AWriteReplacesALinkAndNeverItsTarget) {
    QTemporaryDir dir;
    const fs::path folder = folderOf(dir);
    std::string bytes;
    ASSERT_TRUE(fileio::writeFileAtomically(folder / "victim", "mine").isOk());
    fs::create_symlink(folder / "victim", folder / "planted");
    fs::create_symlink(folder / "nowhere" / "x", folder / "dangling");
    // Both writes go through links: one to an existing file, one into a folder that does not
    // exist.
    ASSERT_TRUE(fileio::writeFileAtomically(folder / "planted", "new").isOk());
    ASSERT_TRUE(fileio::writeFileAtomically(folder / "dangling", "new").isOk());
    EXPECT_FALSE(fs::is_symlink(folder / "planted"));
    ASSERT_TRUE(fileio::readFile(folder / "victim", bytes).isOk());
    EXPECT_EQ(bytes, "mine");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));

    // A replaced file keeps its permissions; no temporary file is left behind.
    fs::permissions(folder / "victim", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    ASSERT_TRUE(fileio::writeFileAtomically(folder / "victim", "again").isOk());
    EXPECT_EQ(fs::status(folder / "victim").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    // Three entries: victim and the two former links.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    // A folder where the file should go, and a name that is not UTF-8.
    fs::create_directory(folder / "sub");
    // The error text carries the system's reason for a directory at the target path.
    EXPECT_NE(fileio::writeFileAtomically(folder / "sub", "x").message().find("Is a directory"), std::string::npos);
    ASSERT_TRUE(fileio::writeFileAtomically(folder / "\xff\xfe.bin", "gbk").isOk());
    ASSERT_TRUE(fileio::readFile(folder / "\xff\xfe.bin", bytes).isOk());
    EXPECT_EQ(bytes, "gbk");
}

TEST(FileIo, AFailedWriteNamesTheSystemsReasonAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const fs::path file = folderOf(dir) / "big.bin";
    ASSERT_TRUE(fileio::writeFileAtomically(file, "old").isOk());
    // A file-size limit stands in for a full disk: the write fails part-way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that passing the 4096-byte limit makes the write fail with EFBIG
    // instead of ending the test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status s = fileio::writeFileAtomically(file, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Limit and signal are restored before any assertion can return early.
    ASSERT_FALSE(s.isOk());
    // The message is the path, a colon and the system's text.
    EXPECT_EQ(s.message(), file.string() + ": File too large");
    std::string bytes;
    ASSERT_TRUE(fileio::readFile(file, bytes).isOk());
    EXPECT_EQ(bytes, "old");
    // Only big.bin remains, still holding the old bytes, so the failed write left no partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folderOf(dir)), fs::directory_iterator()), 1) << "no leftovers";
}

TEST(FileIo, ReadsAreBoundedByTheLimitGiven) {
    QTemporaryDir dir;
    const fs::path file = folderOf(dir) / "settings.ini";
    ASSERT_TRUE(fileio::writeFileAtomically(file, std::string(2000, '\n')).isOk());
    std::string bytes = "before";
    // A limit below the file's 2000 bytes refuses the read, names the size and leaves the output
    // string untouched.
    const Status refused = fileio::readFile(file, bytes, 1000);
    EXPECT_FALSE(refused.isOk());
    EXPECT_NE(refused.message().find("2000 bytes"), std::string::npos) << refused.message();
    EXPECT_EQ(bytes, "before");
    // The limit is inclusive: exactly 2000 bytes are read.
    EXPECT_TRUE(fileio::readFile(file, bytes, 2000).isOk());
    EXPECT_EQ(bytes.size(), 2000u);
    // A missing file reports the system's reason.
    EXPECT_NE(fileio::readFile(folderOf(dir) / "missing", bytes).message().find("No such file or directory"),
              std::string::npos);
    EXPECT_FALSE(fileio::readFile(folderOf(dir), bytes).isOk()) << "a folder";
}
