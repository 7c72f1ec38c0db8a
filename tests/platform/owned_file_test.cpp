#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_file.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::platform::openOwnedFile;
using qv::platform::OwnedFileMode;
using qv::test::makeTempDir;
using qv::test::readFile;
using qv::test::writeFile;

namespace {

void put(const qv::platform::UniqueFd& fd, const std::string& text) {
    ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

}  // namespace

TEST(OwnedFile, AppendCreatesWithMode0600AndWritesAtTheEnd) {
    const fs::path path = makeTempDir("own") / "f";
    std::error_code ec;
    {
        auto fd = openOwnedFile(path, OwnedFileMode::Append, ec);
        ASSERT_TRUE(fd) << ec.message();
        EXPECT_FALSE(ec);
        put(fd, "one\n");
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    auto fd = openOwnedFile(path, OwnedFileMode::Append, ec);
    ASSERT_TRUE(fd);
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    ::lseek(fd.get(), 0, SEEK_SET);
    put(fd, "two\n");
    EXPECT_EQ(readFile(path), "one\ntwo\n");
}

TEST(OwnedFile, TruncateEmptiesOnlyAFileThatPassedTheChecks) {
    const fs::path dir = makeTempDir("own");
    writeFile(dir / "mine", "old text\n");
    writeFile(dir / "victim", "keep me\n");
    fs::create_symlink(dir / "victim", dir / "link");
    std::error_code ec;

    EXPECT_TRUE(openOwnedFile(dir / "mine", OwnedFileMode::Truncate, ec)) << ec.message();
    EXPECT_EQ(readFile(dir / "mine"), "");

    EXPECT_FALSE(openOwnedFile(dir / "link", OwnedFileMode::Truncate, ec));
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(readFile(dir / "victim"), "keep me\n");
}

TEST(OwnedFile, RefusalsSayWhy) {
    const fs::path dir = makeTempDir("own");
    fs::create_directory(dir / "folder");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    std::error_code ec;
    EXPECT_FALSE(openOwnedFile(dir / "folder", OwnedFileMode::Append, ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_FALSE(openOwnedFile(dir / "fifo", OwnedFileMode::Append, ec));  // no reader: refused without blocking
    EXPECT_TRUE(ec);
    EXPECT_FALSE(openOwnedFile(dir / "missing" / "f", OwnedFileMode::Append, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(openOwnedFile(dir / "folder" / "", OwnedFileMode::Append, ec));
    EXPECT_TRUE(ec);

    // A FIFO that has a reader opens, and is then refused as not a regular file.
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(openOwnedFile(dir / "fifo", OwnedFileMode::Append, ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
    ::close(reader);
}

TEST(OwnedFile, FileOrFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files owned by another user";
    const fs::path dir = makeTempDir("own");
    writeFile(dir / "theirs", "theirs\n");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    fs::create_directory(dir / "their-folder");
    ASSERT_EQ(::chown((dir / "their-folder").c_str(), 65534, 65534), 0);
    std::error_code ec;
    EXPECT_FALSE(openOwnedFile(dir / "theirs", OwnedFileMode::Truncate, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_EQ(readFile(dir / "theirs"), "theirs\n");
    EXPECT_FALSE(openOwnedFile(dir / "their-folder" / "f", OwnedFileMode::Append, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_FALSE(fs::exists(dir / "their-folder" / "f"));
}
