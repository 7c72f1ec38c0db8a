#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/file_io.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::platform::FileStatus;
using qv::platform::openRegularFile;
using qv::platform::readAt;
using qv::platform::replaceFile;
using qv::platform::statusAt;
using qv::platform::statusOf;
using qv::platform::UniqueFd;
using qv::platform::writeAll;
using qv::test::makeTempDir;
using qv::test::readFile;
using qv::test::writeFile;

namespace {

std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lowers the file-size limit for its life, so that writes past it fail with
// EFBIG part-way (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old{};
    void (*oldHandler)(int);
};

}  // namespace

TEST(WriteAll, WritesEveryPieceInOrderAcrossShortWrites) {
    // A socket pair with a small buffer takes a large write in parts; a
    // reader on the other end drains it meanwhile.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd writer(pair[0]);
    UniqueFd reader(pair[1]);
    const int small = 4096;
    ::setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string first(300000, 'a');
    std::string empty;
    std::string second = "line end\n";
    std::string third(70000, 'c');
    std::vector<iovec> pieces = {{first.data(), first.size()}, {empty.data(), 0}, {second.data(), second.size()}};
    for (int i = 0; i < 20; ++i) pieces.push_back({third.data(), third.size()});  // more than one call's worth

    std::string received;
    std::thread drain([&] {
        char buffer[65536];
        for (ssize_t got; (got = ::read(reader.get(), buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    });
    const std::error_code ec = writeAll(writer.get(), pieces);
    writer.close();
    drain.join();
    EXPECT_FALSE(ec) << ec.message();
    std::string expected = first + second;
    for (int i = 0; i < 20; ++i) expected += third;
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);

    EXPECT_FALSE(writeAll(-1, nullptr, 0));  // nothing to write: nothing fails
}

TEST(WriteAll, ReportsTheFailingWrite) {
    const fs::path path = makeTempDir("io") / "f";
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    const std::string text(100, 'x');
    {
        FileSizeLimit limit(40);
        EXPECT_EQ(writeAll(file.get(), text.data(), text.size()), std::errc::file_too_large);
    }
    EXPECT_EQ(readFile(path), std::string(40, 'x'));  // the part that fitted
    EXPECT_EQ(writeAll(-1, "x", 1), std::errc::bad_file_descriptor);
}

TEST(ReplaceFile, NewFileReplacesTheOldInOneStepAndIsPrivate) {
    const fs::path dir = makeTempDir("io");
    const fs::path path = dir / "settings.conf";
    EXPECT_FALSE(replaceFile(path, "first\n"));  // no file before: made
    EXPECT_EQ(readFile(path), "first\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    const ino_t before = info.st_ino;
    EXPECT_FALSE(replaceFile(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(readFile(path), std::string("sec\0ond", 7));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, before);  // a new file, not the old one rewritten
    EXPECT_FALSE(replaceFile(path, ""));
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"settings.conf"});
}

TEST(ReplaceFile, AnyFailureLeavesTheOldFileAndNoTemporaryBehind) {
    const fs::path dir = makeTempDir("io");
    const fs::path path = dir / "data.json";
    writeFile(path, "old contents\n");

    {
        FileSizeLimit limit(8);  // the write fails part-way
        EXPECT_EQ(replaceFile(path, std::string(64, 'n')), std::errc::file_too_large);
    }
    EXPECT_EQ(readFile(path), "old contents\n");
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"data.json"});

    // A folder in the file's place is not replaced.
    fs::create_directory(dir / "folder");
    EXPECT_TRUE(replaceFile(dir / "folder", "text"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(replaceFile(dir / "folder" / "", "text"));
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"data.json", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));

    // No folder to put the new file in.
    EXPECT_EQ(replaceFile(dir / "missing" / "f", "text"), std::errc::no_such_file_or_directory);

    // A folder that cannot be written to (root may write anyway).
    if (::geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(replaceFile(path, "new"), std::errc::permission_denied);
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(readFile(path), "old contents\n");
    }
}

TEST(ReplaceFile, ALinkAtThePathIsReplacedNotFollowed) {
    const fs::path dir = makeTempDir("io");
    writeFile(dir / "target", "target text\n");
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_FALSE(replaceFile(dir / "link", "new text\n"));
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(readFile(dir / "link"), "new text\n");
    EXPECT_EQ(readFile(dir / "target"), "target text\n");
}

TEST(OpenRegularFile, OpensARegularFileAndReadsItAtAnyOffset) {
    const fs::path path = makeTempDir("io") / "log";
    writeFile(path, "0123456789");
    std::error_code ec;
    UniqueFd file = openRegularFile(path, ec);
    ASSERT_TRUE(file) << ec.message();
    EXPECT_FALSE(ec);
    char buffer[16] = {};
    EXPECT_EQ(readAt(file.get(), buffer, 4, 3, ec), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(readAt(file.get(), buffer, sizeof buffer, 7, ec), 3u);  // as much as there is
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(readAt(file.get(), buffer, sizeof buffer, 10, ec), 0u);  // the end
    EXPECT_FALSE(ec);
    EXPECT_EQ(readAt(file.get(), buffer, sizeof buffer, 1000, ec), 0u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(readAt(-1, buffer, sizeof buffer, 0, ec), 0u);
    EXPECT_EQ(ec, std::errc::bad_file_descriptor);
}

TEST(OpenRegularFile, RefusesLinksFoldersFifosAndMissingFilesWithoutBlocking) {
    const fs::path dir = makeTempDir("io");
    writeFile(dir / "target", "secret\n");
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::errc expected;
    };
    for (const Case& c :
         {Case{"link", std::errc::too_many_symbolic_link_levels}, Case{"folder", std::errc::invalid_argument},
          Case{"fifo", std::errc::invalid_argument}, Case{"missing", std::errc::no_such_file_or_directory}}) {
        std::error_code ec;
        EXPECT_FALSE(openRegularFile(dir / c.name, ec)) << c.name;  // a FIFO returns at once: no writer is waited for
        EXPECT_EQ(ec, c.expected) << c.name << ": " << ec.message();
    }
}

TEST(FileStatus, TellsWhichFileADescriptorAndANameStandFor) {
    const fs::path dir = makeTempDir("io");
    const fs::path path = dir / "log";
    writeFile(path, "twelve bytes");
    std::error_code ec;
    UniqueFd file = openRegularFile(path, ec);
    ASSERT_TRUE(file);
    const FileStatus held = statusOf(file.get(), ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(held.size, 12u);
    const FileStatus named = statusAt(path, ec);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(held.isSameFile(named));

    // Another file takes the name: the descriptor still holds the old one.
    fs::rename(path, dir / "log.1");
    writeFile(path, "new");
    const FileStatus replaced = statusAt(path, ec);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(held.isSameFile(replaced));
    EXPECT_EQ(replaced.size, 3u);
    EXPECT_TRUE(held.isSameFile(statusAt(dir / "log.1", ec)));

    // A link is described itself, not what it points to.
    fs::create_symlink(dir / "log.1", dir / "link");
    EXPECT_FALSE(held.isSameFile(statusAt(dir / "link", ec)));
    EXPECT_FALSE(ec);

    statusAt(dir / "missing", ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    statusOf(-1, ec);
    EXPECT_EQ(ec, std::errc::bad_file_descriptor);
}
